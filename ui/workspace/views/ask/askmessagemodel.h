#pragma once

#include "ui/service/records.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

// One conversation as QML draws it, oldest message first. `text` is what is shown, which
// may differ from what the conversation keeps (the note panel drops citation markers).
class AskMessageModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RoleRole = Qt::UserRole + 1, TextRole, FromUserRole };
    Q_ENUM(Role)

    // Turns a kept message's text into the text shown; identity when not given.
    using Display = std::function<QString(const AskMessage &)>;
    explicit AskMessageModel(Display display = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_messages.size()); }
    [[nodiscard]] const QList<AskMessage> &messages() const { return m_messages; }
    void append(const AskMessage &message);
    void replaceAll(const QList<AskMessage> &messages);

signals:
    void countChanged();

private:
    Display m_display;
    QList<AskMessage> m_messages;
};
