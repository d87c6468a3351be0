#include "BackendTestSupport.h"
#include "FakeHttpServer.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"
#include "sources/model/SourceReaderModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace readerpreviewstest {
using namespace tovan;
using namespace tovan::test;

const QUuid kSource = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
const QUuid kAccount = QUuid::fromString(QStringLiteral("ABCDEF01-0000-4000-8000-00000000000A"));

SourceReaderContent deck(const QString& title = QStringLiteral("Slides.pptx"))
{
    SourceReaderContent c;
    c.sourceID = kSource;
    c.title = title;
    c.storagePath = QStringLiteral("ws/deck");
    c.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
    c.sections = {{"Slide 1", "Outline"}};
    return c;
}

struct Rig {
    QTemporaryDir root;
    FakeHttpServer server;
    FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    ManualClock clock;
    std::unique_ptr<SourceReaderModel> model;

    bool start()
    {
        if (!root.isValid() || !server.listen())
            return false;
        files::setRootOverride(root.path());
        cache.setAccount(kAccount);
        repo.content.answer = deck();
        repo.signedURL.answer = server.url(QStringLiteral("/deck.pptx?sig=1"));
        model = std::make_unique<SourceReaderModel>(kSource, repo, false, cache, clock);
        return true;
    }
    ~Rig() { files::setRootOverride(QString()); }
    QString destination() const { return QDir(cache.previewDirectory()).filePath(uuid::lower(kSource) + ".pptx"); }
    int downloads() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/deck.pptx" ? 1 : 0;
        return n;
    }
};

} // namespace readerpreviewstest

class ReaderPreviewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extensions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PPT in capitals") << "Old.PPT" << "ppt";
        QTest::newRow("pptx") << "New.pptx" << "pptx";
        QTest::newRow("no dot") << "Deck" << "pptx";
        QTest::newRow("empty") << "" << "pptx";
        QTest::newRow("only ppt") << "ppt" << "ppt";
        QTest::newRow("trailing dot") << "a.ppt." << "ppt";
    }
    void extensions()
    {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QCOMPARE(tovan::SourceReaderModel::previewExtension(title), extension);
    }

    void downloadsOnceIntoThePrivateFolder()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(200, "PK-deck-bytes", "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.model->powerPointPreviewURL(), std::optional(QUrl::fromLocalFile(rig.destination())));
        QFile file(rig.destination());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK-deck-bytes"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(QFileInfo(SourceReaderSessionCache::previewRoot()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(rig.cache.previewDirectory().endsWith("/TovanSourcePreviews/source-reader-v1+auth-rls-cache-v1/"
                                                      + uuid::lower(kAccount)));
        const RecordedRequest r = rig.server.lastRequest();
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(!r.hasHeader("Cookie"));
        QCOMPARE(rig.cache.entry(kSource).powerPointPreviewURL, rig.model->powerPointPreviewURL());

        // A later model reuses the copy; a fresh link does not cause a new download.
        auto second = std::make_unique<SourceReaderModel>(kSource, rig.repo, false, rig.cache, rig.clock);
        QVERIFY(runTask(second->load()).done);
        QCOMPARE(rig.downloads(), 1);
        QCOMPARE(second->powerPointPreviewURL(), rig.model->powerPointPreviewURL());

        // The copy vanished: downloaded again.
        QVERIFY(QFile::remove(rig.destination()));
        QVERIFY(runTask(second->load()).done);
        QCOMPARE(rig.downloads(), 2);
        QVERIFY(QFileInfo::exists(rig.destination()));
    }

    void copyAlreadyInTheFolder()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(QDir().mkpath(rig.cache.previewDirectory()));
        files::writeAtomically(rig.destination(), "old copy");
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.downloads(), 0);
        QCOMPARE(rig.cache.entry(kSource).powerPointPreviewURL, std::optional(QUrl::fromLocalFile(rig.destination())));
    }

    void failuresShowTheOutline_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::newRow("404") << 404 << false;
        QTest::newRow("stalled transfer") << 200 << true;
    }
    void failuresShowTheOutline()
    {
        using namespace readerpreviewstest;
        QFETCH(int, status);
        QFETCH(bool, stall);
        Rig rig;
        QVERIFY(rig.start());
        SourceReaderModel::setDownloadInactivityTimeout(std::chrono::milliseconds(300));
        FakeReply reply = FakeReply::text(status, "nope");
        if (stall) {
            reply = FakeReply::eventStream({{"PK", 0}});
            reply.holdOpen = true;
        }
        rig.server.route("GET", "/deck.pptx", reply);
        const auto outcome = runTask(rig.model->load());
        SourceReaderModel::setDownloadInactivityTimeout(SourceReaderModel::defaultDownloadInactivityTimeout);
        QVERIFY(outcome.done);
        QVERIFY(!rig.model->isRefreshing()); // a stall no longer blocks later loads
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QVERIFY(rig.model->loadedContent());
        QVERIFY2(rig.model->readerError()
                     && rig.model->readerError()->startsWith("Showing the outline because the slide preview could not be loaded: "),
                 qPrintable(rig.model->readerError().value_or("none")));
    }

    // A deck its store does not hold (or an empty answer) leaves no copy to draw a blank slide
    // from, and the outline notice says that the file is not there.
    void aDeckThatIsNotStoredSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("{\"statusCode\":\"404\",\"error\":\"not_found\"}");
        QTest::newRow("410") << 410 << QByteArray("gone");
        QTest::newRow("no bytes") << 200 << QByteArray();
    }
    void aDeckThatIsNotStoredSaysSo()
    {
        using namespace readerpreviewstest;
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(status, body, "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QCOMPARE(rig.model->readerError(),
                 std::optional<QString>(QString::fromUtf8("Showing the outline because the slide preview could not be loaded: "
                                                          "File unavailable. The file of this source isn’t available.")));
    }

    // An empty copy left in the folder is no deck: it is fetched again instead of shown blank.
    void anEmptyCopyIsFetchedAgain()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(QDir().mkpath(rig.cache.previewDirectory()));
        files::writeAtomically(rig.destination(), QByteArray());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(200, "PK-deck-bytes", "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.downloads(), 1);
        QFile file(rig.destination());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK-deck-bytes"));
    }

    // A server that sends more than any source file can be must not grow the reader's memory
    // without bound: the download ends with its own error and the outline is shown.
    void aDownloadAboveTheMaximumEnds_data()
    {
        QTest::addColumn<bool>("announced"); // else only the arriving bytes tell
        QTest::newRow("length announced above the maximum") << true;
        QTest::newRow("body growing past the maximum") << false;
    }
    void aDownloadAboveTheMaximumEnds()
    {
        using namespace readerpreviewstest;
        QFETCH(bool, announced);
        Rig rig;
        QVERIFY(rig.start());
        FakeReply reply;
        if (announced) {
            reply = FakeReply::eventStream({{"PK", 0}});
            reply.holdOpen = true; // the rest never comes: only the announced length can end it
            reply.header("Content-Length", QByteArray::number(SourceReaderModel::maximumDownloadBytes + 1));
        } else {
            const QByteArray mebibyte(1024 * 1024, 'x');
            reply = FakeReply::eventStream(
                QList<FakeReply::Chunk>(SourceReaderModel::maximumDownloadBytes / mebibyte.size() + 1, {mebibyte, 0}));
            reply.chunkedEncoding = true; // no length announced
        }
        rig.server.route("GET", "/deck.pptx", reply);

        const auto direct = runTask(SourceReaderModel::downloadFile(rig.server.url(QStringLiteral("/deck.pptx?sig=1"))));
        QVERIFY(direct.done);
        const auto transport = direct.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(direct.describe()));
        QCOMPARE(transport->kind(), TransportError::Kind::dataLengthExceedsMaximum);
        if (announced)
            QVERIFY(rig.server.waitForClientClose());

        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QVERIFY(rig.model->loadedContent());
        QVERIFY2(rig.model->readerError()
                     && rig.model->readerError()->startsWith("Showing the outline because the slide preview could not be loaded: "),
                 qPrintable(rig.model->readerError().value_or("none")));
    }

    void redirectsOnlyToHttps()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx",
                         FakeReply::text(302, "").header("Location", rig.server.url("/elsewhere").toEncoded()));
        rig.server.route("GET", "/elsewhere", FakeReply::text(200, "followed"));
        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        for (const auto& r : rig.server.requests())
            QVERIFY(r.path != "/elsewhere");
    }

    void accountRules()
    {
        using namespace tovan;
        using readerpreviewstest::kAccount;
        QTemporaryDir root;
        files::setRootOverride(root.path());
        SourceReaderSessionCache cache;
        QVERIFY(cache.previewDirectory().endsWith("/signed-out"));
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        cache.store(a, {});
        cache.setAccount(kAccount);
        QCOMPARE(cache.count(), 0);
        cache.store(a, {});
        SourceReaderSessionCache::Entry e;
        e.selectedPage = 3;
        cache.store(b, e);
        QCOMPARE(cache.entry(a).selectedPage, 1); // one entry does not change another
        QVERIFY(QDir().mkpath(cache.previewDirectory()));
        cache.setAccount(kAccount); // the same account keeps everything
        QCOMPARE(cache.count(), 2);
        QVERIFY(QDir(cache.previewDirectory()).exists());
        cache.purgeAccount(QUuid::createUuid()); // another account: nothing
        QCOMPARE(cache.count(), 2);
        const QUuid other = QUuid::createUuid();
        QVERIFY(QDir().mkpath(QDir(SourceReaderSessionCache::previewRoot()).filePath("source-reader-v1+auth-rls-cache-v1/" + uuid::lower(other))));
        cache.setAccount(other); // a change clears entries and the whole root
        QCOMPARE(cache.count(), 0);
        QVERIFY(!QDir(QDir(SourceReaderSessionCache::previewRoot()).filePath("source-reader-v1+auth-rls-cache-v1")).exists());
        cache.store(a, {});
        cache.purgeAccount(other);
        QCOMPARE(cache.count(), 0);
        QVERIFY(!cache.accountID());
        cache.store(a, {});
        cache.purgeAccount(other); // no account held: nothing
        QCOMPARE(cache.count(), 1);
        cache.setAccount(std::nullopt); // absent again: unchanged
        QCOMPARE(cache.count(), 1);
        files::setRootOverride(QString());
    }
};

TOVAN_TEST(ReaderPreviewsTest)
#include "tst_ReaderPreviews.moc"
