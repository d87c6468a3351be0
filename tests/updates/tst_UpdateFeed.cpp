/*
 * Checks how feed bytes become a list of installable updates, and how one of them is chosen and
 * given a file name. Each case builds RSS text with rssFeed, hands it to UpdateFeed::parse and
 * compares the items that survive, in feed order. Two outcomes are kept apart: a document that is
 * no feed throws UpdateFeedError, while a bad item is dropped and its neighbours stay. The
 * selection cases go on to newestAbove with a running version. No server or event loop takes part,
 * so each case stands alone.
 */
#include "TestRegistry.h"
#include "UpdateTestSupport.h"

#include "platform/updates/UpdateFeed.h"
#include "platform/updates/UpdateService.h"

#include <QTest>

using namespace tovan::updates;
using tovan::test::FeedItem;
using tovan::test::rssFeed;
using tovan::test::TestKeyPair;

Q_DECLARE_METATYPE(tovan::test::FeedItem)

namespace {
// The text is made on the first call and kept in a function static, so the feed of twenty thousand
// items does not sign twenty thousand times. parse is given no key, so here the signature only has
// to have the right form; it matches no real file.
QString sigText()
{
    static const QString text = TestKeyPair().signatureText("release");
    return text;
}

FeedItem release(const QString& version, const QString& url = {})
{
    return FeedItem{version, url.isEmpty() ? QStringLiteral("https://dl.example.com/Tovan-%1.tar.gz").arg(version) : url,
                    QStringLiteral("1234"), sigText()};
}

// Keeps the version text as written and the order of the feed, so one comparison checks both which
// items stayed and how they are ordered.
QStringList versionsOf(const UpdateFeed& feed)
{
    QStringList out;
    for (const UpdateItem& item : feed.items)
        out.append(item.versionText);
    return out;
}
} // namespace

class UpdateFeedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAGoodFeed()
    {
        const UpdateFeed feed = UpdateFeed::parse(rssFeed({release(QStringLiteral("0.2.0")), release(QStringLiteral("0.3.1"))}));
        QCOMPARE(feed.items.size(), 2);
        const UpdateItem& item = feed.items.at(1);
        QCOMPARE(item.title, QStringLiteral("Tovan"));
        QCOMPARE(item.versionText, QStringLiteral("0.3.1"));
        QCOMPARE(item.version, *UpdateVersion::parse(QStringLiteral("0.3.1")));
        QCOMPARE(item.downloadURL, QUrl(QStringLiteral("https://dl.example.com/Tovan-0.3.1.tar.gz")));
        QCOMPARE(item.length, qint64(1234));
        // The size counts raw bytes, so the signature has already been decoded from its text form
        // here.
        QCOMPARE(item.signature.size(), 64);
    }

    // Each row is one item among good ones; a row's item is left out or kept.
    void leavesOutUnusableItems_data()
    {
        QTest::addColumn<FeedItem>("item");
        QTest::addColumn<bool>("kept");
        // Each row differs from this complete item in one field. x goes back to base before
        // another field is spoiled; rows that overwrite the same field again need no reset.
        FeedItem base = release(QStringLiteral("0.5.0"));
        QTest::newRow("complete") << base << true;
        FeedItem x = base;
        x.version.reset();
        QTest::newRow("missing version") << x << false;
        x = base;
        x.url.reset();
        QTest::newRow("missing url") << x << false;
        x = base;
        x.length.reset();
        QTest::newRow("missing length") << x << false;
        x = base;
        x.signature.reset();
        QTest::newRow("missing signature") << x << false;
        x = base;
        x.version = QStringLiteral("0.5.0-beta");
        QTest::newRow("version with suffix") << x << false;
        x.version = QStringLiteral("v0.5");
        QTest::newRow("version with prefix") << x << false;
        // A blank string, unlike the reset above, which leaves the field without a value. Absent
        // and blank versions are separate rows.
        x.version = QString();
        QTest::newRow("empty version") << x << false;
        x.version = QStringLiteral("0..5");
        QTest::newRow("empty version part") << x << false;
        x = base;
        x.url = QStringLiteral("http://dl.example.com/Tovan-0.5.0.tar.gz");
        QTest::newRow("http download") << x << false;
        x.url = QStringLiteral("ftp://dl.example.com/Tovan-0.5.0.tar.gz");
        QTest::newRow("ftp download") << x << false;
        // Three slashes leave the host empty, so the scheme alone would pass; this row needs the
        // host to be checked too.
        x.url = QStringLiteral("https:///Tovan-0.5.0.tar.gz");
        QTest::newRow("https without host") << x << false;
        x.url = QStringLiteral("Tovan-0.5.0.tar.gz");
        QTest::newRow("relative download") << x << false;
        x = base;
        x.length = QStringLiteral("0");
        QTest::newRow("zero length") << x << false;
        x.length = QStringLiteral("-5");
        QTest::newRow("negative length") << x << false;
        x.length = QStringLiteral("12kB");
        QTest::newRow("length with unit") << x << false;
        x = base;
        x.signature = QStringLiteral("c2lnbmF0dXJl");
        QTest::newRow("short signature") << x << false;
        x.signature = QStringLiteral("not base64!");
        QTest::newRow("garbage signature") << x << false;
    }
    void leavesOutUnusableItems()
    {
        QFETCH(FeedItem, item);
        QFETCH(bool, kept);
        // The item stands between two good ones, so a parser that stopped at a bad item would lose
        // 0.3.0. When kept, the result is 0.2.0, 0.5.0, 0.3.0: feed order, not version order.
        const UpdateFeed feed = UpdateFeed::parse(rssFeed({release(QStringLiteral("0.2.0")), item, release(QStringLiteral("0.3.0"))}));
        QStringList expected{QStringLiteral("0.2.0")};
        if (kept)
            expected.append(QStringLiteral("0.5.0"));
        expected.append(QStringLiteral("0.3.0"));
        QCOMPARE(versionsOf(feed), expected);
    }

    void dropsDuplicatedVersions_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("kept");
        // A version that occurs twice loses every copy, including the first, so only 0.2.0 is
        // left.
        QTest::newRow("same text") << QStringList{"0.4.0", "0.2.0", "0.4.0"} << QStringList{"0.2.0"};
        // 0.4 and 0.4.0 are the same version, so duplicates have to be found by parsed value and
        // not by text.
        QTest::newRow("same release written two ways") << QStringList{"0.4", "0.4.0", "0.3"} << QStringList{"0.3"};
        QTest::newRow("three times") << QStringList{"1.0", "1.0", "1.0"} << QStringList{};
        QTest::newRow("no duplicates") << QStringList{"1.0", "1.0.1"} << QStringList{"1.0", "1.0.1"};
    }
    void dropsDuplicatedVersions()
    {
        QFETCH(QStringList, versions);
        QFETCH(QStringList, kept);
        QList<FeedItem> items;
        for (const QString& v : versions)
            items.append(release(v));
        QCOMPARE(versionsOf(UpdateFeed::parse(rssFeed(items))), kept);
    }

    void readsALargeFeedInOnePass()
    {
        // Twenty thousand items with one version written twice, far apart: both copies go, the
        // rest stays in order.
        QList<FeedItem> items;
        // Gives 1.0 to 1.19999. The added 1.5.0 equals 1.5, so of 20001 items two go and 19999
        // stay. maximumFeedItems has to be at least 20001 for this, or the second copy would not
        // be read.
        for (int i = 0; i < 20000; ++i)
            items.append(release(QStringLiteral("1.%1").arg(i)));
        items.append(release(QStringLiteral("1.5.0")));
        const UpdateFeed feed = UpdateFeed::parse(rssFeed(items));
        QCOMPARE(feed.items.size(), 19999);
        QCOMPARE(feed.items.first().versionText, QStringLiteral("1.0"));
        // Index 5 held 1.5 before both copies were dropped, so 1.6 has moved up into its place.
        QCOMPARE(feed.items.at(5).versionText, QStringLiteral("1.6"));
        QCOMPARE(feed.items.last().versionText, QStringLiteral("1.19999"));
    }

    void holdsAFeedToItsLimits()
    {
        // Beyond the byte limit the feed is refused before it is read.
        QByteArray oversized = rssFeed({release(QStringLiteral("1.0"))});
        // The spaces alone fill the limit and the markup around them goes past it. White space
        // before the channel leaves the XML well formed, so only the size can be the ground for
        // refusal.
        oversized.insert(oversized.indexOf("<channel>"), QByteArray(UpdateFeed::maximumFeedBytes, ' '));
        QVERIFY_THROWS_EXCEPTION(UpdateFeedError, UpdateFeed::parse(oversized));

        // Items past the count are not read.
        QList<FeedItem> items;
        // The <= writes one item more than the limit. The versions start at 2.0, so the last one
        // read ends in the limit minus one.
        for (int i = 0; i <= UpdateFeed::maximumFeedItems; ++i)
            items.append(release(QStringLiteral("2.%1").arg(i)));
        const UpdateFeed feed = UpdateFeed::parse(rssFeed(items));
        QCOMPARE(feed.items.size(), UpdateFeed::maximumFeedItems);
        QCOMPARE(feed.items.last().versionText, QStringLiteral("2.%1").arg(UpdateFeed::maximumFeedItems - 1));
    }

    void refusesWhatIsNotAFeed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("json") << QByteArray("{\"items\":[]}");
        QTest::newRow("rss without channel") << QByteArray("<rss version=\"2.0\"></rss>");
        // The beginning is valid and then breaks off, so parse has to throw instead of returning
        // what it had read so far.
        QTest::newRow("truncated") << rssFeed({release(QStringLiteral("0.2.0"))}).left(150);
        // The local name is still rss; only the namespace tells it apart from a real feed.
        QTest::newRow("rss in another namespace") << QByteArray("<x:rss xmlns:x=\"urn:other\"><channel/></x:rss>");
    }
    void refusesWhatIsNotAFeed()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(UpdateFeedError, UpdateFeed::parse(bytes));
    }

    void readsAnEmptyChannel()
    {
        // A channel without items is a valid feed: it gives an empty list and does not throw.
        QVERIFY(UpdateFeed::parse(rssFeed({})).items.isEmpty());
    }

    void ignoresAttributesOutsideItsNamespace()
    {
        QByteArray xml = rssFeed({release(QStringLiteral("0.2.0"))});
        // The prefix stays the same and only the URI bound to it changes. Matching has to go by
        // URI, and the item, now without its required attributes, is left out.
        xml.replace("xmlns:tovan=\"urn:tovan:updates\"", "xmlns:tovan=\"urn:someone-else\"");
        QVERIFY(UpdateFeed::parse(xml).items.isEmpty());
    }

    void picksTheNewestAboveTheRunningVersion_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("picked"); // empty: none
        // Parts compare as numbers: 10 is above 9, so 0.10.0 beats 0.9.5. A text comparison would
        // pick 0.9.5.
        QTest::newRow("newest of several") << QStringList{"0.2.0", "0.10.0", "0.9.5"} << "0.1.0" << "0.10.0";
        // 0.1 equals the running 0.1.0, so it is not above it.
        QTest::newRow("only older") << QStringList{"0.0.9", "0.1"} << "0.1.0" << "";
        QTest::newRow("equal is not an update") << QStringList{"0.1.0"} << "0.1.0" << "";
        QTest::newRow("never a downgrade") << QStringList{"1.9.0", "2.0.1"} << "2.1" << "";
        QTest::newRow("order in feed does not matter") << QStringList{"3.0", "1.0", "2.0"} << "1.5" << "3.0";
        QTest::newRow("empty feed") << QStringList{} << "0.1.0" << "";
    }
    void picksTheNewestAboveTheRunningVersion()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, running);
        QFETCH(QString, picked);
        QList<FeedItem> items;
        for (const QString& v : offered)
            items.append(release(v));
        // newestAbove gives an empty result when nothing is newer, and the next line turns that
        // into an empty string to match the table. The running version is dereferenced unchecked,
        // so each row must hold one that parses.
        const auto best = UpdateFeed::parse(rssFeed(items)).newestAbove(*UpdateVersion::parse(running));
        QCOMPARE(best ? best->versionText : QString(), picked);
    }

    void namesTheDownloadSafely_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "https://dl.example.com/r/Tovan-0.2.0.tar.gz" << "Tovan-0.2.0.tar.gz";
        QTest::newRow("query is not part of the name") << "https://dl.example.com/Tovan.deb?sig=abc" << "Tovan.deb";
        QTest::newRow("encoded slashes keep only the last segment") << "https://dl.example.com/..%2F..%2Fbashrc" << "bashrc";
        // When the address yields no acceptable name, the fallback is Tovan- followed by the
        // version, with no extension.
        QTest::newRow("dot dot") << "https://dl.example.com/a/.." << "Tovan-0.2.0";
        QTest::newRow("hidden file") << "https://dl.example.com/.profile" << "Tovan-0.2.0";
        QTest::newRow("no name") << "https://dl.example.com/" << "Tovan-0.2.0";
        QTest::newRow("space") << "https://dl.example.com/Tovan%20setup.bin" << "Tovan-0.2.0";
        QTest::newRow("our partial suffix") << "https://dl.example.com/Tovan.part" << "Tovan-0.2.0";
    }
    void namesTheDownloadSafely()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        UpdateItem item;
        // The fallback name is built from the version, so it has to be set even though most of the
        // item stays blank.
        item.version = *UpdateVersion::parse(QStringLiteral("0.2.0"));
        item.downloadURL = QUrl(url);
        QCOMPARE(downloadFileName(item), name);
    }
};

TOVAN_TEST(UpdateFeedTest)
#include "tst_UpdateFeed.moc"
