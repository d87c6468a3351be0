/*
 * Drives the model that uploads dropped files and typed links, with a scripted repository as its
 * backend and a clock that moves only on request. Tests that run the model build their own
 * Fixture, start an operation, then compare three records: the model's rows and messages, the
 * requests the repository logged, and the card kept by the activity manager. To look at an upload
 * midway, a test takes held replies before it starts the operation, waits for the requests, and
 * settles the replies one by one. Where only the end matters, it awaits the whole task.
 */
#include "FakeSourceRepository.h"
#include "FileRewriter.h"
#include "KitPrinting.h"
#include "ManualClock.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "sources/model/SourceUploadModel.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using tovan::BackgroundActivity;
using tovan::BackgroundActivityState;
using tovan::SourceFileValidationError;
using tovan::SourceKind;
using tovan::SourceUploadCandidate;
using tovan::SourceUploadModel;
using tovan::SourceUploadState;
using tovan::TovanError;
using tovan::test::FakeSourceRepository;

namespace tovan {
// QCOMPARE prints a value through a toString it finds by argument-dependent lookup, so this
// overload has to sit in the enum's namespace. Qt Test frees the text with delete[], which is why
// it comes from qstrdup and not from a pointer into a temporary.
inline char* toString(SourceUploadState state) { return qstrdup(qPrintable(sourceUploadState::rawValue(state))); }
} // namespace tovan

namespace sourceuploadtest {

const QUuid workspace = QUuid::fromString(QStringLiteral("0a0b0c0d-1111-4222-8333-444455556666"));
// These three expected texts are taken from the production description, so the tests check which
// error is chosen and not how it is worded. Texts spelled out in the tests below check the wording
// as well.
const QString emptyText = SourceFileValidationError::description(SourceFileValidationError::Kind::empty);
const QString unsupportedText = SourceFileValidationError::description(SourceFileValidationError::Kind::unsupported);
const QString tooLargeText = SourceFileValidationError::description(SourceFileValidationError::Kind::tooLarge);

using Script = std::shared_ptr<tovan::test::Scripted<tovan::SourceDirectoryItem>>;

// The model over a scripted repository, a manager on a clock that moves only when told, and a
// folder for the files the learner drops.
struct Fixture {
    // Declaration order matters here: the manager is built on the clock, and the model on the
    // repository and the manager's address. Members die in reverse, so the fixture lets go of the
    // model while the manager and the clock still exist.
    tovan::test::ManualClock clock;
    tovan::BackgroundActivityManager manager{3000ms, 8000ms, clock};
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    std::shared_ptr<SourceUploadModel> model = SourceUploadModel::make(workspace, repository, &manager);
    QTemporaryDir dir;
    // Replies in the order they were taken. Entry i belongs to the i-th upload request, which is
    // the rule heldFor() relies on.
    QList<Script> held;

    // "name:size", "name:dir", "name:fifo", "name:missing"; sizes may be "limit+1".
    QUrl file(const QString& described)
    {
        // The text is split at the first colon: "big.pdf:limit+1" gives the name "big.pdf" and the
        // kind "limit+1".
        const QString name = described.section(QLatin1Char(':'), 0, 0);
        const QString what = described.section(QLatin1Char(':'), 1);
        const QString path = dir.filePath(name);
        if (what == QLatin1String("dir")) {
            QDir(dir.path()).mkdir(name);
        } else if (what == QLatin1String("fifo")) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (what != QLatin1String("missing")) {
            // One byte over the maximum is the smallest size that must be refused, so it tests the
            // edge of the limit. Any other text is read as a number, and text that is no number
            // gives 0, an empty file.
            const qint64 size = what == QLatin1String("limit+1") ? tovan::ValidatedSourceFile::maximumSize + 1
                                                                 : what.toLongLong();
            // WriteOnly truncates, so calling file() again with the same name replaces the
            // content. aFileThatGrewWhileWaitingIsNotSent() uses this to change a file that has
            // already been checked.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Small files get real bytes, so a test can compare what was sent: size 3 gives "xxx".
            // Larger ones only have their length set, which avoids building and writing a buffer
            // just over the upload limit.
            if (size <= 64)
                f.write(QByteArray(size, 'x'));
            else
                f.resize(size);
        }
        // A "missing" file gets its URL too, though nothing was created on disk; that is how a
        // vanished file is dropped.
        return QUrl::fromLocalFile(path);
    }
    QList<QUrl> files(const QStringList& described)
    {
        QList<QUrl> urls;
        for (const QString& s : described)
            urls.append(file(s));
        return urls;
    }
    // Creates the files first, then starts addFiles() without waiting for it, so the caller can
    // look at the model while uploads are still running. Use awaitTask() instead where only the
    // finished state matters.
    void drop(const QStringList& described) { tovan::async::detach(model->addFiles(files(described))); }
    void holdUploads(int n)
    {
        // Call this before the drop, because a request picks up its reply when it starts. Requests
        // beyond the held ones get the repository's ready answer: neverMoreThanThreeFilesAtOnce()
        // holds five replies for six files and still runs to the end.
        for (int i = 0; i < n; ++i)
            held.append(repository->uploads.hold());
    }
    // Files are read off the main thread, so their requests start in any order: the reply held for
    // one file is the one its request took.
    Script heldFor(const QString& fileName) const
    {
        for (int i = 0; i < repository->uploadCalls.size(); ++i)
            if (repository->uploadCalls.at(i).fileName == fileName)
                return held.at(i);
        // Null as long as the file has no recorded request. Callers use the result without a
        // check, so they first wait until uploadCalls has the expected size.
        return nullptr;
    }
    QList<SourceUploadState> states() const
    {
        QList<SourceUploadState> out;
        for (const SourceUploadCandidate& c : model->candidates())
            out.append(c.state);
        return out;
    }
    std::optional<BackgroundActivity> card() const
    {
        // Only visible activities are searched, so one that waits to be presented counts as no
        // card. Tests that want nothing kept at all compare storedCount() instead. The first match
        // is returned, so two batches in one test could not be told apart here.
        const QList<BackgroundActivity> shown = manager.visibleActivities();
        for (const BackgroundActivity& a : shown)
            if (a.id.startsWith(QLatin1String("source-import.")))
                return a;
        return std::nullopt;
    }
    // Leaves no request waiting when the test ends.
    ~Fixture()
    {
        // QCOMPARE and QVERIFY leave the test function when they fail, so this cleanup has to be
        // in the destructor to run then too. Replies that were already settled are skipped.
        for (const Script& s : held)
            if (s->held)
                s->fail(TovanError(QStringLiteral("ended")));
        // Lets the work woken by those failures run now, while the members it uses are still
        // alive; they are destroyed only after this body.
        QCoreApplication::processEvents();
    }
};

} // namespace sourceuploadtest

// Qt Test runs the private slots as tests. A slot named with the ending _data fills a table, and
// its partner then runs once per row with a Fixture of its own, so nothing carries over between
// rows. The QTRY_ macros spin the event loop until a condition holds or time runs out; a plain
// QCOMPARE marks what must already be true at that point.
class SourceUploadModelTest : public QObject {
    Q_OBJECT

private slots:
    void validationMessage_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<int>("uploads");
        using namespace sourceuploadtest;
        // The table fixes which of several failures is shown. Normally the first one in drop order
        // speaks, but an unsupported file wins wherever it stands, and valid files in the same
        // drop are uploaded regardless.
        QTest::newRow("all valid") << QStringList{"a.pdf:5", "b.md:3"} << QString() << 2;
        QTest::newRow("valid and empty") << QStringList{"a.pdf:5", "e.pdf:0"} << emptyText << 1;
        QTest::newRow("valid and too large") << QStringList{"a.pdf:5", "big.pdf:limit+1"} << tooLargeText << 1;
        QTest::newRow("first failure speaks") << QStringList{"big.pdf:limit+1", "e.pdf:0"} << tooLargeText << 0;
        // The oversized file comes first and would speak by order alone; the unsupported one comes
        // last and still wins. The valid a.pdf between them is the one upload.
        QTest::newRow("unsupported wins over too large")
            << QStringList{"big.pdf:limit+1", "a.pdf:5", "slides.key:5"} << unsupportedText << 1;
        // The folder's name ends in .pdf, so the extension alone cannot decide: the check must
        // look at what is on disk.
        QTest::newRow("a folder is unsupported") << QStringList{"e.pdf:0", "chapter.pdf:dir"} << unsupportedText << 0;
        // A file that is gone says so; its type was never the matter.
        QTest::newRow("a vanished file says it is gone")
            << QStringList{"gone.pdf:missing", "e.pdf:0"}
            << QString::fromUtf8("The file “gone.pdf” couldn’t be opened because there is no such file.") << 0;
        QTest::newRow("a vanished file after a valid one") << QStringList{"a.pdf:5", "gone.pdf:missing"}
                                                           << QString::fromUtf8("The file “gone.pdf” couldn’t be opened because there is no such file.") << 1;
        QTest::newRow("a named pipe says what it is, not which files are accepted")
            << QStringList{"a.pdf:5", "pipe.md:fifo"}
            << QString::fromUtf8("“pipe.md” is a named pipe, not a file, so it can’t be uploaded.") << 1;
        QTest::newRow("unsupported still wins over a vanished file")
            << QStringList{"gone.pdf:missing", "slides.key:5"} << unsupportedText << 0;
    }
    void validationMessage()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QFETCH(int, uploads);
        sourceuploadtest::Fixture f;
        // No event loop runs between the drop and the next two checks, so addFiles() must have
        // validated the files and added the rows before it first suspends. The requests start
        // later and are waited for.
        f.drop(files);
        // The table writes "no message" as an empty string, while the model reports it as nullopt.
        QCOMPARE(f.model->validationMessage(), message.isEmpty() ? std::nullopt : std::optional(message));
        // Only valid files become rows, and only they are sent.
        QCOMPARE(f.model->candidates().size(), uploads);
        QTRY_COMPARE(f.repository->uploadCalls.size(), uploads);
        QTRY_VERIFY(!f.model->isUploading());
        // A drop with nothing valid in it must not start an activity, not even a hidden one.
        if (uploads == 0)
            QCOMPARE(f.manager.storedCount(), 0);
    }

    void aNewDropClearsTheOldMessage()
    {
        sourceuploadtest::Fixture f;
        tovan::test::awaitTask(f.model->addFiles(f.files({"e.pdf:0"})));
        QCOMPARE(f.model->validationMessage(), std::optional(sourceuploadtest::emptyText));
        // Even a drop with no files resets the message, and it adds neither a row nor an activity.
        tovan::test::awaitTask(f.model->addFiles({}));
        QCOMPARE(f.model->validationMessage(), std::nullopt);
        QVERIFY(f.model->candidates().isEmpty());
        QCOMPARE(f.manager.storedCount(), 0);
    }

    void aRemoteURLIsNoFile()
    {
        sourceuploadtest::Fixture f;
        // The name in the message is the last part of the URL's path. The refusal is a message
        // only: no request is made for it.
        tovan::test::awaitTask(f.model->addFiles({QUrl(QStringLiteral("https://example.com/a.pdf"))}));
        QCOMPARE(f.model->validationMessage(),
                 std::optional(QString::fromUtf8("The file “a.pdf” couldn’t be opened because it isn’t on this computer.")));
        QVERIFY(f.repository->uploadCalls.isEmpty());
    }

    void whatIsSent()
    {
        sourceuploadtest::Fixture f;
        // The capital extension is deliberate: the type and kind below must be found whatever its
        // case, while the name is sent exactly as written.
        tovan::test::awaitTask(f.model->addFiles(f.files({"Notes.MD:3"})));
        QCOMPARE(f.repository->uploadCalls.size(), 1);
        const tovan::test::UploadCall call = f.repository->uploadCalls.first();
        QCOMPARE(call.bytes, QByteArray("xxx"));
        QCOMPARE(call.fileName, QStringLiteral("Notes.MD"));
        QCOMPARE(call.mimeType, QStringLiteral("text/markdown"));
        QCOMPARE(call.workspaceID, sourceuploadtest::workspace);
        const SourceUploadCandidate c = f.model->candidates().first();
        // The request carries the row's own id as its operation id. retryUsesTheSameOperation()
        // depends on this, since a second try must go out under the same id.
        QCOMPARE(call.operationID, c.id);
        QCOMPARE(c.state, SourceUploadState::uploaded);
        // Here the source id equals the row's id. removal() covers an answer that brings an id of
        // its own, which then takes this place.
        QCOMPARE(c.sourceID, std::optional(c.id));
        QCOMPARE(c.kind, SourceKind::markdown);
        // file() is called again only to get the URL. It rewrites the same three bytes, which does
        // no harm once the upload is over.
        QCOMPARE(c.localURL, std::optional(f.file(QStringLiteral("Notes.MD:3"))));
        QCOMPARE(f.model->processingInputs(), (QList<tovan::SourceProcessingInput>{{c.id, QStringLiteral("Notes.MD")}}));
    }

    // A file rewritten in place while it is read is never sent half one version, half the other,
    // and never reported uploaded so: the row fails saying the file changed while it was read
    // (or, were the writer held up long enough for one still read, one version is sent whole).
    void aFileRewrittenWhileItIsReadIsNeverSentMixed()
    {
        sourceuploadtest::Fixture f;
        const QString path = f.dir.filePath(QStringLiteral("draft.pdf"));
        // Both versions are 4 MiB (4 << 20 = 4194304 bytes), so a mix of the two would still have
        // the right length. Only the letters can show it.
        const QByteArray first(4 << 20, 'a');
        const QByteArray second(4 << 20, 'b');
        {
            // The block closes the file, so the first version is completely written before the
            // rewriter starts.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(first);
        }
        {
            // The writer lives only in this block, around the awaited upload, so it is gone before
            // the results are examined.
            tovan::test::FileRewriter writer({QFile::encodeName(path)}, first, second);
            tovan::test::awaitTask(f.model->addFiles({QUrl::fromLocalFile(path)}));
        }
        // Passes with no request at all, which is the usual result of a row that failed. If a mix
        // was sent, the message tells how many of its bytes came from the first version.
        for (const tovan::test::UploadCall& call : std::as_const(f.repository->uploadCalls))
            QVERIFY2(call.bytes == first || call.bytes == second,
                     qPrintable(QStringLiteral("sent %1 bytes, %2 of them 'a'").arg(call.bytes.size()).arg(call.bytes.count('a'))));
        QCOMPARE(f.model->candidates().size(), 1);
        const SourceUploadCandidate row = f.model->candidates().first();
        // Timing decides which branch runs, and both are valid ends. What must not happen is an
        // error on the row together with a request in the log, or a success without exactly one
        // request.
        if (row.state == SourceUploadState::error) {
            QVERIFY(f.repository->uploadCalls.isEmpty());
            QCOMPARE(row.error, std::optional(QStringLiteral(
                                    "The file “draft.pdf” changed while it was read. Upload it again once it has been saved.")));
        } else {
            QCOMPARE(row.state, SourceUploadState::uploaded);
            QCOMPARE(f.repository->uploadCalls.size(), 1);
        }
    }

    // The bytes of a Latin-1 name are no UTF-8: the file is still found, read and sent under the
    // name it has.
    void aFileNamedInLatin1IsSentUnderItsName()
    {
        sourceuploadtest::Fixture f;
        // A lone byte E9 is é in Latin-1 but breaks UTF-8. The path is kept as raw bytes and
        // opened with ::open, because a trip through QString could encode é as two bytes and name
        // another file. The space also ends the hex escape, which would otherwise take in any hex
        // digits that followed.
        const QByteArray path = QFile::encodeName(f.dir.path()) + "/caf\xE9 menu.txt";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "soup", 4), ssize_t(4));
        ::close(fd);
        // Encodes everything but the slashes, so the odd byte travels in the URL as %E9 and the
        // space as %20. QUrl::fromLocalFile takes a QString and could not carry the raw byte.
        const QUrl url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
        tovan::test::awaitTask(f.model->addFiles({url}));
        QCOMPARE(f.model->validationMessage(), std::optional<QString>());
        QCOMPARE(f.repository->uploadCalls.size(), 1);
        QCOMPARE(f.repository->uploadCalls.first().fileName, QStringLiteral("café menu.txt"));
        QCOMPARE(f.repository->uploadCalls.first().bytes, QByteArray("soup"));
        QCOMPARE(f.model->candidates().first().state, SourceUploadState::uploaded);
        ::unlink(path.constData()); // QTemporaryDir cannot name it
    }

    // Memory running out is said in words, on the row and on the card.
    void aFailedAllocationReadsAsASentence()
    {
        sourceuploadtest::Fixture f;
        // bad_alloc is not a TovanError, so this takes the path for foreign exceptions, whose
        // what() text is not meant for the learner.
        f.repository->uploads.failWith(std::bad_alloc());
        tovan::test::awaitTask(f.model->addFiles(f.files({"a.pdf:5"})));
        const SourceUploadCandidate c = f.model->candidates().first();
        QCOMPARE(c.state, SourceUploadState::error);
        QCOMPARE(c.error, std::optional(tovan::outOfMemoryText()));
        QVERIFY(f.card());
        // The row shows the bare text; the card puts the file's title in front, because it speaks
        // for a whole batch.
        QCOMPARE(f.card()->message, QStringLiteral("a.pdf: ") + tovan::outOfMemoryText());
    }

    // A FIFO put where a checked file was, while it waited for an upload slot, is refused at once and
    // frees its slot: a plain open would wait for a writer for good.
    void aFIFOSwappedInIsRefusedWithoutWaiting()
    {
        sourceuploadtest::Fixture f;
        // Three held replies fill the three upload slots, so d.pdf has passed validation but has
        // not been read for sending yet.
        f.holdUploads(3);
        f.drop({"a.pdf:5", "b.pdf:5", "c.pdf:5", "d.pdf:5"});
        QTRY_COMPARE(f.repository->uploadCalls.size(), 3);
        const QByteArray d = QFile::encodeName(f.dir.filePath(QStringLiteral("d.pdf")));
        // The drop saw a regular file here. The swap happens after that check, so only a second
        // look at reading time can notice the FIFO.
        QVERIFY(QFile::remove(QFile::decodeName(d)));
        QCOMPARE(::mkfifo(d.constData(), 0600), 0);
        // Frees one slot, which d.pdf takes next; its read must then fail instead of blocking.
        f.heldFor(QStringLiteral("a.pdf"))->succeed(tovan::SourceDirectoryItem{});
        QTRY_COMPARE(f.model->candidates().at(3).state, SourceUploadState::error);
        QCOMPARE(f.model->candidates().at(3).error,
                 std::optional(QString::fromUtf8("“d.pdf” is a named pipe, not a file, so it can’t be uploaded.")));
        // Still the first three requests: the FIFO was refused before anything was sent. Two
        // uploads stay in flight, b.pdf and c.pdf, which shows that d.pdf gave its slot back.
        QCOMPARE(f.repository->uploadCalls.size(), 3);
        QTRY_COMPARE(f.model->uploadsInFlight(), 2);
    }

    void theBackendTitleReplacesTheFileName()
    {
        sourceuploadtest::Fixture f;
        tovan::SourceDirectoryItem named;
        named.title = QStringLiteral("Cell Biology Primer");
        f.repository->uploads.answer = named;
        tovan::test::awaitTask(f.model->addFiles(f.files({"primer.pdf:5"})));
        QCOMPARE(f.model->candidates().first().title, QStringLiteral("Cell Biology Primer"));
    }

    void batchCard_data()
    {
        QTest::addColumn<QStringList>("outcomes"); // per file, in file order: ok or fail
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<BackgroundActivityState>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one uploaded") << QStringList{"ok"} << "Uploading source…" << BackgroundActivityState::success
                                      << "Source uploaded" << "It’s ready to parse.";
        QTest::newRow("all uploaded") << QStringList{"ok", "ok"} << "Uploading 2 sources…"
                                      << BackgroundActivityState::success << "Sources uploaded" << "They’re ready to parse.";
        QTest::newRow("one failed") << QStringList{"fail"} << "Uploading source…" << BackgroundActivityState::failure
                                    << "Source upload failed" << "f1.pdf: Server said no";
        // The message names the first failed file in file order and counts the rest: three
        // failures give f1.pdf and "2 more failed". With a single failure the count is left out,
        // as in the next row.
        QTest::newRow("all failed") << QStringList{"fail", "fail", "fail"} << "Uploading 3 sources…"
                                    << BackgroundActivityState::failure << "Source uploads failed"
                                    << "f1.pdf: Server said no · 2 more failed.";
        QTest::newRow("some failed") << QStringList{"ok", "fail", "ok"} << "Uploading 3 sources…"
                                     << BackgroundActivityState::partialSuccess << "2 of 3 sources uploaded"
                                     << "f2.pdf: Server said no";
    }
    void batchCard()
    {
        QFETCH(QStringList, outcomes);
        QFETCH(QString, firstTitle);
        QFETCH(BackgroundActivityState, state);
        QFETCH(QString, title);
        QFETCH(QString, message);
        sourceuploadtest::Fixture f;
        const int n = int(outcomes.size());
        // One held reply per file. The rows have at most three files because only three upload at
        // once; with four, the wait below for n requests would time out, as no reply is settled
        // before it.
        f.holdUploads(n);
        QStringList names;
        for (int i = 1; i <= n; ++i)
            names.append(QStringLiteral("f%1.pdf:5").arg(i));
        f.drop(names);
        QTRY_COMPARE(f.repository->uploadCalls.size(), n);
        QVERIFY(!f.card()); // not before 0.7 s
        // A running batch shows its card only after 700 ms. The clock is manual, so the check
        // before this line and the one after it do not depend on how fast the machine is.
        f.clock.advance(700ms);
        QVERIFY(f.card());
        QCOMPARE(f.card()->title, firstTitle);
        QCOMPARE(f.card()->message, QStringLiteral("0 of %1 uploaded.").arg(n));
        for (int i = 0; i < n; ++i) {
            // Strips the ":5" from the description to get the file name, then finds the reply by
            // name, since the requests may have started in another order than the files.
            const sourceuploadtest::Script reply = f.heldFor(names.at(i).section(QLatin1Char(':'), 0, 0));
            if (outcomes.at(i) == QLatin1String("ok"))
                reply->succeed({});
            else
                reply->fail(TovanError(QStringLiteral("Server said no")));
        }
        QTRY_VERIFY(!f.model->isUploading());
        QTRY_COMPARE(f.card()->state, state);
        QCOMPARE(f.card()->title, title);
        QCOMPARE(f.card()->message, message);
        // Progress counts finished files, failed ones included, so it ends at n of n even when
        // every upload failed.
        QCOMPARE(f.card()->progress, std::optional(tovan::BackgroundActivityProgress(n, n)));
        for (int i = 0; i < n; ++i) {
            const SourceUploadCandidate& c = f.model->candidates().at(i);
            const bool ok = outcomes.at(i) == QLatin1String("ok");
            QCOMPARE(c.state, ok ? SourceUploadState::uploaded : SourceUploadState::error);
            // A failed row has a source id too, its own id. removal() shows it being used to
            // delete such a row.
            QCOMPARE(c.sourceID, std::optional(c.id));
            QCOMPARE(c.error, ok ? std::nullopt : std::optional(QStringLiteral("Server said no")));
        }
    }

    void failureSummaryTexts()
    {
        // failureSummary() is static and needs no fixture. These are its two fallbacks: no failed
        // row at all, and a failed row without an error text.
        QCOMPARE(SourceUploadModel::failureSummary({}), QStringLiteral("A source could not be uploaded."));
        SourceUploadCandidate c;
        c.title = QStringLiteral("a.pdf");
        QCOMPARE(SourceUploadModel::failureSummary({c}), QStringLiteral("a.pdf: Could not be uploaded."));
    }

    void aQuickSuccessShowsNoCard()
    {
        sourceuploadtest::Fixture f;
        tovan::test::awaitTask(f.model->addFiles(f.files({"a.pdf:5", "b.pdf:5"})));
        QCOMPARE(f.states(), (QList{SourceUploadState::uploaded, SourceUploadState::uploaded}));
        QCOMPARE(f.manager.storedCount(), 0);
        // Goes past the 700 ms delay to prove that no presentation was left pending when the batch
        // ended early.
        f.clock.advance(1s);
        QVERIFY(!f.card());
    }

    void aQuickFailureShowsItsCardAtOnce()
    {
        sourceuploadtest::Fixture f;
        f.repository->uploads.failWith(TovanError(QStringLiteral("Server said no")));
        // The clock is never advanced here: a failure is presented without the delay that a
        // running or successful batch has.
        tovan::test::awaitTask(f.model->addFiles(f.files({"a.pdf:5"})));
        QVERIFY(f.card());
        QCOMPARE(f.card()->state, BackgroundActivityState::failure);
        QVERIFY(f.card()->isPresented);
    }

    void resultsLandInCompletionOrder()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(3);
        f.drop({"a.pdf:5", "b.pdf:5", "c.pdf:5"});
        QTRY_COMPARE(f.repository->uploadCalls.size(), 3);
        f.clock.advance(700ms);
        // The last file finishes first. The rows keep their list order, and only the state of the
        // third one changes.
        f.heldFor(QStringLiteral("c.pdf"))->succeed({});
        QTRY_COMPARE(f.states(), (QList{SourceUploadState::uploading, SourceUploadState::uploading, SourceUploadState::uploaded}));
        QCOMPARE(f.card()->message, QStringLiteral("1 of 3 uploaded."));
        QCOMPARE(f.card()->progress, std::optional(tovan::BackgroundActivityProgress(1, 3)));
        f.heldFor(QStringLiteral("a.pdf"))->fail(TovanError(QStringLiteral("No")));
        QTRY_COMPARE(f.states(), (QList{SourceUploadState::error, SourceUploadState::uploading, SourceUploadState::uploaded}));
        // One success and one failure make 2: the running count takes in every finished file. The
        // title stays the same until the whole batch has ended.
        QCOMPARE(f.card()->message, QStringLiteral("2 of 3 uploaded."));
        QCOMPARE(f.card()->title, QStringLiteral("Uploading 3 sources…"));
        // Only finished uploads are handed over, in list order.
        const QUuid third = f.model->candidates().at(2).id;
        QCOMPARE(f.model->processingInputs(), (QList<tovan::SourceProcessingInput>{{third, QStringLiteral("c.pdf")}}));
        // b.pdf is still uploading here. Its reply is left open on purpose and is settled by the
        // fixture's destructor.
        QVERIFY(f.model->isUploading());
    }

    void neverMoreThanThreeFilesAtOnce()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(5);
        f.drop({"a.pdf:5", "b.pdf:5", "c.pdf:5", "d.pdf:5", "e.pdf:5"});
        QTRY_COMPARE(f.repository->uploadCalls.size(), 3);
        QCOMPARE(f.model->candidates().size(), 5); // every row shows at once
        QCOMPARE(f.model->uploadsInFlight(), 3);
        // A second drop waits behind the first.
        f.drop({"f.pdf:5"});
        // Gives the second drop a chance to start its upload too early; without this the count
        // below would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(f.repository->uploadCalls.size(), 3);
        f.held.at(1)->succeed({});
        // One freed slot lets in exactly one file. It is d.pdf, because waiting files go in drop
        // order, with f.pdf from the second drop at the end.
        QTRY_COMPARE(f.repository->uploadCalls.size(), 4);
        QCOMPARE(f.repository->uploadCalls.at(3).fileName, QStringLiteral("d.pdf"));
        // Reply 1 is already settled and is skipped. Reply 4 may be settled before e.pdf has asked
        // for it; the request then finds its answer ready.
        for (int i = 0; i < 5; ++i)
            if (f.held.at(i)->held)
                f.held.at(i)->succeed({});
        QTRY_VERIFY(!f.model->isUploading());
        QCOMPARE(f.repository->uploadCalls.size(), 6);
        QStringList sent;
        for (const tovan::test::UploadCall& call : f.repository->uploadCalls)
            sent.append(call.fileName);
        // Files are read off the main thread, so the order of the requests can vary. Sorting
        // leaves only the question of whether each file was sent exactly once.
        sent.sort();
        QCOMPARE(sent, (QStringList{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}));
        QCOMPARE(f.repository->mostOpenCreations, 3);
        QCOMPARE(f.model->uploadsInFlight(), 0);
    }

    // A file waiting its turn may change meanwhile: what is read then is what counts.
    void aFileThatGrewWhileWaitingIsNotSent()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(3);
        f.drop({"a.pdf:5", "b.pdf:5", "c.pdf:5", "d.pdf:5"});
        QTRY_COMPARE(f.repository->uploadCalls.size(), 3);
        // d.pdf passed validation at 5 bytes and now grows past the limit while it waits. The
        // refusal therefore lands on its row and not in the model's validation message.
        f.file(QStringLiteral("d.pdf:limit+1"));
        f.held.at(0)->succeed({});
        QTRY_COMPARE(f.model->candidates().at(3).state, SourceUploadState::error);
        QCOMPARE(f.model->candidates().at(3).error, std::optional(sourceuploadtest::tooLargeText));
        QCOMPARE(f.repository->uploadCalls.size(), 3);
    }

    void link_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sent");
        const QString scheme = SourceUploadModel::unsupportedSchemeText();
        const QString host = SourceUploadModel::missingHostText();
        const QString web = QStringLiteral("Website");
        const QString video = QStringLiteral("YouTube video");
        // Surrounding blanks and the line break are cut off, but nothing is added: the address is
        // sent without a scheme, as it was typed.
        QTest::newRow("bare address with spaces") << "  example.com/cells \n" << "" << SourceKind::website << web << "example.com/cells";
        QTest::newRow("main host with www") << "https://www.YouTube.com/watch?v=1" << "" << SourceKind::youtube << video
                                            << "https://www.YouTube.com/watch?v=1";
        QTest::newRow("capital host, no scheme") << "WWW.YOUTUBE.COM/watch?v=1" << "" << SourceKind::youtube << video
                                                 << "WWW.YOUTUBE.COM/watch?v=1";
        QTest::newRow("short link") << "youtu.be/abc" << "" << SourceKind::youtube << video << "youtu.be/abc";
        QTest::newRow("mobile host") << "m.youtube.com/watch?v=1" << "" << SourceKind::youtube << video << "m.youtube.com/watch?v=1";
        QTest::newRow("music host") << "http://music.youtube.com/x" << "" << SourceKind::youtube << video << "http://music.youtube.com/x";
        // This row and the next guard against matching by substring or by prefix: the host must
        // really be a YouTube host, not merely contain the name.
        QTest::newRow("name merely contains it") << "notyoutube.com/watch" << "" << SourceKind::website << web << "notyoutube.com/watch";
        QTest::newRow("host under another") << "youtube.com.example.org/x" << "" << SourceKind::website << web << "youtube.com.example.org/x";
        // The host alone does not decide the kind: with the scheme in capitals, the same host
        // counts as a website. The address is still accepted and sent as typed.
        QTest::newRow("capital scheme is a website") << "HTTPS://youtube.com/watch" << "" << SourceKind::website << web
                                                     << "HTTPS://youtube.com/watch";
        // A generic URL parser can take "localhost" or "example.com" before the colon for a
        // scheme. Here the colon starts a port, so both rows must be accepted and not refused as
        // an unsupported scheme.
        QTest::newRow("host and port") << "localhost:3000/page" << "" << SourceKind::website << web << "localhost:3000/page";
        QTest::newRow("dotted host and port") << "example.com:8080" << "" << SourceKind::website << web << "example.com:8080";
        // For refused rows the kind, title and sent columns are only fillers; link() returns
        // before it reads them.
        QTest::newRow("file") << "file:///etc/passwd" << scheme << SourceKind::website << "" << "";
        QTest::newRow("file, capitals") << "FILE:/etc/passwd" << scheme << SourceKind::website << "" << "";
        QTest::newRow("script") << "javascript:alert(1)" << scheme << SourceKind::website << "" << "";
        QTest::newRow("ftp") << "ftp://example.com/a" << scheme << SourceKind::website << "" << "";
        QTest::newRow("mail") << "mailto:ada@example.com" << scheme << SourceKind::website << "" << "";
        // The scheme is fine but no host follows, so the other refusal text applies. In the next
        // row the third slash already starts the path, which leaves the host empty as well.
        QTest::newRow("scheme only") << "https://" << host << SourceKind::website << "" << "";
        QTest::newRow("no host") << "http:///cells" << host << SourceKind::website << "" << "";
    }
    void link()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(SourceKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, sent);
        sourceuploadtest::Fixture f;
        f.repository->links.answer.title = QStringLiteral("From the backend");
        // Taken before addURL() starts, so the request stays open and the row can be seen while it
        // is uploading.
        auto held = f.repository->links.hold();
        f.model->setUrlText(typed);
        // The checks that follow do not wait, so addURL() must refuse the text, or add the row and
        // make its request, before it first suspends.
        tovan::async::detach(f.model->addURL());
        if (!refusal.isEmpty()) {
            QCOMPARE(f.model->linkMessage(), std::optional(refusal));
            QVERIFY(f.model->candidates().isEmpty());
            QVERIFY(f.repository->linkCalls.isEmpty());
            // A refused address stays in the field exactly as typed, so it can be corrected. An
            // accepted one empties the field.
            QCOMPARE(f.model->urlText(), typed);
            QCOMPARE(f.manager.storedCount(), 0);
            // Typing again clears the refusal.
            f.model->setUrlText(QStringLiteral("example.com"));
            QCOMPARE(f.model->linkMessage(), std::nullopt);
            return;
        }
        QCOMPARE(f.model->linkMessage(), std::nullopt);
        QCOMPARE(f.model->urlText(), QString());
        QCOMPARE(f.model->candidates().size(), 1);
        const SourceUploadCandidate c = f.model->candidates().first();
        QCOMPARE(c.kind, kind);
        QCOMPARE(c.title, title);
        QCOMPARE(c.sourceURL, std::optional(sent));
        QCOMPARE(c.localURL, std::nullopt);
        QCOMPARE(c.state, SourceUploadState::uploading);
        QCOMPARE(f.repository->linkCalls.size(), 1);
        QCOMPARE(f.repository->linkCalls.first().link, sent);
        QCOMPARE(f.repository->linkCalls.first().operationID, c.id);
        f.clock.advance(700ms);
        QCOMPARE(f.card()->title, kind == SourceKind::youtube ? QStringLiteral("Adding YouTube source…")
                                                              : QStringLiteral("Adding website source…"));
        QCOMPARE(f.card()->message, QStringLiteral("Uploading to your workspace."));
        held->succeed({});
        QTRY_COMPARE(f.model->candidates().first().state, SourceUploadState::uploaded);
        QCOMPARE(f.card()->title, QStringLiteral("Source uploaded"));
        QCOMPARE(f.card()->message, QStringLiteral("It’s ready to parse."));
    }

    void aFailedLinkKeepsItsRowAndCard()
    {
        sourceuploadtest::Fixture f;
        f.repository->links.failWith(TovanError(QStringLiteral("That page could not be read.")));
        f.model->setUrlText(QStringLiteral("example.com"));
        tovan::test::awaitTask(f.model->addURL());
        const SourceUploadCandidate c = f.model->candidates().first();
        QCOMPARE(c.state, SourceUploadState::error);
        QCOMPARE(c.error, std::optional(QStringLiteral("That page could not be read.")));
        QCOMPARE(c.sourceID, std::optional(c.id));
        QCOMPARE(f.card()->state, BackgroundActivityState::failure);
        QCOMPARE(f.card()->title, QStringLiteral("Source upload failed"));
        // A link's card shows the error alone. File cards put the title in front, as in "f1.pdf:
        // Server said no".
        QCOMPARE(f.card()->message, QStringLiteral("That page could not be read."));
    }

    void noLinkWhileAFileUploads()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(1);
        f.drop({"a.pdf:5"});
        f.model->setUrlText(QStringLiteral("example.com"));
        // Returns although the file's reply is still held, so addURL() gives up at once instead of
        // queuing behind the upload. The typed address is kept for a later try.
        tovan::test::awaitTask(f.model->addURL());
        QVERIFY(f.repository->linkCalls.isEmpty());
        QCOMPARE(f.model->urlText(), QStringLiteral("example.com"));
        QCOMPARE(f.model->candidates().size(), 1);
        // Blank text does nothing either.
        f.held.first()->succeed({});
        QTRY_VERIFY(!f.model->isUploading());
        f.model->setUrlText(QStringLiteral(" \n "));
        tovan::test::awaitTask(f.model->addURL());
        QVERIFY(f.repository->linkCalls.isEmpty());
    }

    void retryUsesTheSameOperation()
    {
        sourceuploadtest::Fixture f;
        // The reply is settled before any request exists and serves only the first one; the retry
        // gets the ready answer. failWith() differs in that it keeps failing requests until
        // answerError is cleared.
        f.repository->links.hold()->fail(TovanError(QStringLiteral("Busy")));
        f.model->setUrlText(QStringLiteral("example.com/a"));
        tovan::test::awaitTask(f.model->addURL());
        const SourceUploadCandidate failed = f.model->candidates().first();
        QCOMPARE(failed.state, SourceUploadState::error);
        // The failed first try has left its card, so the retry is compared with this count and not
        // with zero.
        const int cards = f.manager.storedCount();
        tovan::test::awaitTask(f.model->retry(failed));
        QCOMPARE(f.repository->linkCalls.size(), 2);
        QCOMPARE(f.repository->linkCalls.at(1).operationID, failed.id);
        QCOMPARE(f.repository->linkCalls.at(1).link, QStringLiteral("example.com/a"));
        const SourceUploadCandidate done = f.model->candidates().first();
        QCOMPARE(done.state, SourceUploadState::uploaded);
        QCOMPARE(done.error, std::nullopt);
        QCOMPARE(f.manager.storedCount(), cards); // a retry makes no card
        // An uploaded row is not sent again.
        tovan::test::awaitTask(f.model->retry(done));
        QCOMPARE(f.repository->linkCalls.size(), 2);
    }

    void retryOfAFileValidatesItAgain()
    {
        sourceuploadtest::Fixture f;
        f.repository->uploads.failWith(TovanError(QStringLiteral("Busy")));
        tovan::test::awaitTask(f.model->addFiles(f.files({"a.pdf:5", "b.pdf:5"})));
        QCOMPARE(f.states(), (QList{SourceUploadState::error, SourceUploadState::error}));
        // Ends the lasting failure set by failWith(), so the retry below can succeed.
        f.repository->uploads.answerError = nullptr;
        const SourceUploadCandidate first = f.model->candidates().at(0);
        tovan::test::awaitTask(f.model->retry(first));
        QCOMPARE(f.repository->uploadCalls.last().operationID, first.id);
        QCOMPARE(f.model->candidates().at(0).state, SourceUploadState::uploaded);
        // A file gone from disk fails with the file system's text and is not sent.
        const SourceUploadCandidate second = f.model->candidates().at(1);
        QCOMPARE(second.state, SourceUploadState::error);
        QVERIFY(QFile::remove(f.dir.filePath(QStringLiteral("b.pdf"))));
        // Three by now: two failed uploads and one successful retry. The retry of the deleted file
        // must not add a fourth.
        const qsizetype calls = f.repository->uploadCalls.size();
        tovan::test::awaitTask(f.model->retry(second));
        QCOMPARE(f.repository->uploadCalls.size(), calls);
        QCOMPARE(f.model->candidates().at(1).state, SourceUploadState::error);
        QCOMPARE(f.model->candidates().at(1).error,
                 std::optional(QStringLiteral("The file “b.pdf” couldn’t be opened because there is no such file.")));
    }

    void removal_data()
    {
        QTest::addColumn<bool>("failedRow");
        QTest::addColumn<bool>("deletionFails");
        QTest::newRow("uploaded row") << false << false;
        QTest::newRow("failed row") << true << false;
        QTest::newRow("deletion refused") << false << true;
    }
    void removal()
    {
        QFETCH(bool, failedRow);
        QFETCH(bool, deletionFails);
        sourceuploadtest::Fixture f;
        tovan::SourceDirectoryItem created;
        // Differs from the row's own id, so the deletion request shows which of the two was used.
        created.id = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
        if (failedRow)
            f.repository->uploads.failWith(TovanError(QStringLiteral("Busy")));
        else
            f.repository->uploads.answer = created;
        tovan::test::awaitTask(f.model->addFiles(f.files({"a.pdf:5"})));
        const SourceUploadCandidate row = f.model->candidates().first();
        // Holding the deletion keeps the moment open in which the row must still be listed.
        auto deletion = f.repository->deletions.hold();
        tovan::async::detach(f.model->remove(row));
        // One call with one id: the id the backend gave for an uploaded row, the row's own id for
        // a failed one.
        QCOMPARE(f.repository->deletionCalls, (QList<QList<QUuid>>{{failedRow ? row.id : created.id}}));
        QCOMPARE(f.model->candidates().size(), 1); // gone only once the backend agreed
        if (deletionFails)
            deletion->fail(TovanError(QStringLiteral("Could not delete")));
        else
            deletion->succeed({});
        if (!deletionFails) {
            QTRY_VERIFY(f.model->candidates().isEmpty());
            return;
        }
        QTRY_COMPARE(f.model->candidates().first().state, SourceUploadState::error);
        QCOMPARE(f.model->candidates().first().error, std::optional(QStringLiteral("Could not delete")));
        // The row keeps its source id after a refused deletion, so the same source can still be
        // addressed by another attempt.
        QCOMPARE(f.model->candidates().first().sourceID, std::optional(created.id));
    }

    void anUploadingRowIsNotRemoved()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(1);
        f.drop({"a.pdf:5"});
        // The upload is still held, yet this returns: removing a row that is uploading does
        // nothing and does not wait for it to finish.
        tovan::test::awaitTask(f.model->remove(f.model->candidates().first()));
        QVERIFY(f.repository->deletionCalls.isEmpty());
        QCOMPARE(f.model->candidates().size(), 1);
    }

    // The sheet may close while a request runs: the request keeps the model, and its card ends.
    void aResultAfterTheSheetClosed()
    {
        sourceuploadtest::Fixture f;
        f.holdUploads(1);
        f.drop({"a.pdf:5"});
        QTRY_COMPARE(f.repository->uploadCalls.size(), 1);
        f.clock.advance(700ms);
        // A weak pointer watches the model without keeping it alive. After reset() the fixture has
        // no share in it, so the model can only live on through the running request.
        std::weak_ptr<SourceUploadModel> weak = f.model;
        f.model.reset();
        QVERIFY(!weak.expired());
        f.held.first()->succeed({});
        // Expiry proves that the finished request let go of the model. The card is read after
        // that, from the manager, which outlives the model.
        QTRY_VERIFY(weak.expired());
        QCOMPARE(f.card()->state, BackgroundActivityState::success);
        QCOMPARE(f.card()->title, QStringLiteral("Source uploaded"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included in that same file,
// after the class definition.
TOVAN_TEST(SourceUploadModelTest)
#include "tst_SourceUploadModel.moc"
