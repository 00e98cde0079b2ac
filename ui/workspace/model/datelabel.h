#pragma once

#include <QDateTime>
#include <QLocale>
#include <QHash>
#include <QString>
#include <optional>

// The short label a note carries in every list ("Just now", "5m ago", "3h ago",
// "Yesterday", a weekday, or month and day). Both times are compared in local time.
[[nodiscard]] QString relativeDateLabel(const QDateTime &created, const QDateTime &now,
                                        const QLocale &locale = QLocale());

// Same, from the service's ISO 8601 text. An unreadable time gives an empty label rather
// than a made-up date.
[[nodiscard]] QString relativeDateLabel(const QString &createdAt, const QDateTime &now,
                                        const QLocale &locale = QLocale());

// The same labels for many notes at one "now": the local time zone's offset is looked up
// once per calendar day instead of once per note, which matters for lists of thousands.
class RelativeDateLabeler
{
public:
    RelativeDateLabeler(const QDateTime &now, const QLocale &locale = QLocale());
    [[nodiscard]] QString label(const QString &createdAt);
    [[nodiscard]] QString label(const QDateTime &created);

private:
    // The local calendar date of an instant.
    QDate localDate(qint64 msecsSinceEpoch);

    QLocale m_locale;
    qint64 m_nowMs = 0;
    QDate m_today;
    QHash<qint64, std::optional<int>> m_dayOffsets; // UTC day → offset valid all day, if any
};

// True for the labels that count as "captured today" on the home dashboard.
[[nodiscard]] bool isTodayLabel(const QString &label);
