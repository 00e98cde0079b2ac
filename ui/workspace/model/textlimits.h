#pragma once

#include <QLocale>
#include <QString>

// The longest names and texts the client lets the user type, in characters (UTF-16 code
// units, as QML fields count them). The service refuses longer ones, so a field stops at
// its limit and says why rather than letting the user type what will be refused.
namespace textlimits {

inline constexpr int FolderName = 80;
inline constexpr int ModeName = 60;
inline constexpr int NoteTitle = 200;
inline constexpr int DictionaryWord = 100;
inline constexpr int Question = 2000;

// What a field shows once its text is as long as it may be: "80 characters at most".
[[nodiscard]] inline QString reason(int limit)
{
    return QLocale(QLocale::English).toString(limit) + QStringLiteral(" characters at most");
}

} // namespace textlimits
