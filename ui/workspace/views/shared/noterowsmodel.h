#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/views/shared/rowsubset.h"

#include <QtQml/qqmlregistration.h>

#include <QString>

// Note rows of the Search and Sessions lists: title (or "Untitled"), the start of the raw
// text (or "Empty") and the date label.
class NoteRowsModel : public RowSubsetModel<ws::Note>
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, DisplayTitleRole, PreviewRole, DateRole };
    Q_ENUM(Role)
    static constexpr int PreviewLength = 80;

    using RowSubsetModel::RowSubsetModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void onCountChanged() override { emit countChanged(); }
};

// A row's second line: the first 80 characters of the raw text, or "Empty".
[[nodiscard]] QString noteRowPreview(const QString &raw);
