#include "datelabel.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 MinuteMs = 60'000;
constexpr qint64 WeekMs = 7 * 24 * 60 * MinuteMs;
} // namespace

QString relativeDateLabel(const QDateTime &created, const QDateTime &now, const QLocale &locale)
{
    if (!created.isValid() || !now.isValid())
        return {};
    const QDateTime t = created.toLocalTime();
    const QDateTime n = now.toLocalTime();
    const qint64 d = t.msecsTo(n);
    if (d < MinuteMs) // also a time in the future
        return u"Just now"_s;
    const qint64 minutes = d / MinuteMs;
    if (minutes < 60)
        return QString::number(minutes) + u"m ago"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24 && t.date() == n.date())
        return QString::number(hours) + u"h ago"_s;
    if (t.date() == n.date().addDays(-1))
        return u"Yesterday"_s;
    if (d < WeekMs)
        return locale.dayName(t.date().dayOfWeek(), QLocale::LongFormat);
    return locale.monthName(t.date().month(), QLocale::ShortFormat) + u' '
        + QString::number(t.date().day());
}

QString relativeDateLabel(const QString &createdAt, const QDateTime &now, const QLocale &locale)
{
    QDateTime created = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!created.isValid())
        created = QDateTime::fromString(createdAt, Qt::ISODate);
    return relativeDateLabel(created, now, locale);
}

bool isTodayLabel(const QString &label)
{
    return label == u"Just now"_s || label.endsWith(u"m ago"_s) || label.endsWith(u"h ago"_s);
}
