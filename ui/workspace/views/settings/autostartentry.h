#pragma once

#include <QString>
#include <optional>

// The standard XDG autostart entry that starts zub at login, hidden in the tray:
// <config home>/autostart/zub.desktop.
class AutostartEntry
{
public:
    // `autostartDir`: the user's autostart folder; `program`: the absolute path of the
    // executable to start.
    AutostartEntry(QString autostartDir, QString program);

    // The folder and program of this user and this process.
    [[nodiscard]] static AutostartEntry forThisProgram();

    [[nodiscard]] QString filePath() const;
    // An entry exists and is not switched off (Hidden=true) by the desktop.
    [[nodiscard]] bool enabled() const;
    // Writes or removes the entry; the reason when that failed.
    [[nodiscard]] std::optional<QString> setEnabled(bool on) const;

    // The entry's text.
    [[nodiscard]] QString contents() const;

private:
    QString m_dir;
    QString m_program;
};
