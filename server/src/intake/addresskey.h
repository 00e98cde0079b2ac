#pragma once

#include <string>

namespace zubd {

// The key a client address is counted under for shares and limits: an IPv4 address as it is,
// an IPv6 address by its /64 network, since one host is handed a whole /64 and can pick any
// address in it. Text that is not an address is returned unchanged.
std::string addressKey(const std::string &address);

} // namespace zubd
