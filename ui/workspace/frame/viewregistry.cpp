/*
 * Turns each view-table row into a QVariantMap for QML. The lists are rebuilt on every call, in
 * the table's order.
 */
#include "ui/workspace/frame/viewregistry.h"

using namespace Qt::StringLiterals;

namespace {
QVariantMap rowOf(const ViewEntry &entry)
{
    // The id goes out as an int, so QML compares it with the ViewId enum's numeric values.
    return {{u"viewId"_s, static_cast<int>(entry.id)},
            {u"key"_s, entry.key},
            {u"title"_s, entry.title},
            {u"icon"_s, entry.icon},
            {u"source"_s, entry.source}};
}
} // namespace

QVariantList ViewRegistry::views()
{
    QVariantList rows;
    for (const ViewEntry &entry : viewTable())
        rows.append(rowOf(entry));
    return rows;
}

QString ViewRegistry::homeKey()
{
    return viewEntry(ViewId::Home).key;
}

QString ViewRegistry::homeSource()
{
    return viewEntry(ViewId::Home).source;
}

QVariantList ViewRegistry::layers()
{
    QVariantList rows;
    for (const ViewEntry &entry : viewTable()) {
        // Home is left out, because the frame draws it beneath the layers.
        if (entry.id != ViewId::Home)
            rows.append(rowOf(entry));
    }
    return rows;
}
