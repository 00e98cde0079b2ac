#pragma once

struct ShellConfig;
class ShellChannel;
class QQuickWindow;

// Read-only answers about the product (app.*).
void addAppCommands(ShellChannel &channel, const ShellConfig &config);
// Answers about the main window and its screens (window.*, webview.*), and its maximize toggle.
void addWindowCommands(ShellChannel &channel, QQuickWindow &window, const ShellConfig &config);
