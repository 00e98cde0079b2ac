/*
 * Reduces a client address to the key it is counted under, parsing and printing IPv6 forms with
 * inet_pton and inet_ntop.
 */
#include "server/src/intake/addresskey.h"

#include <arpa/inet.h>
#include <cstring>

namespace zubd {

std::string addressKey(const std::string &address)
{
    in6_addr v6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char v4[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4);
        return v4;
    }
    // Zeroes the low 64 bits, so "2001:db8::1" becomes "2001:db8::/64".
    std::memset(&v6.s6_addr[8], 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

} // namespace zubd
