// tovan-standin: a local stand-in for the services Tovan talks to (Supabase Auth, PostgREST, the
// backend), for running and testing Tovan without an account or a network.
#include "StandinContinue.h"
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int quitSignalPipe[2] = {-1, -1};

void askToQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitSignalPipe[1], &byte, 1);
}

// Stopped by its starter with SIGTERM (or Ctrl+C), the stand-in still quits through its event
// loop, so what it keeps in the temporary folder is removed.
void quitOnTermination(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    // An answer to a client that went away fails its write; the stand-in carries on.
    std::signal(SIGPIPE, SIG_IGN);
    // The stand-in draws no window; it needs a GUI application only to write its PDF.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovan-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the services Tovan uses."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The seed folder."), QStringLiteral("folder"),
                                  QStringLiteral(TOVAN_STANDIN_SEED_DIR));
    const QCommandLineOption lifetime(QStringLiteral("token-lifetime"), QStringLiteral("Seconds an access token lasts."),
                                      QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption ready(QStringLiteral("ready-file"),
                                   QStringLiteral("Writes the base URL into this file once listening."), QStringLiteral("file"));
    const QCommandLineOption continueOption(QStringLiteral("continue"),
                                            QStringLiteral("Presses Continue on the sign-in page of the stand-in named by "
                                                           "TOVAN_STANDIN_URL and prints the callback link; any other "
                                                           "address is refused."),
                                            QStringLiteral("url"));
    parser.addOptions({port, seed, lifetime, ready, continueOption});
    parser.process(app);

    if (parser.isSet(continueOption))
        return standin::StandinContinue::run(parser.value(continueOption), QUrl(qEnvironmentVariable("TOVAN_STANDIN_URL")));

    quitOnTermination(app);
    standin::StandinServer::Options options;
    options.seedFolder = parser.value(seed);
    options.tokenLifetimeSeconds = parser.value(lifetime).toLongLong();
    try {
        auto* server = new standin::StandinServer(options, &app);
        if (!server->listen(quint16(parser.value(port).toUInt()))) {
            std::fprintf(stderr, "tovan-standin: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
            return 1;
        }
        std::fprintf(stderr, "tovan-standin: listening on %s (publishable key %s)\n", qPrintable(server->baseURL()),
                     qPrintable(options.publishableKey));
        if (parser.isSet(ready)) {
            QSaveFile file(parser.value(ready));
            if (!file.open(QIODevice::WriteOnly) || file.write(server->baseURL().toUtf8() + '\n') < 0 || !file.commit()) {
                std::fprintf(stderr, "tovan-standin: cannot write %s\n", qPrintable(parser.value(ready)));
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tovan-standin: %s\n", error.what());
        return 1;
    }
    return app.exec();
}
