/*
 * Carries out the menu bar's actions on the window given to setWindow. followFocus remembers the
 * last focused item outside a popup, so that edit can send undo, copy and the like to the field
 * the user was in rather than to the open menu. trigger looks an action up in the shortcut table.
 * Keys the interface binds are forwarded, the window actions run here, and any other name goes to
 * edit. title, binding and shortcutText read the same table row.
 */
#include "shell/app/shellactions.h"

#include "ui/common/keys/appshortcuts.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

ShellActions::ShellActions(QString productName, QString version, QImage icon, QObject *parent)
    : QObject(parent)
    , m_productName(std::move(productName))
    , m_version(std::move(version))
    , m_icon(std::move(icon))
{ }

namespace {

bool inPopup(const QQuickItem *item)
{
    // Walks up the parent chain: an item anywhere under a popup item counts as in the popup, and
    // null does not.
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

} // namespace

void ShellActions::setWindow(QQuickWindow *window)
{
    m_window = window;
    // followFocus is connected only once a window is set, so it reads m_window without a check.
    if (m_window)
        connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &ShellActions::followFocus);
}

void ShellActions::followFocus()
{
    QQuickItem *item = m_window->activeFocusItem();
    // Focus moving into a menu keeps the earlier item. Focus going to nothing is not in a popup,
    // so it clears the item.
    if (!inPopup(item))
        m_focusBeforeMenu = item;
}

void ShellActions::about()
{
    auto *box
        = new QMessageBox(QMessageBox::NoIcon, u"About "_s + m_productName,
                          u"<h3>"_s + m_productName + u"</h3><p>Version "_s + m_version + u"</p>"_s, QMessageBox::Ok);
    box->setIconPixmap(QPixmap::fromImage(m_icon).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The box frees itself when closed, and open shows it without blocking.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ShellActions::quit()
{
    QCoreApplication::exit(0);
}

void ShellActions::closeWindow()
{
    if (!m_window)
        return;
    // Goes through the window's close handling, which hides it.
    m_window->close();
}

void ShellActions::toggleFullScreen()
{
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::FullScreen)
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

void ShellActions::edit(const QString &operation)
{
    // Only these names become method calls, so QML cannot invoke any other method of the focused
    // item.
    static const QStringList operations = {u"undo"_s, u"redo"_s, u"cut"_s, u"copy"_s, u"paste"_s, u"selectAll"_s};
    if (!operations.contains(operation))
        return;
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    if (inPopup(item))
        item = m_focusBeforeMenu;
    if (!item)
        return;
    // For "copy" this looks for "copy()"; an item without that invokable method is left alone
    // rather than handed to a failing invokeMethod.
    const QByteArray signature = operation.toLatin1() + "()";
    if (item->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(item, operation.toLatin1().constData());
}

namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

const keys::AppShortcut *row(const QString &action)
{
    return keys::appShortcut(action.toStdString());
}

} // namespace

QString ShellActions::title(const QString &action) const
{
    const keys::AppShortcut *found = row(action);
    return found ? text(found->title) : QString();
}

QString ShellActions::binding(const QString &action) const
{
    const keys::AppShortcut *found = row(action);
    // The first sequence is the one a menu shows and binds, so a row is expected to have at least
    // one.
    return found && !found->interfaceBinds ? text(found->sequences[0]) : QString();
}

QString ShellActions::shortcutText(const QString &action) const
{
    const keys::AppShortcut *found = row(action);
    if (!found)
        return {};
    // The table spells sequences portably; NativeText gives the platform's own spelling for the
    // menu.
    return QKeySequence::fromString(text(found->sequences[0]), QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}

void ShellActions::trigger(const QString &action)
{
    const keys::AppShortcut *found = row(action);
    if (!found)
        return;
    if (found->interfaceBinds) {
        if (m_forward)
            m_forward(action);
    } else if (action == u"closeWindow"_s) {
        closeWindow();
    } else if (action == u"quit"_s) {
        quit();
    } else if (action == u"fullScreen"_s) {
        toggleFullScreen();
    } else {
        edit(action);
    }
}

void ShellActions::showAndFocus()
{
    if (!m_window)
        return;
    // A minimised window is restored with showNormal. raise and requestActivate then bring it to
    // the front and ask for the focus, which the window manager may refuse.
    if (m_window->visibility() == QWindow::Minimized)
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
