/*
 * Builds the still-running message and shows it. It goes first as a desktop notification over the
 * session bus, and in a message box if that call comes back with an error.
 */
#include "shell/app/stillrunningnotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QVariantMap>

using namespace Qt::StringLiterals;

QString stillRunningText(const QString &recordingShortcut)
{
    // An empty shortcut means no system-wide key, so the text points to the minimised window
    // instead.
    if (recordingShortcut.isEmpty())
        return u"zub keeps running — its window is minimised"_s;
    return u"zub keeps running — press "_s + recordingShortcut + u" anywhere to record"_s;
}

namespace {

void showInWindow(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, u"zub"_s, text, QMessageBox::Ok);
    // Plain text, so a shortcut spelled with < or & shows as written.
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(u"stillRunningNotice"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void showStillRunningNotice(const QString &text)
{
    QDBusMessage notify
        = QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
                                         u"org.freedesktop.Notifications"_s, u"Notify"_s);
    // Notify's arguments in order: app name, replaces id 0 for a new notification, icon, summary
    // (the text), an empty body, no actions, hints, and -1 for the server's default timeout.
    notify << u"zub"_s << 0u << u"zub"_s << text << QString() << QStringList()
           << QVariantMap{{u"desktop-entry"_s, u"zub"_s}} << -1;
    // The call is asynchronous, and the watcher is deleted once its reply or error has come.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [text](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // Any error, including no service answering, falls back to the window.
        if (QDBusPendingReply<uint>(*call).isError())
            showInWindow(text);
    });
}
