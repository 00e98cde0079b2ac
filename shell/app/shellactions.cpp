#include "shell/app/shellactions.h"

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
    if (m_window)
        connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &ShellActions::followFocus);
}

void ShellActions::followFocus()
{
    QQuickItem *item = m_window->activeFocusItem();
    if (!inPopup(item))
        m_focusBeforeMenu = item;
}

void ShellActions::about()
{
    auto *box
        = new QMessageBox(QMessageBox::NoIcon, u"About "_s + m_productName,
                          u"<h3>"_s + m_productName + u"</h3><p>Version "_s + m_version + u"</p>"_s, QMessageBox::Ok);
    box->setIconPixmap(QPixmap::fromImage(m_icon).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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
    static const QStringList operations = {u"undo"_s, u"redo"_s, u"cut"_s, u"copy"_s, u"paste"_s, u"selectAll"_s};
    if (!operations.contains(operation))
        return;
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    if (inPopup(item))
        item = m_focusBeforeMenu;
    if (!item)
        return;
    const QByteArray signature = operation.toLatin1() + "()";
    if (item->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(item, operation.toLatin1().constData());
}

QString ShellActions::shortcutText(const QVariant &shortcut) const
{
    if (shortcut.typeId() == QMetaType::QString)
        return QKeySequence(shortcut.toString()).toString(QKeySequence::NativeText);
    bool isNumber = false;
    const int standardKey = shortcut.toInt(&isNumber);
    if (!isNumber || standardKey == QKeySequence::UnknownKey)
        return {};
    return QKeySequence(static_cast<QKeySequence::StandardKey>(standardKey)).toString(QKeySequence::NativeText);
}

void ShellActions::showAndFocus()
{
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::Minimized)
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
