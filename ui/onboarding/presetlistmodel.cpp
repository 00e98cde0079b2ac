/*
 * Shows the offered modes to QML with one role per field, starting from initialPresets. Toggling
 * flips a row's enabled flag, and appending adds custom modes at the end. Each change sends the
 * model signals that list views need.
 */
#include "ui/onboarding/presetlistmodel.h"

PresetListModel::PresetListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_presets(initialPresets())
{ }

int PresetListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_presets.size());
}

QVariant PresetListModel::data(const QModelIndex &index, int role) const
{
    // Callers must pass a valid index; the check runs only in debug builds.
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const OnboardingPreset &preset = m_presets.at(index.row());
    switch (role) {
    case IdRole:
        return preset.id;
    case EmojiRole:
        return preset.emoji;
    case NameRole:
        return preset.name;
    case DescriptionRole:
        return preset.description;
    case EnabledRole:
        return preset.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const
{
    return {{IdRole, "presetId"},
            {EmojiRole, "emoji"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {EnabledRole, "enabled"}};
}

void PresetListModel::toggle(int row)
{
    // Rows out of range, such as -1 or the row count, are ignored.
    if (row < 0 || row >= m_presets.size())
        return;
    m_presets[row].enabled = !m_presets[row].enabled;
    // Only the enabled role is reported as changed.
    emit dataChanged(index(row), index(row), {EnabledRole});
}

void PresetListModel::append(const OnboardingPreset &preset)
{
    const int row = int(m_presets.size());
    // The new row goes at the end, bracketed so views insert it instead of resetting.
    beginInsertRows({}, row, row);
    m_presets.append(preset);
    endInsertRows();
}
