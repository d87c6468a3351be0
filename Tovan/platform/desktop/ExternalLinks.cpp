#include "platform/desktop/ExternalLinks.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace tovan::externalLinks {

bool isOpenable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

namespace {
std::function<void(const QUrl&)>& unopenedLinkHandler()
{
    static std::function<void(const QUrl&)> handler;
    return handler;
}

void tellUnopened(const QUrl& url)
{
    if (const auto& handler = unopenedLinkHandler())
        handler(url);
}

// The program Qt would hand a link to on an X or Wayland desktop: the browser that $DEFAULT_BROWSER
// or $BROWSER names, else xdg-open. A sandbox's portal, or a variable that names no one program,
// goes through Qt as before.
QString launcher()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != u"xcb" && !platform.startsWith(u"wayland"))
        return {};
    if (qEnvironmentVariableIsSet("SNAP") || QFileInfo::exists(QStringLiteral("/.flatpak-info")))
        return {};
    for (const char* name : {"DEFAULT_BROWSER", "BROWSER"})
        if (const QString named = qEnvironmentVariable(name); !named.isEmpty())
            return QStandardPaths::findExecutable(named);
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

// Qt reports a link as opened once that program starts, also when it then finds no browser: its
// exit says so. Any status but 0 is a failure (xdg-open's 3 and 4, a $BROWSER script's 1), and so
// is a launcher that crashed. It may be the browser itself or wait for it, so the process is never
// ended from here, not even when Tovan quits.
void openWith(const QString& program, const QUrl& url, std::function<void()> unopened)
{
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, unopened](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && unopened)
            unopened();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, unopened](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (unopened)
            unopened();
    });
    process->start();
}
} // namespace

bool open(const QUrl& url, const std::function<bool(const QUrl&)>& opener)
{
    if (!isOpenable(url))
        return false;
    if (!opener)
        return openInBrowser(url, [url] { tellUnopened(url); });
    if (opener(url))
        return true;
    tellUnopened(url);
    return false;
}

bool openInBrowser(const QUrl& url, std::function<void()> unopened)
{
    if (const QString program = launcher(); !program.isEmpty()) {
        openWith(program, url, std::move(unopened));
        return true;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    // Without a browser the desktop only logs it: the learner would see nothing happen.
    if (unopened)
        unopened();
    return false;
}

void setUnopenedLinkHandler(std::function<void(const QUrl&)> handler) { unopenedLinkHandler() = std::move(handler); }

} // namespace tovan::externalLinks
