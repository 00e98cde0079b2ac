#pragma once

#include <QString>
#include <QStringList>

// The misheard field as the service wants it: split at every comma, each piece trimmed,
// empty pieces dropped. May be empty.
[[nodiscard]] QStringList splitReplacements(const QString &misheard);

// A chip's second part: "← " and the replacements joined by ", ", or empty text when
// there are none.
[[nodiscard]] QString replacementsText(const QStringList &replacements);

// "1 note", "0 notes", "12 notes".
[[nodiscard]] QString folderNoteCountText(int count);
