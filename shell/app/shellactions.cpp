#include "shell/app/shellactions.h"

#include <QCoreApplication>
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

void ShellActions::minimize()
{
    if (!m_window)
        return;
    m_window->showMinimized();
}

void ShellActions::toggleMaximized()
{
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::Maximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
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
    if (!item)
        return;
    const QByteArray signature = operation.toLatin1() + "()";
    if (item->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(item, operation.toLatin1().constData());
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
