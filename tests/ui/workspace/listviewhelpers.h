#pragma once

// What the list views' tests share beside the workspace fixture: a clipboard that can
// refuse, and the notes a list shows.
#include "ui/workspace/views/shared/clipboard.h"
#include "ui/workspace/views/shared/noterowsmodel.h"

#include <QStringList>

class FakeClipboard final : public Clipboard
{
public:
    bool refuse = false;
    QString text;
    bool writeText(const QString &value) override
    {
        if (refuse)
            return false;
        text = value;
        return true;
    }
};

// The identifiers of the notes a list shows, in order.
inline QStringList noteIds(const NoteRowsModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row), NoteRowsModel::IdRole).toString());
    return list;
}
