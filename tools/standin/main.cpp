// tovan-standin: a local stand-in for the services Tovan talks to (Supabase Auth, PostgREST, the
// backend), for running and testing Tovan without an account or a network.
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {
QByteArray get(QNetworkAccessManager& network, const QUrl& url, QByteArray* location)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (location)
        *location = reply->rawHeader("Location");
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Where no browser is installed: takes the sign-in page Tovan wanted to open, presses "Continue"
// and prints the callback link for the learner to open.
int continueSignIn(const QString& authorizeURL)
{
    QNetworkAccessManager network;
    const QByteArray page = get(network, QUrl(authorizeURL), nullptr);
    const QString next = standin::StandinServer::callbackLinkFor(authorizeURL, page, {});
    if (next.isEmpty()) {
        std::fprintf(stderr, "tovan-standin: that is not a sign-in page of the stand-in\n");
        return 1;
    }
    QByteArray location;
    get(network, QUrl(next), &location);
    if (location.isEmpty()) {
        std::fprintf(stderr, "tovan-standin: the stand-in gave no callback link\n");
        return 1;
    }
    std::printf("tovan-standin: no web browser here; to finish signing in, open this link with Tovan:\n  %s\n",
                location.constData());
    return 0;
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
                                            QStringLiteral("Presses Continue on a sign-in page and prints the callback link."),
                                            QStringLiteral("url"));
    parser.addOptions({port, seed, lifetime, ready, continueOption});
    parser.process(app);

    if (parser.isSet(continueOption))
        return continueSignIn(parser.value(continueOption));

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
