/*
 * Completes a sign-in with two requests: it fetches the sign-in page, gets the next link from
 * StandinServer::callbackLinkFor, requests that, and prints the Location header of the reply.
 * isOwnSignInAddress must accept the address before anything is fetched, and a step that yields
 * nothing ends run with status 1.
 */
#include "StandinContinue.h"

#include "StandinServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>

namespace standin {

namespace standinContinueDetail {

QByteArray get(QNetworkAccessManager& network, const QUrl& url, QByteArray* location)
{
    QNetworkRequest request(url);
    // Following the redirect would replace the reply whose Location header run needs to print.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Makes the asynchronous request wait here. Qt emits finished after errors too, so a refused
    // connection also ends the wait.
    loop.exec();
    if (location)
        *location = reply->rawHeader("Location");
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace standinContinueDetail

bool StandinContinue::isOwnSignInAddress(const QUrl& url, const QUrl& own)
{
    // port() is -1 when the address names none, so a port must be written out.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1")
        || !url.userInfo().isEmpty() || url.port() <= 0 || url.path() != signInPath())
        return false;
    if (own.isEmpty())
        return true;
    return own.scheme() == url.scheme() && own.host() == url.host() && own.port() == url.port();
}

int StandinContinue::run(const QString& authorizeURL, const QUrl& own)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl address(authorizeURL, QUrl::StrictMode);
    if (!isOwnSignInAddress(address, own)) {
        std::fprintf(stderr, "tovan-standin: %s is not the stand-in's sign-in page; it was not opened\n",
                     qPrintable(address.toString(QUrl::FullyEncoded)));
        return 1;
    }
    QNetworkAccessManager network;
    const QByteArray page = standinContinueDetail::get(network, address, nullptr);
    const QString next = StandinServer::callbackLinkFor(authorizeURL, page, {});
    if (next.isEmpty()) {
        std::fprintf(stderr, "tovan-standin: that is not a sign-in page of the stand-in\n");
        return 1;
    }
    QByteArray location;
    standinContinueDetail::get(network, QUrl(next), &location);
    if (location.isEmpty()) {
        std::fprintf(stderr, "tovan-standin: the stand-in gave no callback link\n");
        return 1;
    }
    std::printf("tovan-standin: no web browser here; to finish signing in, open this link with Tovan:\n  %s\n",
                location.constData());
    return 0;
}

} // namespace standin
