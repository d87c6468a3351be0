#include "sources/view/YouTubePlayerModule.h"

#include "foundation/BuildInfo.h"
#include "platform/desktop/WebEngineSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>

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

} // namespace

YouTubePlayerFactory* factory()
{
    ModuleState& s = state();
    if (s.tried)
        return s.factory;
    s.tried = true;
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
