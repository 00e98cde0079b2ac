/*
 * Gathers the machine facts that chooseSceneGraph needs and acts on its answer. gpuDevicePresent
 * looks for device nodes, and probeOpenGl makes a throwaway context current to read GL_RENDERER.
 * applySceneGraphChoice feeds both, with the process environment, into the choice and switches Qt
 * Quick to its software backend only when that is picked.
 */
#include "shell/renderer/scenegraphprobe.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

bool gpuDevicePresent()
{
    // QDir::System is needed because device nodes are not regular files, and the default filter
    // would leave them out of the listing.
    if (!QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        return true;
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System).isEmpty();
}

OpenGlFacts probeOpenGl()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // A null renderer string still counts as available OpenGL, with an empty name.
    OpenGlFacts facts{true, name ? std::string(name) : std::string()};
    context.doneCurrent();
    return facts;
}

std::optional<SceneGraph> applySceneGraphChoice()
{
    const auto environment = [](std::string_view name) -> std::optional<std::string> {
        const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qgetenv(key.constData()).toStdString();
    };
    const std::optional<SceneGraph> choice = chooseSceneGraph(environment, gpuDevicePresent(), probeOpenGl);
    if (choice == SceneGraph::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}
