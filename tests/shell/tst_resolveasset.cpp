/*
 * Tests resolveAsset, which turns a route or an in-app URL into an entry of an AssetTable with its
 * content and media type. The parameter table shows several rules. The scheme and host, the query
 * and the fragment are dropped. A trailing slash and a missing .html or /index.html are filled in.
 * Percent escapes are decoded as UTF-8, and every unmatched route falls back to /index.html. The
 * plain tests cover unreadable stored content, a table without a main page, shared contents and
 * media types.
 */
#include "ui/router/assetresolver.h"

#include <QString>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 404.html and _not-found.html hold equal content, which the sharing test relies on: nine keys but
// eight contents.
AssetTable siteTable()
{
    AssetTable table;
    table.add(u"/index.html"_s, "main");
    table.add(u"/login.html"_s, "login");
    table.add(u"/signup.html"_s, "signup");
    table.add(u"/404.html"_s, "not found");
    table.add(u"/_not-found.html"_s, "not found");
    // The explicit length keeps the zero bytes; the one-argument constructor would stop at the
    // first zero.
    table.add(u"/favicon.ico"_s, QByteArray("\0\0\1\0icon", 8));
    table.add(u"/docs/index.html"_s, "docs");
    table.add(u"/caf\u00e9.html"_s, "cafe");
    // Invalid UTF-8 after decoding becomes the replacement character, so /%FF and /%C3 both find
    // this key.
    table.add(u"/\uFFFD.html"_s, "replacement");
    return table;
}

struct RouteCase
{
    const char *url;
    const char *key; // nullptr: not found
};

class ResolveAsset : public testing::TestWithParam<RouteCase>
{ };

// Besides the key, the returned content must be the table's content for that key.
TEST_P(ResolveAsset, PicksTheFileTheRouteNames)
{
    const RouteCase &c = GetParam();
    const AssetTable table = siteTable();
    const std::optional<ResolvedAsset> asset = resolveAsset(table, QString::fromUtf8(c.url));
    ASSERT_TRUE(asset.has_value()) << c.url;
    EXPECT_EQ(asset->key, QString::fromUtf8(c.key)) << c.url;
    EXPECT_EQ(asset->content, *table.content(asset->key));
}

// Matching is exact and case-sensitive, so a doubled slash, capitals or .htm fall to the main
// page. A bad escape falls there too. A decoded question mark is not taken as the start of a
// query: /login%3Fx finds no page.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAsset,
    testing::Values(RouteCase{"/", "/index.html"}, RouteCase{"", "/index.html"},
                    RouteCase{"zub://localhost/", "/index.html"}, RouteCase{"zub://localhost", "/index.html"},
                    RouteCase{"/index.html", "/index.html"}, RouteCase{"/login", "/login.html"},
                    RouteCase{"/login/", "/login.html"}, RouteCase{"/login?x=1", "/login.html"},
                    RouteCase{"/login#top", "/login.html"}, RouteCase{"/login/?next=/signup#x", "/login.html"},
                    RouteCase{"zub://localhost/login", "/login.html"}, RouteCase{"/signup", "/signup.html"},
                    RouteCase{"/favicon.ico?favicon.2vob68tjqpejf.ico", "/favicon.ico"}, RouteCase{"/404", "/404.html"},
                    RouteCase{"/_not-found", "/_not-found.html"}, RouteCase{"/docs", "/docs/index.html"},
                    RouteCase{"/docs/", "/docs/index.html"},
                    // Nothing matches: the main page, never the not-found page.
                    RouteCase{"/settings", "/index.html"}, RouteCase{"/login//", "/index.html"},
                    RouteCase{"/LOGIN", "/index.html"}, RouteCase{"/login.htm", "/index.html"},
                    // Percent-encoding.
                    RouteCase{"/l%6Fgin", "/login.html"}, RouteCase{"/%6c%6f%67%69%6e", "/login.html"},
                    RouteCase{"/caf%C3%A9", "/caf\u00e9.html"}, RouteCase{"/caf\u00e9", "/caf\u00e9.html"},
                    RouteCase{"/%FF", "/\uFFFD.html"}, RouteCase{"/%C3", "/\uFFFD.html"},
                    RouteCase{"/%zz", "/index.html"}, RouteCase{"/%", "/index.html"},
                    RouteCase{"/login%", "/index.html"}, RouteCase{"/%2F", "/index.html"},
                    RouteCase{"/login%3Fx", "/index.html"}));

// Stored bytes the table can't turn back into content make /login.html count as absent, so /login
// gets the main page.
TEST(ResolveAssetTable, DamagedContentCountsAsMissing)
{
    AssetTable table = siteTable();
    table.addStored(u"/login.html"_s, QByteArray("\0\0\0\x10not zlib at all", 19));
    const auto asset = resolveAsset(table, u"/login");
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->key, u"/index.html"_s);
}

// With no /index.html, an unmatched route yields nullopt, and a damaged main page is treated as
// none.
TEST(ResolveAssetTable, NotFoundOnlyWithoutTheMainPage)
{
    AssetTable table;
    table.add(u"/login.html"_s, "login");
    EXPECT_TRUE(resolveAsset(table, u"/login").has_value());
    EXPECT_FALSE(resolveAsset(table, u"/").has_value());
    EXPECT_FALSE(resolveAsset(table, u"/settings").has_value());
    table.addStored(u"/index.html"_s, QByteArray("\0\0\0\x05zz", 6));
    EXPECT_FALSE(resolveAsset(table, u"/").has_value());
}

TEST(ResolveAssetTable, SharesIdenticalContentsAndKeepsEmptyFiles)
{
    AssetTable table = siteTable();
    EXPECT_EQ(table.keyCount(), 9);
    EXPECT_EQ(table.contentCount(), 8);
    table.add(u"/empty.txt"_s, QByteArray());
    const auto asset = resolveAsset(table, u"/empty.txt");
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->key, u"/empty.txt"_s);
    EXPECT_TRUE(asset->content.isEmpty());
    EXPECT_EQ(asset->mediaType, "text/plain");
}

// A path without an extension, as in /logo, gets its type from the content.
TEST(ResolveAssetTable, MediaTypes)
{
    const AssetTable table = siteTable();
    EXPECT_EQ(resolveAsset(table, u"/login")->mediaType, "text/html");
    EXPECT_EQ(resolveAsset(table, u"/favicon.ico")->mediaType, "image/x-icon");
    EXPECT_EQ(assetMediaType(u"/_next/app.js"_s, "x"), "text/javascript");
    EXPECT_EQ(assetMediaType(u"/_next/app.css"_s, "x"), "text/css");
    EXPECT_EQ(assetMediaType(u"/logo"_s, "<svg xmlns"), "image/svg+xml");
}

} // namespace
