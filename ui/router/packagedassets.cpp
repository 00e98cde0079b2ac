/*
 * Builds the table the window serves: each screen route carries its screen's QML location as
 * content, and the icon's bytes are read from the built-in resources while the table is built.
 */
#include "ui/router/packagedassets.h"

#include <QFile>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QByteArray builtInResource(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened throws rather than adding an empty icon.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing built-in resource " + path.toStdString());
    return file.readAll();
}

} // namespace

AssetTable packagedAssetTable()
{
    AssetTable table;
    table.add(u"/index.html"_s, PackagedScreen::Main);
    table.add(u"/login.html"_s, PackagedScreen::Login);
    table.add(u"/signup.html"_s, PackagedScreen::Signup);
    // One content, two keys.
    table.add(u"/404.html"_s, PackagedScreen::NotFound);
    table.add(u"/_not-found.html"_s, PackagedScreen::NotFound);
    table.add(u"/favicon.ico"_s, builtInResource(u":/zub/icons/icon.ico"_s));
    return table;
}
