/*
 * Formats the dictionary and folder texts for Settings.
 */
#include "ui/workspace/views/settings/dictionaryform.h"

using namespace Qt::StringLiterals;

QStringList splitReplacements(const QString &misheard)
{
    QStringList words;
    // Example: " a, ,b ," gives [a, b], since blank pieces vanish after trimming.
    for (const QString &piece : misheard.split(u',')) {
        const QString word = piece.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QString replacementsText(const QStringList &replacements)
{
    return replacements.isEmpty() ? QString() : u"← "_s + replacements.join(u", "_s);
}

QString folderNoteCountText(int count)
{
    // Only exactly 1 takes the singular; 0 and every other count read as notes.
    return QString::number(count) + (count == 1 ? u" note"_s : u" notes"_s);
}
