#pragma once

#include <QString>

// Full navigation between screens ("/", "/login", "/signup"): the current screen and all
// of its state are discarded and the new one is built from scratch.
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void navigate(const QString &route) = 0;
};
