/*
 * Builds the relative date labels notes carry. The free functions parse the service's ISO text
 * (with or without milliseconds) and compare both instants in local time. RelativeDateLabeler
 * fixes "now" once and caches the local offset per UTC day, so most notes skip a time-zone lookup.
 * Both paths end in labelFor, which picks the first matching bracket, from minutes up to month and
 * day.
 */
#include "ui/workspace/model/datelabel.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 MinuteMs = 60'000;
constexpr qint64 WeekMs = 7 * 24 * 60 * MinuteMs;
} // namespace

namespace {

constexpr qint64 DayMs = 24 * 60 * MinuteMs;

// d: now − t in ms; tDate, today: local calendar dates of t and now.
QString labelFor(qint64 d, QDate tDate, QDate today, const QLocale &locale)
{
    if (d < MinuteMs) // also a time in the future
        return u"Just now"_s;
    const qint64 minutes = d / MinuteMs;
    if (minutes < 60)
        return QString::number(minutes) + u"m ago"_s;
    const qint64 hours = minutes / 60;
    // Hours count only on the same local date: 3 hours before 01:00 is 22:00 the previous day, so
    // that note reads "Yesterday".
    if (hours < 24 && tDate == today)
        return QString::number(hours) + u"h ago"_s;
    if (tDate == today.addDays(-1))
        return u"Yesterday"_s;
    // Older than yesterday but under a week gives the weekday name; from 7 days on, the short
    // month name and the day number.
    if (d < WeekMs)
        return locale.dayName(tDate.dayOfWeek(), QLocale::LongFormat);
    return locale.monthName(tDate.month(), QLocale::ShortFormat) + u' ' + QString::number(tDate.day());
}

QDateTime parseServiceTime(const QString &text)
{
    QDateTime created = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Falls back for times without milliseconds; if both fail, the QDateTime stays invalid and the
    // label is empty.
    if (!created.isValid())
        created = QDateTime::fromString(text, Qt::ISODate);
    return created;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity, so instants before the epoch land in the right day:
    // floorDiv(-1, DayMs) is -1, where plain division gives 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

QString relativeDateLabel(const QDateTime &created, const QDateTime &now, const QLocale &locale)
{
    if (!created.isValid() || !now.isValid())
        return {};
    return labelFor(created.msecsTo(now), created.toLocalTime().date(), now.toLocalTime().date(), locale);
}

QString relativeDateLabel(const QString &createdAt, const QDateTime &now, const QLocale &locale)
{
    return relativeDateLabel(parseServiceTime(createdAt), now, locale);
}

RelativeDateLabeler::RelativeDateLabeler(const QDateTime &now, const QLocale &locale)
    : m_locale(locale)
    , m_nowMs(now.toMSecsSinceEpoch())
    , m_today(now.toLocalTime().date())
{ }

QString RelativeDateLabeler::label(const QString &createdAt)
{
    return label(parseServiceTime(createdAt));
}

QString RelativeDateLabeler::label(const QDateTime &created)
{
    // An invalid "now" leaves m_today invalid, which is the only sign of it, since m_nowMs alone
    // cannot show it.
    if (!created.isValid() || !m_today.isValid())
        return {};
    const qint64 t = created.toMSecsSinceEpoch();
    return labelFor(m_nowMs - t, localDate(t), m_today, m_locale);
}

QDate RelativeDateLabeler::localDate(qint64 msecs)
{
    const qint64 day = floorDiv(msecs, DayMs);
    auto found = m_dayOffsets.find(day);
    if (found == m_dayOffsets.end()) {
        // One offset for the whole UTC day when it is the same at both ends (no change of
        // offset that day); otherwise each instant of that day is converted on its own.
        const int first = QDateTime::fromMSecsSinceEpoch(day * DayMs, Qt::LocalTime).offsetFromUtc();
        const int last = QDateTime::fromMSecsSinceEpoch((day + 1) * DayMs - 1, Qt::LocalTime).offsetFromUtc();
        // A day whose offset changes is cached as nullopt too, so its later notes skip straight to
        // the per-instant conversion.
        found = m_dayOffsets.insert(day, first == last ? std::optional<int>(first) : std::nullopt);
    }
    if (!*found)
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).date();
    // Adds the offset in ms, then counts whole days from 1970-01-01: at +3600 s, 23:30 UTC becomes
    // 00:30 on the next local day.
    const qint64 local = msecs + qint64(**found) * 1000;
    return QDate(1970, 1, 1).addDays(floorDiv(local, DayMs));
}

bool isTodayLabel(const QString &label)
{
    // Works from the label's text alone, so it must stay in step with labelFor's wording;
    // "Yesterday" and older labels do not count.
    return label == u"Just now"_s || label.endsWith(u"m ago"_s) || label.endsWith(u"h ago"_s);
}
