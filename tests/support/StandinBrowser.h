#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace tovan::test {

// Plays the learner's browser on the local stand-in's sign-in page: loads the page Tovan asked to
// open, presses its "Continue" button and hands the callback link it redirects to to `deliver`
// (queued, as the desktop would deliver it). Returns false when the page is not the stand-in's.
inline bool continueOnStandinPage(const QUrl& authorizeURL, const std::function<void(const QUrl&)>& deliver)
{
    QNetworkAccessManager network;
    const auto get = [&network](const QUrl& url, QByteArray* location) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (location)
            *location = reply->rawHeader("Location");
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    };
    const QByteArray page = get(authorizeURL, nullptr);
    static const QRegularExpression form(
        QStringLiteral("<form method=\"get\" action=\"([^\"]+)\"><input type=\"hidden\" name=\"attempt\" value=\"([^\"]+)\">"
                       "<button type=\"submit\">Continue</button>"));
    const auto match = form.match(QString::fromUtf8(page));
    if (!match.hasMatch())
        return false;
    QUrl next = authorizeURL.resolved(QUrl(match.captured(1)));
    next.setQuery(QStringLiteral("attempt=") + match.captured(2));
    QByteArray location;
    get(next, &location);
    if (location.isEmpty())
        return false;
    const QUrl callback = QUrl::fromEncoded(location);
    QTimer::singleShot(0, [deliver, callback] { deliver(callback); });
    return true;
}

} // namespace tovan::test
