/*
 * Exposes a conversation's messages to QML as a flat list with a role, the shown text and a user
 * flag. The list grows by single-row appends or changes by whole resets. When a display function
 * is set, it runs each time the text role is read, so the stored text itself is never altered.
 */
#include "ui/workspace/views/ask/askmessagemodel.h"

using namespace Qt::StringLiterals;

AskMessageModel::AskMessageModel(Display display, QObject *parent)
    : QAbstractListModel(parent)
    , m_display(std::move(display))
{
    // The mutators here only insert or reset, so these two signals cover every change to count.
    connect(this, &QAbstractItemModel::rowsInserted, this, &AskMessageModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &AskMessageModel::countChanged);
}

int AskMessageModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent index has no child rows.
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant AskMessageModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const AskMessage &message = m_messages.at(index.row());
    switch (role) {
    case RoleRole:
        return message.role;
    case TextRole:
        return m_display ? m_display(message) : message.text;
    case FromUserRole:
        // True only when the role is exactly "user"; "assistant" or any other role gives false.
        return message.role == u"user"_s;
    default:
        return {};
    }
}

QHash<int, QByteArray> AskMessageModel::roleNames() const
{
    return {{RoleRole, "role"}, {TextRole, "text"}, {FromUserRole, "fromUser"}};
}

void AskMessageModel::append(const AskMessage &message)
{
    const int row = int(m_messages.size());
    beginInsertRows({}, row, row);
    m_messages.append(message);
    endInsertRows();
}

void AskMessageModel::replaceAll(const QList<AskMessage> &messages)
{
    beginResetModel();
    m_messages = messages;
    endResetModel();
}
