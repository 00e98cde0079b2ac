/*
 * Turns launch arguments into flags one by one, and stops at the first unknown one.
 */
#include "shell/app/launchoptions.h"

std::variant<LaunchOptions, LaunchOptionsError> parseLaunchOptions(const std::vector<std::string> &args)
{
    LaunchOptions options;
    for (const std::string &arg : args) {
        // Matching is exact, so "--hidden=1" is refused. A repeated flag is accepted.
        if (arg == "--hidden")
            options.hidden = true;
        else if (arg == "--toggle-recording")
            options.toggleRecording = true;
        else
            return LaunchOptionsError{"zub: unknown option \"" + arg
                                      + "\"\nusage: zub [--hidden] [--toggle-recording]"};
    }
    return options;
}
