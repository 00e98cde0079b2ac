#pragma once

#include "server/src/intake/intake.h"

#include <httplib.h>

namespace zubd {

// The routes and handlers of cpp-httplib, fed with requests the intake has already read in
// full; the library never touches a socket here.
class HttpEngine : public httplib::Server
{
public:
    struct Output
    {
        std::string bytes;
        bool close = false;
    };
    Output respond(const std::string &request, const Peer &peer, bool closeAfter);
};

} // namespace zubd
