// Any request URL: resolution never crashes, and whatever it answers is a key of the table
// whose content it carries.
#include "ui/router/assetresolver.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const AssetTable &table()
{
    static const AssetTable site = [] {
        AssetTable t;
        t.add(u"/index.html"_s, "main");
        t.add(u"/login.html"_s, "login");
        t.add(u"/signup.html"_s, "signup");
        t.add(u"/404.html"_s, "not found");
        t.add(u"/_not-found.html"_s, "not found");
        t.add(u"/favicon.ico"_s, QByteArray("\0\0\1\0", 4));
        t.add(u"/docs/index.html"_s, "docs");
        t.addStored(u"/broken.html"_s, QByteArray("\0\0\0\x08garbage!", 12));
        return t;
    }();
    return site;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ResolvedAsset> asset = resolveAsset(table(), url);
    // "/index.html" exists, so something always answers.
    if (!asset || !table().contains(asset->key) || table().content(asset->key) != asset->content)
        std::abort();
    (void)percentDecodePath(url);
    return 0;
}
