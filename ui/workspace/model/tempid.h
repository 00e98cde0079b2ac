#pragma once

#include <QString>
#include <QtGlobal>

// Identifiers made only of decimal digits mark objects the service has not saved yet; the
// service never issues such identifiers.
[[nodiscard]] bool isTempId(const QString &id);
// A fresh temporary identifier: the given time in milliseconds, in decimal.
[[nodiscard]] QString makeTempId(qint64 nowMs);
