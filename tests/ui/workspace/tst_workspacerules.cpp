// Pure rules of the workspace: date labels, temporary identifiers, the sidebar's statistics
// wording, milestones, link addresses and the notice's timing.
#include "ui/workspace/model/datelabel.h"
#include "tests/support/faketime.h"
#include "ui/workspace/markdown/linkpolicy.h"
#include "ui/workspace/model/notice.h"
#include "ui/workspace/model/statsrules.h"
#include "ui/workspace/model/tempid.h"

#include <QSignalSpy>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

class WorkspaceRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a creation instant with a reference now and the expected label. The rows sit
    // on both sides of each boundary: 01:30 minus three hours is 22:30 the day before, so it reads
    // "Yesterday", while three hours within one day read "3h ago".
    void dateLabel_data()
    {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");

        // Wednesday 13 March 2024, 15:00 local time.
        const QDateTime now(QDate(2024, 3, 13), QTime(15, 0));
        QTest::newRow("30 seconds") << now.addSecs(-30) << now << u"Just now"_s;
        QTest::newRow("59 minutes") << now.addSecs(-59 * 60) << now << u"59m ago"_s;
        QTest::newRow("3 hours, same day") << now.addSecs(-3 * 3600) << now << u"3h ago"_s;
        const QDateTime afterMidnight(QDate(2024, 3, 13), QTime(1, 30));
        QTest::newRow("3 hours, previous day") << afterMidnight.addSecs(-3 * 3600) << afterMidnight << u"Yesterday"_s;
        QTest::newRow("23 hours, previous day") << now.addSecs(-23 * 3600) << now << u"Yesterday"_s;
        QTest::newRow("2 days") << now.addDays(-2) << now << u"Monday"_s;
        // From Wednesday 15:00, six days and 23 hours back is the previous Wednesday at 16:00,
        // still under seven days, so the weekday name is used. Exactly seven days back switches to
        // month and day.
        QTest::newRow("6 days 23 hours: today's weekday")
            << now.addSecs(-(6 * 24 + 23) * 3600) << now << u"Wednesday"_s;
        QTest::newRow("exactly 7 days") << now.addDays(-7) << now << u"Mar 6"_s;
        QTest::newRow("months ago") << QDateTime(QDate(2023, 11, 25), QTime(9, 0)) << now << u"Nov 25"_s;
        // A creation time two hours ahead of now is labelled as if it had just happened.
        QTest::newRow("in the future") << now.addSecs(7200) << now << u"Just now"_s;
    }

    // The one-shot function and a labeler built once for a fixed now must give the same text for
    // every row.
    void dateLabel()
    {
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(relativeDateLabel(created, now, english), label);
        QCOMPARE(RelativeDateLabeler(now, english).label(created), label);
    }

    // The labeler looks the zone's offset up once per day; around a change of offset it must
    // still agree with converting every instant.
    void labelerAgreesAcrossOffsetChanges()
    {
        // The zone is forced through TZ and tzset so that local time follows Berlin's rules. The
        // old value is put back at the end so later tests see the original zone.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The three instants fall just after Berlin's 2024 switches between standard and summer
        // time, on 31 March and 27 October, so the three days looked back over cross a change of
        // offset.
        for (const QDateTime &now :
             {QDateTime(QDate(2024, 4, 1), QTime(0, 30)), QDateTime(QDate(2024, 10, 28), QTime(1, 15)),
              QDateTime(QDate(2024, 3, 31), QTime(3, 10))}) {
            RelativeDateLabeler labeler(now, english);
            // Seven-minute steps over 4320 minutes give 618 samples per instant, landing on many
            // different minutes of the hour.
            for (int minutes = 0; minutes < 3 * 24 * 60; minutes += 7) {
                const QDateTime created = now.addSecs(-qint64(minutes) * 60);
                QCOMPARE(labeler.label(created), relativeDateLabel(created, now, english));
            }
        }
        qputenv("TZ", zone);
        tzset();
    }

    // With now at 15:00 UTC, "16:00+02:00" is 14:00 UTC and so reads "1h ago". Text that cannot be
    // parsed, or no text at all, yields an empty label.
    void dateLabelFromServiceText_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("label");
        QTest::newRow("UTC with milliseconds") << u"2024-03-13T14:55:00.000Z"_s << u"5m ago"_s;
        QTest::newRow("offset") << u"2024-03-13T16:00:00+02:00"_s << u"1h ago"_s;
        QTest::newRow("unreadable") << u"yesterday-ish"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void dateLabelFromServiceText()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, label);
        const QDateTime now(QDate(2024, 3, 13), QTime(15, 0), Qt::UTC);
        QCOMPARE(relativeDateLabel(createdAt, now, QLocale(QLocale::English, QLocale::UnitedStates)), label);
    }

    void dateLabelUsesLocaleNames()
    {
        const QDateTime now(QDate(2024, 3, 13), QTime(15, 0));
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(relativeDateLabel(now.addDays(-2), now, german), u"Montag"_s);
        // Thirty days before 13 March 2024 is 12 February, so the expected text is the locale's
        // short name for month 2 followed by the day.
        QCOMPARE(relativeDateLabel(now.addDays(-30), now, german),
                 german.monthName(2, QLocale::ShortFormat) + u" 12"_s);
    }

    void tempId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("temp");
        // Only non-empty strings made solely of ASCII digits count as temporary, and whatever
        // makeTempId builds from a millisecond count must be one of them.
        QTest::newRow("clock milliseconds") << makeTempId(1'710'000'000'123) << true;
        QTest::newRow("one digit") << u"7"_s << true;
        QTest::newRow("digits behind a letter") << u"a1710000000123"_s << false;
        QTest::newRow("built-in mode") << u"testing"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("service id") << u"k3j9x0"_s << false;
        QTest::newRow("negative number") << u"-12"_s << false;
        // Digits from another script are refused even though they are numeric.
        QTest::newRow("non-ASCII digits") << u"١٢٣"_s << false;
    }

    void tempId()
    {
        QFETCH(QString, id);
        QFETCH(bool, temp);
        QCOMPARE(isTempId(id), temp);
    }

    void statsWording_data()
    {
        QTest::addColumn<qint64>("notes");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("119 s, 3 notes") << qint64(3) << 119.0 << qint64(0) << u"3 thoughts captured"_s << QString();
        QTest::newRow("150 s rounds up") << qint64(3) << 150.0 << qint64(0) << u"3 min of thinking captured"_s
                                         << QString();
        QTest::newRow("149 s rounds down")
            << qint64(3) << 149.0 << qint64(0) << u"2 min of thinking captured"_s << QString();
        QTest::newRow("exactly 120 s") << qint64(3) << 120.0 << qint64(0) << u"2 min of thinking captured"_s
                                       << QString();
        QTest::newRow("one note") << qint64(1) << 40.0 << qint64(0) << u"1 thought captured"_s << QString();
        QTest::newRow("one done todo") << qint64(2) << 40.0 << qint64(1) << u"2 thoughts captured"_s
                                       << u"1 loop closed"_s;
        QTest::newRow("several done todos")
            << qint64(2) << 40.0 << qint64(4) << u"2 thoughts captured"_s << u"4 loops closed"_s;
        QTest::newRow("no notes: no block") << qint64(0) << 500.0 << qint64(3) << QString() << QString();
    }

    void statsWording()
    {
        QFETCH(qint64, notes);
        QFETCH(double, seconds);
        QFETCH(qint64, done);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const StatsRules::Lines lines = StatsRules::sidebarLines(Stats{notes, seconds, done, {}});
        QCOMPARE(lines.first, first);
        QCOMPARE(lines.second, second);
    }

    // A first start with counter 0 and 30 notes announces 10. A jump from 26 to 1200 announces
    // only 50, and one from 1000 to 5000 announces nothing, yet both store the new total. Drops
    // and equal counts leave the saved counter alone, while growth without a threshold still
    // stores it.
    void milestones_data()
    {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("announced"); // 0: none
        QTest::addColumn<qint64>("stored"); // -1: unchanged
        QTest::newRow("first start with 30 notes") << qint64(0) << qint64(30) << 10 << qint64(30);
        QTest::newRow("later, 50 reached") << qint64(30) << qint64(50) << 50 << qint64(50);
        QTest::newRow("counter 9, 10 notes") << qint64(9) << qint64(10) << 10 << qint64(10);
        QTest::newRow("growth without threshold") << qint64(30) << qint64(40) << 0 << qint64(40);
        QTest::newRow("deleting notes") << qint64(40) << qint64(12) << 0 << qint64(-1);
        QTest::newRow("same count") << qint64(10) << qint64(10) << 0 << qint64(-1);
        QTest::newRow("jump past several") << qint64(26) << qint64(1200) << 50 << qint64(1200);
        QTest::newRow("past the last threshold") << qint64(1000) << qint64(5000) << 0 << qint64(5000);
    }

    void milestones()
    {
        QFETCH(qint64, counter);
        QFETCH(qint64, total);
        QFETCH(int, announced);
        QFETCH(qint64, stored);
        const StatsRules::MilestoneCheck check = StatsRules::checkMilestone(counter, total);
        // Both optional results are compared through the columns' markers: no announcement reads
        // as 0 and no counter to store reads as -1.
        QCOMPARE(check.announce.value_or(0), announced);
        QCOMPARE(check.newCounter.value_or(-1), stored);
    }

    void milestoneText()
    {
        QCOMPARE(StatsRules::milestoneNotice(10), u"🎉 10 thoughts captured — your external brain is growing"_s);
    }

    // A missing stored value and one that does not parse both give 0, so a bad entry behaves like
    // a first start.
    void storedCounter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("value");
        QTest::newRow("absent") << QString() << false << qint64(0);
        QTest::newRow("number") << u"30"_s << true << qint64(30);
        QTest::newRow("unreadable") << u"lots"_s << true << qint64(0);
    }

    void storedCounter()
    {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(qint64, value);
        // The present column makes the absent row reach parseCounter as nullopt rather than as an
        // empty string.
        QCOMPARE(StatsRules::parseCounter(present ? std::optional<QString>(stored) : std::nullopt), value);
    }

    // Addresses with no scheme, or with http, https, irc, ircs, mailto or xmpp in any letter case,
    // are kept, but only the latter may be opened. A colon after a slash or a question mark does
    // not start a scheme, so "a/b:c" stays a relative link.
    void linkAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << u"http://example.org/a"_s << true << true;
        QTest::newRow("HTTPS upper case") << u"HTTPS://example.org"_s << true << true;
        QTest::newRow("irc") << u"irc://irc.example.org/chan"_s << true << true;
        QTest::newRow("ircs") << u"IrCs://irc.example.org"_s << true << true;
        QTest::newRow("mailto") << u"mailto:me@example.org"_s << true << true;
        QTest::newRow("xmpp") << u"xmpp:me@example.org"_s << true << true;
        QTest::newRow("relative path") << u"notes/today.md"_s << true << false;
        QTest::newRow("fragment") << u"#top"_s << true << false;
        QTest::newRow("colon after slash") << u"a/b:c"_s << true << false;
        QTest::newRow("colon after query") << u"?x=a:b"_s << true << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << false;
        QTest::newRow("JavaScript mixed case") << u"JaVaScRiPt:alert(1)"_s << false << false;
        QTest::newRow("data") << u"data:text/html;base64,AAAA"_s << false << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false << false;
        QTest::newRow("vbscript") << u"vbscript:x"_s << false << false;
        // An empty scheme, or a control character inside one, gets the address dropped rather than
        // read as having no scheme.
        QTest::newRow("empty scheme") << u":x"_s << false << false;
        QTest::newRow("tab inside scheme") << u"java\tscript:alert(1)"_s << false << false;
    }

    void linkAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        QFETCH(bool, openable);
        // A dropped address comes back as an empty string; a kept one comes back unchanged.
        QCOMPARE(LinkPolicy::filterAddress(address), kept ? address : QString());
        QCOMPARE(LinkPolicy::isOpenable(address), openable);
    }

    // FakeTime drives the notice's clock, so each advance moves time by exactly that amount
    // without waiting.
    void noticeTiming()
    {
        FakeTime time;
        Notice notice(time);
        QSignalSpy visibility(&notice, &Notice::visibleChanged);

        notice.show(u"Couldn't copy"_s);
        QVERIFY(notice.isVisible());
        // The notice stays through 4999 ms and is gone at the 5000th.
        time.advance(4999);
        QVERIFY(notice.isVisible());
        time.advance(1);
        QVERIFY(!notice.isVisible());

        // A second text within the five seconds replaces the first and gets its own five.
        notice.show(u"Couldn't add todo"_s);
        time.advance(3000);
        // Replacing the text at 3000 ms restarts the five seconds, so the hide comes 8000 ms after
        // the first show.
        notice.show(u"Couldn't save word"_s);
        QCOMPARE(notice.text(), u"Couldn't save word"_s);
        time.advance(4999);
        QVERIFY(notice.isVisible());
        time.advance(1);
        QVERIFY(!notice.isVisible());

        // The same text again does not extend it.
        notice.show(u"Couldn't copy"_s);
        time.advance(3000);
        // Showing the same text at 3000 ms keeps the original deadline, so the notice is hidden
        // 2000 ms later.
        notice.show(u"Couldn't copy"_s);
        time.advance(2000);
        QVERIFY(!notice.isVisible());

        // A click removes it at once, and its timer cannot hide a later notice early.
        notice.show(u"Couldn't copy"_s);
        time.advance(1000);
        notice.dismiss();
        QVERIFY(!notice.isVisible());
        notice.show(u"Couldn't rename folder"_s);
        // The dismissed notice's deadline would have passed 4000 ms after the new show, yet at
        // 4500 ms the new notice is still visible.
        time.advance(4500);
        QVERIFY(notice.isVisible());
        // There are nine changes in all. Each of the five shows from a hidden state makes one, and
        // so does each of the four hides: three by timeout and one by dismissal. Replacing the
        // text or repeating it makes none.
        QCOMPARE(visibility.count(), 9);
    }
};

// The test runs without a GUI application object, since none of these rules need one.
QTEST_GUILESS_MAIN(WorkspaceRulesTest)
#include "tst_workspacerules.moc"
