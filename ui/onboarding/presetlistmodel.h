/*
 * Declares the list model behind the mode picker. Its roles start after Qt::UserRole so they stay
 * clear of Qt's own roles. presets() gives the flow the current list, including toggles and added
 * modes.
 */
#pragma once

#include "ui/onboarding/presets.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The modes offered on the last step, as QML lists them.
class PresetListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")

public:
    enum Role { IdRole = Qt::UserRole + 1, EmojiRole, NameRole, DescriptionRole, EnabledRole };

    explicit PresetListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<OnboardingPreset> &presets() const { return m_presets; }
    void toggle(int row);
    void append(const OnboardingPreset &preset);

private:
    QList<OnboardingPreset> m_presets;
};
