#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The short label a note carries in every list ("Just now", "5m ago", "3h ago",
// "Yesterday", a weekday, or month and day). Both times are compared in local time.
[[nodiscard]] QString relativeDateLabel(const QDateTime &created, const QDateTime &now,
                                        const QLocale &locale = QLocale());

// Same, from the service's ISO 8601 text. An unreadable time gives an empty label rather
// than a made-up date.
[[nodiscard]] QString relativeDateLabel(const QString &createdAt, const QDateTime &now,
                                        const QLocale &locale = QLocale());

// True for the labels that count as "captured today" on the home dashboard.
[[nodiscard]] bool isTodayLabel(const QString &label);
