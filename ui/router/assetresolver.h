#pragma once

#include "ui/router/assettable.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

struct ResolvedAsset
{
    QString key; // the table key that answered, e.g. "/login.html"
    QByteArray content; // inflated bytes
    QByteArray mediaType;
};

// The request path of a URL of the private scheme: query and fragment cut, scheme and host
// removed. Exposed for tests.
[[nodiscard]] QString assetRequestPath(QStringView url);

// Percent-decodes `path` as UTF-8. Bytes that do not form valid UTF-8 become U+FFFD; a "%"
// not followed by two hex digits stays as it is.
[[nodiscard]] QString percentDecodePath(QStringView path);

// Which packaged file answers `url`: the path itself, the path + ".html", the path +
// "/index.html", and finally the main page. Nothing only when the main page is missing too.
[[nodiscard]] std::optional<ResolvedAsset> resolveAsset(const AssetTable &table, QStringView url);

// Media type judged from the file name and, for icons, from the first bytes.
[[nodiscard]] QByteArray assetMediaType(const QString &key, const QByteArray &content);
