/*
 * Defines the modes offered at first, how the enabled ones become the account's starting modes,
 * how the emoji field trims its text, and how the custom-mode form turns into a preset.
 */
#include "ui/onboarding/presets.h"

#include "ui/workspace/model/tempid.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by the Journal preset and the empty-selection fallback, so both get the same prompt.
const QString journalPrompt = u"Clean up the transcript. Keep my voice and tone. Just make it readable."_s;

} // namespace

QList<OnboardingPreset> initialPresets()
{
    // Field order is id, emoji, name, prompt, description, enabled.
    return {
        {u"decisions"_s, u"🧠"_s, u"Decisions"_s,
         u"Extract all decisions made and questions still unresolved. Format as clear bullet points."_s,
         u"What did I decide?"_s, true},
        {u"actions"_s, u"⚡"_s, u"Action items"_s,
         u"Extract concrete next steps and action items. Be specific and actionable."_s, u"What do I need to do?"_s,
         true},
        {u"ideas"_s, u"💡"_s, u"Ideas"_s,
         u"Organize the concepts and ideas mentioned. Group related ones. Note connections."_s, u"What's connected?"_s,
         false},
        {u"questions"_s, u"🔍"_s, u"Questions"_s,
         u"What questions am I actually trying to answer? Surface the real underlying questions."_s,
         u"What am I solving?"_s, false},
        {u"journal"_s, u"✍️"_s, u"Journal"_s, journalPrompt, u"Keep my voice"_s, false},
    };
}

QList<ChosenMode> chosenModes(const QList<OnboardingPreset> &presets)
{
    QList<ChosenMode> chosen;
    for (const OnboardingPreset &preset : presets) {
        // The description is for the picker only and is not passed on.
        if (preset.enabled)
            chosen.append({preset.id, preset.emoji, preset.name, preset.prompt});
    }
    // An account always starts with at least one mode.
    if (chosen.isEmpty())
        chosen.append({u"journal"_s, u"✍️"_s, u"Journal"_s, journalPrompt});
    return chosen;
}

QString lastCodePoint(const QString &text)
{
    if (text.isEmpty())
        return {};
    const qsizetype last = text.size() - 1;
    // For example, "a" followed by a surrogate-pair emoji has size 3, so the last two units are
    // kept; a lone low surrogate is returned on its own.
    if (last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

std::optional<OnboardingPreset> customPreset(const QString &emoji, const QString &name, const QString &prompt,
                                             qint64 nowMs)
{
    // A name of only spaces is refused, but an accepted name is kept untrimmed.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    OnboardingPreset preset;
    // The identifier comes from the current time.
    preset.id = makeTempId(nowMs);
    preset.emoji = emoji.isEmpty() ? u"✦"_s : emoji;
    preset.name = name;
    // For example, name "Summary" with an empty prompt gives the prompt "Process this transcript
    // as: Summary" and the description "Summary"; a given prompt instead supplies its first 30
    // UTF-16 units as the description.
    preset.prompt = prompt.isEmpty() ? u"Process this transcript as: "_s + name : prompt;
    preset.description = prompt.isEmpty() ? name : prompt.left(30);
    preset.enabled = true;
    return preset;
}
