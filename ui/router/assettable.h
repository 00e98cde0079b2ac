#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// The packaged files, keyed by their path in the site ("/index.html", "/favicon.ico").
// Contents are kept compressed and inflated on every lookup; identical contents are stored
// once and shared by several keys.
class AssetTable
{
public:
    // Adds `key` with `content` (stored compressed, shared with an identical earlier content).
    void add(const QString &key, const QByteArray &content);
    // Adds `key` with bytes that are already compressed as stored (used to carry damaged
    // entries in tests).
    void addStored(const QString &key, const QByteArray &stored);

    [[nodiscard]] bool contains(const QString &key) const { return m_keys.contains(key); }
    // The inflated content, or nothing when the key is absent or its content is damaged.
    [[nodiscard]] std::optional<QByteArray> content(const QString &key) const;

    [[nodiscard]] qsizetype keyCount() const { return m_keys.size(); }
    [[nodiscard]] qsizetype contentCount() const { return qsizetype(m_stored.size()); }

private:
    int storeShared(const QByteArray &stored);

    QHash<QString, int> m_keys;
    std::vector<QByteArray> m_stored;
};
