#include "shell/app/launchoptions.h"
#include "shell/run.h"

#include <cstdio>

// Parses the arguments after the program name. A parse error prints its message and exits with
// status 2; otherwise run() takes over.
int main(int argc, char **argv)
{
    const auto parsed = parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto *error = std::get_if<LaunchOptionsError>(&parsed)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 2;
    }
    return run(std::get<LaunchOptions>(parsed));
}
