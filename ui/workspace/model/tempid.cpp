#include "ui/workspace/model/tempid.h"

#include <algorithm>

// Treats any non-empty all-digit string as temporary; makeTempId produces such strings from
// millisecond times.
bool isTempId(const QString &id)
{
    return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
}

QString makeTempId(qint64 nowMs)
{
    return QString::number(nowMs);
}
