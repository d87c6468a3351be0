#include "sources/view/YouTubePlayerModule.h"

#include "foundation/BuildInfo.h"
#include "platform/desktop/WebEngineSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPluginLoader>

// Qt's GUI module exports these for the web engine, which shares its contexts with this one.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace tovan::youTubePlayerModule {

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "Tovan.VideoPlayer")

struct ModuleState {
    bool tried = false;
    YouTubePlayerFactory* factory = nullptr;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

QStringList candidates()
{
    const QString name = QStringLiteral("tovan_youtube_player.so");
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList out;
    const QString override = qEnvironmentVariable("TOVAN_PLAYER_MODULE");
    if (!override.isEmpty())
        out << override;
    out << appDir + u'/' + name << QDir::cleanPath(appDir + QStringLiteral("/../lib/tovan/") + name)
        << QDir::cleanPath(appDir + QStringLiteral("/../") + name)
        << QString::fromUtf8(build::playerModuleBuildPath);
    return out;
}

QOpenGLContext*& ownShareContext()
{
    static QOpenGLContext* context = nullptr;
    return context;
}

void dropShareContext()
{
    if (qt_gl_global_share_context() == ownShareContext())
        qt_gl_set_global_share_context(nullptr);
    delete ownShareContext();
    ownShareContext() = nullptr;
}

} // namespace

bool prepareSharedGraphics()
{
    if (QOpenGLContext* shared = qt_gl_global_share_context())
        return shared->isValid();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Kept even when it cannot be created (no GL driver): the engine asks it for its format and then
    // composites in software, as it would with the context the application makes at its start.
    auto* context = new QOpenGLContext;
    const bool created = context->create();
    if (!created)
        qCInfo(lcPlayer) << "no OpenGL context to share with the video player; it draws in software";
    ownShareContext() = context;
    // The engine shares its contexts with this one whenever it is set. Qt::AA_ShareOpenGLContexts is
    // not set: it takes effect only before the application object exists (where it makes every start
    // pay for a context), and set now it only prints a warning.
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(dropShareContext);
    return created;
}

YouTubePlayerFactory* factory()
{
    ModuleState& s = state();
    if (s.tried)
        return s.factory;
    s.tried = true;
    // Only now, with a video to show, does the process pay for a GL context: the window starts without one.
    prepareSharedGraphics();
    // The engine comes with the module and reads its flags as it starts.
    webEngineSandbox::prepare();
    for (const QString& path : candidates()) {
        if (path.isEmpty() || !QFile::exists(path))
            continue;
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        if (!instance) {
            qCWarning(lcPlayer) << "the video player module does not load:" << loader.errorString();
            continue;
        }
        s.factory = qobject_cast<YouTubePlayerFactory*>(instance);
        if (s.factory)
            break;
    }
    if (!s.factory)
        qCInfo(lcPlayer) << "no video player module; videos show a placeholder";
    return s.factory;
}

bool isLoaded() { return state().factory != nullptr; }

void purgeWebsiteDataIfLoaded()
{
    if (YouTubePlayerFactory* f = state().factory)
        f->purgeWebsiteData();
}

std::optional<YouTubePlayerSettings> defaultSettings()
{
    const std::optional<QUrl> base = youTubeEmbedPlayer::playerPageBaseURL(QString::fromUtf8(build::playerPageBaseURL));
    if (!base)
        return std::nullopt;
    YouTubePlayerSettings settings;
    settings.baseURL = *base;
    settings.refusesNetwork = qEnvironmentVariableIntValue("TOVAN_TEST_MODE") == 1;
    return settings;
}

} // namespace tovan::youTubePlayerModule
