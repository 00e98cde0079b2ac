#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// One mode offered on the last onboarding step.
struct OnboardingPreset
{
    QString id;
    QString emoji;
    QString name;
    QString prompt;
    QString description;
    bool enabled = false;
};

// A mode the account starts with, as onboarding hands it to the main screen.
struct ChosenMode
{
    QString id;
    QString emoji;
    QString name;
    QString prompt;

    bool operator==(const ChosenMode &) const = default;
};

// The five modes offered, in the order shown; the first two are on.
[[nodiscard]] QList<OnboardingPreset> initialPresets();

// The enabled presets in list order; with none enabled, the single mode "Journal".
[[nodiscard]] QList<ChosenMode> chosenModes(const QList<OnboardingPreset> &presets);

// What an emoji field keeps of typed or pasted text: its last code point (a surrogate pair
// stays whole), or nothing.
[[nodiscard]] QString lastCodePoint(const QString &text);

// The mode the custom-mode form adds, or nothing while the name is blank. `nowMs` makes its
// temporary identifier.
[[nodiscard]] std::optional<OnboardingPreset> customPreset(const QString &emoji, const QString &name,
                                                           const QString &prompt, qint64 nowMs);
