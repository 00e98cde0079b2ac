#include "ui/router/assettable.h"

void AssetTable::add(const QString &key, const QByteArray &content)
{
    m_keys.insert(key, storeShared(qCompress(content, 9)));
}

void AssetTable::addStored(const QString &key, const QByteArray &stored)
{
    m_keys.insert(key, storeShared(stored));
}

int AssetTable::storeShared(const QByteArray &stored)
{
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i] == stored)
            return int(i);
    }
    m_stored.push_back(stored);
    return int(m_stored.size() - 1);
}

std::optional<QByteArray> AssetTable::content(const QString &key) const
{
    const auto found = m_keys.constFind(key);
    if (found == m_keys.cend())
        return std::nullopt;
    const QByteArray &stored = m_stored[std::size_t(*found)];
    // qUncompress answers an empty array for damaged input; an empty file compresses to a
    // non-empty stream, so an empty result from a longer stream can only mean damage.
    QByteArray inflated = qUncompress(stored);
    if (inflated.isEmpty() && stored != qCompress(QByteArray()))
        return std::nullopt;
    return inflated;
}
