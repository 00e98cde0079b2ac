/*
 * Writes, reads and removes a desktop-entry file that launches the given program with --hidden at
 * login. enabled checks that the file exists and is not marked Hidden=true. setEnabled writes
 * contents() atomically or deletes the file, and returns an error text when that fails.
 */
#include "ui/workspace/views/settings/autostartentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The Exec key's quoting: the path in double quotes, with ", `, $ and \ escaped, and the
// whole value then escaped once more as a desktop-entry string (\ doubled).
QString quotedExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        // Example: /opt/a$b becomes "/opt/a\$b" here, then "/opt/a\\$b" once the backslashes are
        // doubled.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    return quoted.replace(u"\\"_s, u"\\\\"_s);
}

} // namespace

AutostartEntry::AutostartEntry(QString autostartDir, QString program)
    : m_dir(std::move(autostartDir))
    , m_program(std::move(program))
{ }

AutostartEntry AutostartEntry::forThisProgram()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_s,
            QCoreApplication::applicationFilePath()};
}

QString AutostartEntry::filePath() const
{
    return m_dir + u"/zub.desktop"_s;
}

bool AutostartEntry::enabled() const
{
    QFile file(filePath());
    // A missing or unreadable file counts as off.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Only a Hidden key set to true switches the entry off; any other line leaves it on.
        if (line.startsWith("Hidden=") && line.mid(7).trimmed() == "true")
            return false;
    }
    return true;
}

QString AutostartEntry::contents() const
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=zub\n"
           "Comment=Start zub in the tray at login\n"
           "Exec="_s
        + quotedExecArgument(m_program)
        + u" --hidden\n"
          "Icon=zub\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n"_s;
}

std::optional<QString> AutostartEntry::setEnabled(bool on) const
{
    // Removing an absent file succeeds; only a failed removal of an existing file reports an
    // error.
    if (!on) {
        QFile file(filePath());
        if (file.exists() && !file.remove())
            return file.errorString();
        return std::nullopt;
    }
    // A line break would end the Exec line early and start keys of its own, so such paths are
    // refused.
    if (m_program.contains(u'\n') || m_program.contains(u'\r'))
        return u"the program's path cannot be written into a desktop entry"_s;
    if (!QDir().mkpath(m_dir))
        return u"cannot create "_s + m_dir;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry as it was.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(contents().toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
