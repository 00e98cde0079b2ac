/*
 * Supplies three built-in modes and maps a mode name to its emoji. The name map repeats the icons
 * given in defaultModes and returns "✦" for any other name.
 */
#include "ui/workspace/model/modes.h"

using namespace Qt::StringLiterals;

QList<ws::Mode> defaultModes()
{
    return {
        {u"testing"_s, u"Testing"_s, u"Extract actionable bug reports and prompts for developers."_s, u"🧪"_s},
        {u"meeting"_s, u"Meeting"_s, u"Extract action items, decisions, and key discussion points."_s, u"📋"_s},
        {u"ideas"_s, u"Ideas"_s, u"Organize into structured concept notes with clear themes."_s, u"💡"_s},
    };
}

// Matching is exact and case-sensitive, so "testing" gets "✦".
QString modeIconForName(const QString &name)
{
    if (name == u"Testing"_s)
        return u"🧪"_s;
    if (name == u"Meeting"_s)
        return u"📋"_s;
    if (name == u"Ideas"_s)
        return u"💡"_s;
    return u"✦"_s;
}
