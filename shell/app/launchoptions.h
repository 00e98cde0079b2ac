#pragma once

#include <string>
#include <variant>
#include <vector>

// What a launch of `zub` asks for.
struct LaunchOptions
{
    // Start without showing the window (the login autostart entry): the tray holds it.
    bool hidden = false;
    // Start a hands-free recording in the running instance, or stop its recording.
    bool toggleRecording = false;
};

struct LaunchOptionsError
{
    std::string message; // one line for standard error, usage included
};

// The arguments after the program name. Unknown arguments are refused rather than
// ignored, so that a typo in a desktop key binding shows at once.
[[nodiscard]] std::variant<LaunchOptions, LaunchOptionsError> parseLaunchOptions(const std::vector<std::string> &args);
