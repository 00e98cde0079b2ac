/*
 * Turns a transcript into a short title by keeping its first five whitespace-separated words.
 */
#include "ui/capture/pipeline/provisionaltitle.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

QString provisionalTitle(const QString &transcript)
{
    static const QRegularExpression whitespace(u"\\s+"_s);
    // Trimming first keeps the split from yielding empty words at either end.
    const QString trimmed = transcript.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QStringList words = trimmed.split(whitespace);
    QString title = words.mid(0, 5).join(u' ');
    if (words.size() > 5)
        title += u"..."_s;
    return title;
}
