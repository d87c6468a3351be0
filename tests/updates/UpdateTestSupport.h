/*
 * Gives the update tests their building blocks: an address rule that also admits a local test
 * server, fresh signing keys, a feed writer and a presenter that records. A test can sign a
 * payload with TestKeyPair, put the signature text into a FeedItem and let rssFeed turn the items
 * into XML. FakeUpdatePresenter then takes the place of the dialogs, keeps what it is told and
 * answers offers in the way the test has set.
 */
#pragma once

#include "platform/updates/UpdateConfiguration.h"
#include "platform/updates/UpdatePresenter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <sodium.h>

namespace tovan::test {

// Reaches FakeHttpServer: plain http to 127.0.0.1 only. Exists in test code alone; the product's
// rule is isSecureUpdateURL.
inline bool loopbackOrSecure(const QUrl& url)
{
    if (updates::isSecureUpdateURL(url))
        return true;
    return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

// An Ed25519 key pair made for one test.
struct TestKeyPair {
    // libsodium writes straight into these buffers, so they must have their full size before the
    // constructor's body runs.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    TestKeyPair()
    {
        // sodium_init must come before any key is made. It returns 1 when the library is already
        // set up, so making several pairs is fine and only a negative result is a failure.
        if (sodium_init() < 0)
            qFatal("libsodium unavailable");
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QString publicKeyText() const { return QString::fromLatin1(publicKey.toBase64()); }
    QByteArray sign(const QByteArray& message) const
    {
        // The signature has a fixed length, so the buffer is sized in advance and the length
        // output can be null.
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
    QString signatureText(const QByteArray& message) const { return QString::fromLatin1(sign(message).toBase64()); }
};

// One <item> of a test feed; an empty optional leaves the attribute out.
struct FeedItem {
    std::optional<QString> version;
    std::optional<QString> url;
    std::optional<QString> length;
    std::optional<QString> signature;
    QString title = QStringLiteral("Tovan");
};

inline QByteArray rssFeed(const QList<FeedItem>& items)
{
    auto attr = [](const char* name, const std::optional<QString>& value) {
        // An unset value writes no attribute at all, while a set but empty one writes an attribute
        // with an empty value, so tests can tell the two cases apart.
        if (!value)
            return QString();
        // Escaping keeps the XML well formed when a value holds an ampersand or a quote, as the
        // query of a URL may.
        QString escaped = value->toHtmlEscaped();
        // Passing both values in one call fills the places in a single pass, so a value that
        // itself contains %1 or %20 is left alone.
        return QStringLiteral(" %1=\"%2\"").arg(QString::fromLatin1(name), escaped);
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:tovan=\"urn:tovan:updates\">\n<channel>\n"
                                 "<title>Tovan releases</title>\n");
    for (const FeedItem& item : items) {
        xml += QStringLiteral("<item><title>%1</title><enclosure").arg(item.title.toHtmlEscaped());
        // The tovan: prefix is bound to its namespace on the rss element above; without that
        // binding a namespace-aware parser would reject the feed.
        xml += attr("url", item.url) + attr("length", item.length) + attr("tovan:version", item.version) +
               attr("tovan:edSignature", item.signature);
        xml += QStringLiteral(" type=\"application/octet-stream\"/></item>\n");
    }
    xml += QStringLiteral("</channel>\n</rss>\n");
    return xml.toUtf8();
}

// Records what the updater tells the learner and answers offers as told.
class FakeUpdatePresenter : public updates::UpdatePresenter {
public:
    // The answer given to every offer while holdOffers is false.
    bool acceptOffers = false;
    QList<updates::UpdateOffer> offers;
    QStringList upToDate, checkFailures, downloadFailures, verificationFailures, downloadedPaths;
    std::function<void(bool)> pendingAnswer; // set when `holdOffers`
    bool holdOffers = false;

    void offerUpdate(const updates::UpdateOffer& offer, std::function<void(bool)> answer) override
    {
        // The offer is recorded before it is answered, because the answer may run further updater
        // code at once. When offers are held, nothing goes on until the test calls pendingAnswer
        // itself.
        offers.append(offer);
        if (holdOffers)
            pendingAnswer = std::move(answer);
        else
            answer(acceptOffers);
    }
    void showUpToDate(const QString& running) override { upToDate.append(running); }
    void showCheckFailed(const QString& reason) override { checkFailures.append(reason); }
    void showDownloadFailed(const QString& reason) override { downloadFailures.append(reason); }
    void showVerificationFailed(const QString& version) override { verificationFailures.append(version); }
    void showDownloaded(const QString&, const QString& path) override { downloadedPaths.append(path); }
    int told() const
    {
        // Counts messages of every kind, so 0 proves that the learner was told nothing.
        return static_cast<int>(offers.size() + upToDate.size() + checkFailures.size() + downloadFailures.size() +
                                verificationFailures.size() + downloadedPaths.size());
    }
};

} // namespace tovan::test
