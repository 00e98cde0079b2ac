#pragma once

#include "ui/router/assettable.h"

#include <QString>

// Where each packaged screen's QML lives. A screen entry of the asset table carries its
// screen's location as its content.
namespace PackagedScreen {
inline constexpr auto Main = "qrc:/qt/qml/Zub/MainScreen/MainScreen.qml";
inline constexpr auto Login = "qrc:/qt/qml/Zub/Auth/LoginScreen.qml";
inline constexpr auto Signup = "qrc:/qt/qml/Zub/Auth/SignupScreen.qml";
inline constexpr auto NotFound = "qrc:/qt/qml/Zub/Router/NotFoundScreen.qml";
} // namespace PackagedScreen

// Everything the program carries for its window: the screens by route and the icon.
// Throws std::runtime_error when a built-in resource is missing from the executable.
[[nodiscard]] AssetTable packagedAssetTable();
