#include "ChildSanitizerReports.h"
#include "TestAwait.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "foundation/TovanError.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/PDFPageTreeCheck.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/model/PDFWorkerProtocol.h"
#include "sources/model/PDFWorkerServer.h"
#include "sources/view/TovanPDFView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <csignal>

namespace pdfhelpertest {
using namespace tovan;
using namespace std::chrono_literals;

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/hostile/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A page tree `depth` nodes deep over its one page, written with a correct cross-reference table.
QByteArray deepPageTree(int depth)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < depth; ++i) {
        const QByteArray parent = i == 0 ? QByteArray() : "/Parent " + QByteArray::number(i + 1) + " 0 R ";
        objects.append("<< /Type /Pages " + parent + "/Kids [" + QByteArray::number(i + 3) + " 0 R] /Count 1 >>");
    }
    objects.append("<< /Type /Page /Parent " + QByteArray::number(depth + 1) + " 0 R /MediaBox [0 0 612 792] >>");
    return pdfworker::plainPDF(objects);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A flat page tree of pages of the given sizes, written with a correct cross-reference table.
QByteArray pagesOfSizes(const QList<QSizeF>& sizes)
{
    QByteArray kids;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size()) + " >>"};
    for (const QSizeF& size : sizes)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width()) + " "
                       + QByteArray::number(size.height()) + "] >>");
    return pdfworker::plainPDF(objects);
}

// Tight limits, so a hostile file ends within a test's patience; normal pages take milliseconds.
PDFRemoteDocument::Limits tight()
{
    PDFRemoteDocument::Limits limits;
    limits.memoryBytes = qint64(768) << 20;
    limits.open = 3000ms;
    limits.request = 3000ms;
    return limits;
}

// A tile of page `page` at 1:1, waited for; nullopt when the page could not be drawn.
std::optional<QImage> drawTile(PDFRemoteDocument& document, int page)
{
    std::optional<std::optional<QImage>> result;
    const QSizeF points = document.pagePointSize(page);
    document.render(page, points.toSize(), QRect(0, 0, 256, 256), [&](std::optional<QImage> image) { result = image; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        qFatal("no answer for the tile");
    return *result;
}

// Waits until every picture asked is answered (drawn or not).
bool allAnswered(const QList<std::optional<std::optional<QImage>>>& results)
{
    return QTest::qWaitFor([&] {
        return std::all_of(results.cbegin(), results.cend(), [](const auto& result) { return result.has_value(); });
    }, 30000);
}

// The message an asynchronous open fails with; empty when it opens.
QCoro::Task<QString> openFailure(QByteArray bytes, PDFRemoteDocument::Limits limits)
{
    try {
        co_await PDFRemoteDocument::open(std::move(bytes), {}, limits);
    } catch (const TovanError& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// Reads as a view's read does, holding only the document's address.
QCoro::Task<void> readTexts(PDFRemoteDocument* document, std::optional<std::optional<QList<QString>>>& texts)
{
    texts = co_await document->pageTexts(0);
}

QCoro::Task<void> readSelection(PDFRemoteDocument* document, std::optional<std::optional<pdfworker::FoundText>>& found)
{
    found = co_await document->selectionAtLater(0, 0, 5);
}

} // namespace pdfhelpertest

class PDFHelperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sanitized, a helper's report (a leak at its end, an error) fails the function that started
    // it: the helpers it stopped are waited for first.
    void cleanup()
    {
        tovan::test::ChildSanitizerReports* reports = tovan::test::ChildSanitizerReports::instance();
        if (!reports)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(tovan::PDFRemoteDocument::helpersEnding(), 0, 20000);
        const QStringList found = reports->take();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void aNormalDocumentIsReadThroughTheHelper()
    {
        using namespace pdfhelpertest;
        const auto document = PDFRemoteDocument::openNow(
            test::makePDF({{QStringLiteral("Light bends.")}, {QStringLiteral("Page two.")}}));
        QVERIFY(document);
        QCOMPARE(document->pageCount(), 2);
        QCOMPARE(document->pagePointSize(1), QSizeF(612, 792));
        const std::optional<QImage> tile = drawTile(*document, 0);
        QVERIFY(tile);
        QCOMPARE(tile->size(), QSize(256, 256));
        QCOMPARE(QCoro::waitFor(document->pageText(1)), std::optional<QString>(QStringLiteral("Page two.")));
        const auto found = QCoro::waitFor(document->selectionAtLater(0, 0, 5));
        QVERIFY(found);
        QCOMPARE(found->text, QStringLiteral("Light"));
        QCOMPARE(document->helperStarts(), 1);
    }

    // A page that allocates without end dies in the helper under its memory limit; that page is
    // broken, and the other page is read by a helper started again.
    void aPageThatAllocatesWithoutEndIsBrokenAndTheRestReads()
    {
        using namespace pdfhelpertest;
        const auto document = PDFRemoteDocument::openNow(fixture("form-cycle.pdf"), tight());
        QVERIFY(document);
        QCOMPARE(document->pageCount(), 2);
        QSignalSpy broken(document.get(), &PDFRemoteDocument::pageBroken);
        QVERIFY(!drawTile(*document, 1));
        QVERIFY(document->isPageBroken(1));
        QTRY_COMPARE(broken.size(), 1);
        QCOMPARE(broken.at(0).at(0).toInt(), 1);
        QCOMPARE(QCoro::waitFor(document->pageText(0)), std::optional<QString>(QStringLiteral("Still readable")));
        QVERIFY(drawTile(*document, 0));
        QCOMPARE(document->helperStarts(), 2);
        // The broken page is not asked for again.
        QCOMPARE(QCoro::waitFor(document->pageText(1)), std::nullopt);
        QVERIFY(!QCoro::waitFor(document->selectionAtLater(1, 0, 1)));
        QCOMPARE(document->helperStarts(), 2);
    }

    // A page that takes longer than its limit is stopped with its helper, killed at once in every
    // build: left to end on its own (as a sanitized build once did), it went on with the bomb for
    // a page already given up, and only then ended.
    void aPageThatTakesTooLongIsStopped()
    {
        using namespace pdfhelpertest;
        PDFRemoteDocument::Limits limits = tight();
        limits.request = 100ms; // the flate bomb takes over a second here
        const auto document = PDFRemoteDocument::openNow(fixture("flate-bomb.pdf"), limits);
        QVERIFY(document);
        auto* helper = document->findChild<QProcess*>();
        QVERIFY(helper);
        QObject watch;
        std::optional<QProcess::ExitStatus> ended;
        QObject::connect(helper, &QProcess::finished, &watch, [&ended](int, QProcess::ExitStatus status) { ended = status; });
        QVERIFY(!drawTile(*document, 0));
        QVERIFY(document->isPageBroken(0));
        QVERIFY(!document->hasGivenUp());
        QTRY_VERIFY(ended);
        QCOMPARE(*ended, QProcess::CrashExit);
    }

    // A page tree that loops back on itself, or nests past the engine's depth, is refused by the
    // helper before the engine walks it (in this process, with no time limit at all); ordinary
    // trees, a shared node and files whose tree cannot be followed are left to the engine.
    void aLoopingPageTreeIsRefusedBeforeTheEngineWalksIt_data()
    {
        using namespace pdfhelpertest;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("cyclic page tree") << fixture("page-tree-cycle.pdf") << true;
        QTest::newRow("page tree 20,000 deep") << deepPageTree(20000) << true;
        QByteArray selfKid = deepPageTree(2);
        selfKid.replace("/Kids [4 0 R]", "/Kids [3 0 R]"); // the inner node is its own child
        QTest::newRow("a node its own kid") << selfKid << true;
        QTest::newRow("page tree 20 deep") << deepPageTree(20) << false;
        QTest::newRow("flat tree of 10,000 pages") << test::flatPDF(10000) << false;
        QTest::newRow("flat tree of 30,000 pages") << test::flatPDF(30000) << false;
        QByteArray flatLoop = test::flatPDF(30000);
        flatLoop.replace("30002 0 R ] /Count", "30002 0 R 2 0 R ] /Count"); // the tree node its own last kid
        QTest::newRow("flat tree of 30,000 pages, its node among its kids") << flatLoop << true;
        QByteArray deepLoop = deepPageTree(600);
        deepLoop.replace("/Kids [601 0 R]", "/Kids [300 0 R]"); // a node far down points back at an ancestor
        QTest::newRow("page tree 600 deep, looping back") << deepLoop << true;
        QTest::newRow("written by QPdfWriter")
            << test::makePDF({{QStringLiteral("Light bends.")}, {QStringLiteral("Page two.")}}) << false;
        QTest::newRow("not a PDF") << QByteArray("%PDF-1.4 nothing more") << false;
    }
    void aLoopingPageTreeIsRefusedBeforeTheEngineWalksIt()
    {
        using namespace tovan::pdfworker;
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QCOMPARE(pageTreeIsUnreadable(bytes), refused);
        if (!refused)
            return;
        Server server;
        Request open;
        open.id = 3;
        open.bytes = bytes;
        const std::optional<AnswerHead> head = decodeAnswerHead(server.answer(encode(open)));
        QVERIFY(head);
        QCOMPARE(head->id, quint32(3));
        QVERIFY(!head->ok);
        // Through a helper whose open may take an hour: the message comes from the refusal.
        tovan::PDFRemoteDocument::Limits patient = pdfhelpertest::tight();
        patient.open = std::chrono::hours(1);
        QCOMPARE(QCoro::waitFor(pdfhelpertest::openFailure(bytes, patient)), QStringLiteral("The file is not a readable PDF."));
    }

    // A long document in one flat page tree, the pages next to each other, opens under the
    // application's own limits with every page counted, and its first and last pages are drawn.
    void aLongFlatDocumentOpens_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("10,000 pages") << 10000;
        QTest::newRow("30,000 pages") << 30000;
    }
    void aLongFlatDocumentOpens()
    {
        using namespace pdfhelpertest;
        QFETCH(int, pages);
        const QByteArray bytes = test::flatPDF(pages);
        QCOMPARE(QCoro::waitFor(openFailure(bytes, PDFRemoteDocument::defaultLimits())), QString());
        const auto document = QCoro::waitFor(PDFRemoteDocument::open(bytes));
        QVERIFY(document);
        QCOMPARE(document->pageCount(), pages);
        QCOMPARE(document->pagePointSize(pages - 1), QSizeF(612, 792));
        QVERIFY(drawTile(*document, 0));
        QVERIFY(drawTile(*document, pages - 1));
        QCOMPARE(QCoro::waitFor(document->pageText(pages - 1)), std::optional<QString>(QStringLiteral("Page %1").arg(pages)));
        QVERIFY(!document->hasGivenUp());
    }

    // A page tree that loops, or one deep enough, never finishes loading: the open ends at its limit as an unreadable file.
    void aDocumentThatNeverOpensFailsAtItsLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cyclic page tree") << pdfhelpertest::fixture("page-tree-cycle.pdf");
        QTest::newRow("page tree 20,000 deep") << pdfhelpertest::deepPageTree(20000);
        QTest::newRow("not a PDF") << QByteArray("%PDF-1.4 nothing more");
    }
    void aDocumentThatNeverOpensFailsAtItsLimit()
    {
        using namespace pdfhelpertest;
        QFETCH(QByteArray, bytes);
        PDFRemoteDocument::Limits limits = tight();
        limits.open = 1000ms;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!PDFRemoteDocument::openNow(bytes, limits));
        QCOMPARE(QCoro::waitFor(openFailure(bytes, limits)), QStringLiteral("The file is not a readable PDF."));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

    // The view never asks for a page at full pixel size: a 14,400-point page at 100 % comes as the
    // tiles in view.
    void aHugePageIsDrawnAsTheTilesInView()
    {
        using namespace pdfhelpertest;
        const auto document = PDFRemoteDocument::openNow(fixture("huge-page.pdf"), tight());
        QVERIFY(document);
        TovanPDFView view;
        view.resize(800, 600);
        view.show();
        view.setDocument(document);
        view.setScaleFactor(1.0);
        view.grab();
        QTRY_COMPARE(view.pendingTiles(), 0);
        // 800 x 600 in 512-pixel tiles: at most two columns by two rows.
        QVERIFY2(view.renderCount() >= 1 && view.renderCount() <= 4, qPrintable(QString::number(view.renderCount())));
        const QImage shown = view.grab().toImage();
        QVERIFY(!shown.isNull());
    }

    // The window held up past a request's limit (a long paint) while the helper answered in time:
    // the answer waiting in the pipe is taken, and the page is late, never broken.
    void aPageAnsweredWhileTheWindowWasHeldIsDrawn()
    {
        using namespace pdfhelpertest;
        PDFRemoteDocument::Limits limits = tight();
        limits.request = 150ms;
        const auto document = PDFRemoteDocument::openNow(test::makePDF({{QStringLiteral("Light bends.")}}), limits);
        QVERIFY(document);
        std::optional<std::optional<QImage>> result;
        document->render(0, QSize(612, 792), QRect(0, 0, 256, 256), [&](std::optional<QImage> image) { result = image; });
        QCoreApplication::processEvents(); // the request goes out, and its time starts
        QThread::msleep(600);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QVERIFY(result->has_value());
        QVERIFY(!document->isPageBroken(0));
        QCOMPARE(document->helperStarts(), 1);
    }

    // The tiles in view are asked together, answered in order, each under its own limit from when
    // the helper is on it: one that kills the helper breaks its page only, and those sent behind it
    // go again to the next helper; one that runs out of time ends its page's tiles with it; a window
    // held past their limits takes every answer waiting in the pipe, and no page is broken.
    void picturesAskedTogether_data()
    {
        using namespace pdfhelpertest;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<bool>("holdWindow");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QList<bool>>("drawn");
        QTest::addColumn<QList<int>>("broken");
        QTest::addColumn<int>("starts");
        const QByteArray plain = test::makePDF({{QStringLiteral("Light bends.")}, {QStringLiteral("Page two.")}});
        QTest::newRow("four tiles of a page") << plain << 3000 << false << QList<int>{0, 0, 0, 0}
                                              << QList<bool>{true, true, true, true} << QList<int>{} << 1;
        QTest::newRow("tiles of two pages") << plain << 3000 << false << QList<int>{0, 1, 0, 1}
                                            << QList<bool>{true, true, true, true} << QList<int>{} << 1;
        QTest::newRow("the helper dies on one with others behind") << fixture("form-cycle.pdf") << 3000 << false
                                                                   << QList<int>{0, 1, 0, 0}
                                                                   << QList<bool>{true, false, true, true}
                                                                   << QList<int>{1} << 2;
        QTest::newRow("one runs out of time with its page behind it") << fixture("flate-bomb.pdf") << 100 << false
                                                                      << QList<int>{0, 0, 0}
                                                                      << QList<bool>{false, false, false}
                                                                      << QList<int>{0} << 1;
        QTest::newRow("the window held past their limits") << plain << 150 << true << QList<int>{0, 0, 1, 1}
                                                           << QList<bool>{true, true, true, true} << QList<int>{} << 1;
    }

    void picturesAskedTogether()
    {
        using namespace pdfhelpertest;
        QFETCH(QByteArray, bytes);
        QFETCH(int, requestMs);
        QFETCH(bool, holdWindow);
        QFETCH(QList<int>, pages);
        QFETCH(QList<bool>, drawn);
        QFETCH(QList<int>, broken);
        QFETCH(int, starts);
        PDFRemoteDocument::Limits limits = tight();
        limits.request = std::chrono::milliseconds(requestMs);
        const auto document = PDFRemoteDocument::openNow(bytes, limits);
        QVERIFY(document);
        QList<std::optional<std::optional<QImage>>> results(pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QSize scaled = document->pagePointSize(pages.at(i)).toSize();
            const QRect clip = QRect(int(i % 2) * 200, int(i / 2 % 2) * 200, 200, 200).intersected(QRect(QPoint(), scaled));
            document->render(pages.at(i), scaled, clip, [&results, i](std::optional<QImage> image) { results[i] = image; });
        }
        if (holdWindow) {
            QCoreApplication::processEvents(); // they go out, and the first one's time starts
            QThread::msleep(600);
        }
        QVERIFY(allAnswered(results));
        for (qsizetype i = 0; i < pages.size(); ++i)
            QVERIFY2(results.at(i)->has_value() == drawn.at(i), qPrintable(QStringLiteral("tile %1").arg(i)));
        for (int page = 0; page < document->pageCount(); ++page)
            QCOMPARE(document->isPageBroken(page), broken.contains(page));
        QCOMPARE(document->helperStarts(), starts);
    }

    // Pictures come through the memory shared with the helper, each taken out of its slot as its
    // answer is read: more tiles than there are slots, four out at once, each the same picture
    // as the one drawn here in the window's process and passed through the pipe.
    void picturesThroughSharedMemoryAreTheTilesAsked()
    {
        using namespace pdfhelpertest;
        using namespace tovan::pdfworker;
        const QByteArray bytes = test::makePDF({{QStringLiteral("Light bends at the edge."), QStringLiteral("A second line.")},
                                                {QStringLiteral("Page two.")}});
        const auto document = PDFRemoteDocument::openNow(bytes);
        QVERIFY(document);
        Server here;
        Request open;
        open.bytes = bytes;
        QVERIFY(decodeAnswerHead(here.answer(encode(open)))->ok);
        const QSize scaled(918, 1188); // 1.5 times the page: two by three tiles
        constexpr int tiles = 3 * pictureSlots;
        QList<std::optional<std::optional<QImage>>> results(tiles);
        QList<QImage> expected;
        for (int i = 0; i < tiles; ++i) {
            const int page = i % 2;
            const int cell = (i / 2) % 6;
            const QRect clip = QRect(cell % 2 * tileSide, cell / 2 * tileSide, tileSide, tileSide)
                                   .intersected(QRect(QPoint(), scaled));
            Request render;
            render.kind = RequestKind::render;
            render.page = page;
            render.scaledSize = scaled;
            render.clip = clip;
            const std::optional<QImage> piped = decodeImage(here.answer(encode(render)));
            QVERIFY(piped);
            expected.append(*piped);
            document->render(page, scaled, clip, [&results, i](std::optional<QImage> image) { results[i] = image; });
        }
        QVERIFY(allAnswered(results));
        for (int i = 0; i < tiles; ++i) {
            QVERIFY2(results.at(i)->has_value(), qPrintable(QStringLiteral("tile %1").arg(i)));
            QVERIFY2(**results.at(i) == expected.at(i), qPrintable(QStringLiteral("tile %1").arg(i)));
        }
        QCOMPARE(document->helperStarts(), 1);
        // The same picture asked of a server in a slot is written there, and only its size is answered.
        QByteArray memory(pictureMemoryBytes, '\0');
        here.usePictureMemory(reinterpret_cast<uchar*>(memory.data()));
        Request render;
        render.kind = RequestKind::render;
        render.scaledSize = scaled;
        render.clip = QRect(tileSide, 0, scaled.width() - tileSide, tileSide);
        render.slot = pictureSlots - 1;
        const std::optional<SlotImage> slotted = decodeSlotImage(here.answer(encode(render)));
        QVERIFY(slotted);
        QCOMPARE(slotted->size, render.clip.size());
        QCOMPARE(slotted->slot, pictureSlots - 1);
        const QImage inSlot(reinterpret_cast<const uchar*>(memory.constData()) + slotted->slot * pictureSlotBytes,
                            slotted->size.width(), slotted->size.height(), slotted->size.width() * 4,
                            QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(inSlot, expected.at(2));
        // A slot past the last is refused.
        render.slot = pictureSlots;
        QVERIFY(!decodeRequest(encode(render)));
    }

    // The page to show first is drawn by the helper right after it answers the open, at the size
    // the view will ask for it (worked out from the page's width as the view does); the view's
    // tiles are cut from that drawing only when they are of that size.
    void theFirstPageDrawnWithTheOpenServesOnlyItsSize()
    {
        using namespace tovan::pdfworker;
        Server server;
        Request open;
        open.id = 1;
        open.bytes = test::makePDF({{QStringLiteral("Light bends.")}, {QStringLiteral("Page two.")}});
        open.firstPage = {1, 700, 150, 0.25, 5.0, 2.0};
        open.drawnID = 2;
        QVERIFY(decodeAnswerHead(server.answer(encode(open)))->ok);
        const std::optional<AnswerHead> drawn = decodeAnswerHead(server.followUp().value_or(QByteArray()));
        QVERIFY(drawn && drawn->ok);
        QCOMPARE(drawn->id, quint32(2));
        QVERIFY(!server.followUp());
        QCOMPARE(server.wholePagesDrawn(), 1);
        // As the view works it out: fitted to 700 less the margins, at 150 %, on a screen of ratio 2.
        const double scale = scaleFor(fitScale(700, 612), 150, 0.25, 5.0) * 2.0;
        const QSize atViewSize = scaledPageSize(QSizeF(612, 792), heldPixelScale(QSizeF(612, 792), scale));
        Request render;
        render.id = 3;
        render.kind = RequestKind::render;
        render.page = 1;
        render.scaledSize = atViewSize;
        render.clip = QRect(0, 0, tileSide, tileSide);
        const std::optional<QImage> cut = decodeImage(server.answer(encode(render)));
        QCOMPARE(server.wholePagesDrawn(), 1);
        Server fresh;
        open.drawnID = 0;
        QVERIFY(decodeAnswerHead(fresh.answer(encode(open)))->ok);
        QVERIFY(!fresh.followUp());
        QVERIFY(cut);
        QCOMPARE(*cut, *decodeImage(fresh.answer(encode(render))));
        // Another size, or another page, is drawn for itself.
        render.scaledSize = atViewSize - QSize(1, 1);
        QVERIFY(decodeImage(server.answer(encode(render))));
        QCOMPARE(server.wholePagesDrawn(), 2);
        // A first page that does not exist is not drawn; the open is still answered, then its drawing.
        open.firstPage.page = 7;
        open.drawnID = 4;
        QVERIFY(decodeAnswerHead(server.answer(encode(open)))->ok);
        QCOMPARE(decodeAnswerHead(*server.followUp())->id, quint32(4));
        QCOMPARE(server.wholePagesDrawn(), 2);
    }

    // The warm-up draws a letter page of its own whole at a size a reader asks for too: the
    // document's first page at that size must be the document's, never the warm-up's drawing.
    void aWarmedUpHelperDrawsTheDocumentsPageNotItsOwn()
    {
        using namespace tovan::pdfworker;
        Request open;
        open.id = 1;
        open.bytes = test::makePDF({{QStringLiteral("Light bends."), QStringLiteral("Waves interfere.")}});
        Request render;
        render.id = 2;
        render.kind = RequestKind::render;
        render.scaledSize = QSize(1280, 1656);
        render.clip = QRect(0, 0, tileSide, tileSide);
        Server warmed;
        warmed.warmUp();
        QVERIFY(decodeAnswerHead(warmed.answer(encode(open)))->ok);
        const std::optional<QImage> drawn = decodeImage(warmed.answer(encode(render)));
        Server cold;
        QVERIFY(decodeAnswerHead(cold.answer(encode(open)))->ok);
        const std::optional<QImage> expected = decodeImage(cold.answer(encode(render)));
        QVERIFY(drawn && expected);
        QCOMPARE(*drawn, *expected);
    }

    // Through the helper: the first page drawn after the open is timed and blamed as a picture of
    // that page. A page that kills the helper or runs out of time there is broken, the open still
    // stands, and what was asked behind it goes to the next helper.
    void theFirstPageDrawnWithTheOpenIsAPictureOfItsPage_data()
    {
        using namespace pdfhelpertest;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<QList<bool>>("drawn"); // a tile of each page, asked at once after the open
        QTest::addColumn<QList<int>>("broken");
        QTest::addColumn<int>("starts");
        QTest::newRow("an ordinary page") << test::makePDF({{QStringLiteral("Light bends.")}, {QStringLiteral("Page two.")}})
                                          << 0 << 3000 << QList<bool>{true, true} << QList<int>{} << 1;
        QTest::newRow("the helper dies drawing it") << fixture("form-cycle.pdf") << 1 << 3000
                                                    << QList<bool>{true, false} << QList<int>{1} << 2;
        QTest::newRow("it runs out of time") << fixture("flate-bomb.pdf") << 0 << 100 << QList<bool>{false}
                                             << QList<int>{0} << 1;
    }
    void theFirstPageDrawnWithTheOpenIsAPictureOfItsPage()
    {
        using namespace pdfhelpertest;
        QFETCH(QByteArray, bytes);
        QFETCH(int, first);
        QFETCH(int, requestMs);
        QFETCH(QList<bool>, drawn);
        QFETCH(QList<int>, broken);
        QFETCH(int, starts);
        PDFRemoteDocument::Limits limits = tight();
        limits.request = std::chrono::milliseconds(requestMs);
        const pdfworker::FirstPage firstPage{first, 700, 100, TovanPDFView::minScaleFactor, TovanPDFView::maxScaleFactor, 1.0};
        const auto document = test::awaitTask(PDFRemoteDocument::open(bytes, {}, limits, firstPage));
        QVERIFY(document);
        QList<std::optional<std::optional<QImage>>> results(drawn.size());
        for (qsizetype page = 0; page < drawn.size(); ++page)
            document->render(int(page), document->pagePointSize(int(page)).toSize(), QRect(0, 0, 200, 200),
                             [&results, page](std::optional<QImage> image) { results[page] = image; });
        QVERIFY(allAnswered(results));
        for (qsizetype page = 0; page < drawn.size(); ++page)
            QVERIFY2(results.at(page)->has_value() == drawn.at(page), qPrintable(QStringLiteral("page %1").arg(page)));
        for (int page = 0; page < document->pageCount(); ++page)
            QCOMPARE(document->isPageBroken(page), broken.contains(page));
        QCOMPARE(document->helperStarts(), starts);
    }

    // A text request that runs out of time (its helper held up: stopped here) gives up that page's
    // text only. A drag over the page never waits on the helper, the page drawn stays drawn, never
    // the broken card, and is drawn again by a helper started anew.
    void aLateTextAnswerLeavesThePageDrawn()
    {
        using namespace pdfhelpertest;
        PDFRemoteDocument::Limits limits = tight();
        // Past it the stopped helper's request runs out; far above what any other request takes,
        // however busy the machine, so that no other one runs out and has the page's text read again.
        limits.request = 10000ms;
        const auto document = PDFRemoteDocument::openNow(
            test::makePDF({{QStringLiteral("Light bends at the edge."), QStringLiteral("A second line.")}}), limits);
        QVERIFY(document);
        TovanPDFView view;
        view.resize(700, 500);
        view.show();
        view.setDocument(document);
        view.setScaleFactor(1.0);
        view.grab();
        QTRY_VERIFY(view.renderCount() > 0 && view.pendingTiles() == 0);
        // The page's links are asked after its tiles: in flight when the helper stops, they would be
        // the request that runs out instead of the text's.
        QTRY_VERIFY(view.hasLinks(0));
        auto* helper = document->findChild<QProcess*>();
        QVERIFY(helper);
        QCOMPARE(::kill(pid_t(helper->processId()), SIGSTOP), 0);
        const auto at = [&](int line, double x) {
            return view.viewRect(0, QRectF(test::pdfLineOrigin(line) + QPointF(x, 7), QSizeF(1, 1))).topLeft().toPoint();
        };
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(0, 1));
        for (const double x : {20.0, 60.0, 120.0}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at(1, x)), view.viewport()->mapToGlobal(QPointF(at(1, x))),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view.viewport(), &move);
        }
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(1, 120));
        QVERIFY(!view.currentSelection()); // asked for, not waited on
        QTRY_VERIFY_WITH_TIMEOUT(document->isPageTextless(0), 20000);
        QVERIFY(!document->isPageBroken(0));
        QVERIFY(!view.currentSelection());
        // The page's text is not asked again; its picture is.
        QCOMPARE(QCoro::waitFor(document->pageText(0)), std::nullopt);
        const int drawn = view.renderCount();
        view.setScaleFactor(1.5);
        view.grab();
        QTRY_VERIFY_WITH_TIMEOUT(view.renderCount() > drawn && view.pendingTiles() == 0, 20000);
        QVERIFY(!document->isPageBroken(0));
        QCOMPARE(document->helperStarts(), 2);
    }

    // The first document takes the helper started ahead; one that died meanwhile (before the window
    // even noticed) costs the open nothing: it is replaced, and a new one is kept warm after it.
    void theWarmHelperIsTakenAndADeadOneReplaced()
    {
        using namespace pdfhelpertest;
        const QByteArray bytes = test::makePDF({{QStringLiteral("Light bends.")}});
        PDFRemoteDocument::prestartHelper();
        QTRY_VERIFY(PDFRemoteDocument::warmHelperProcessId() > 0);
        const qint64 warm = PDFRemoteDocument::warmHelperProcessId();
        auto document = PDFRemoteDocument::openNow(bytes);
        QVERIFY(document);
        QCOMPARE(document->findChild<QProcess*>()->processId(), warm);
        QCOMPARE(document->helperStarts(), 1);
        QTRY_VERIFY(PDFRemoteDocument::warmHelperProcessId() > 0 && PDFRemoteDocument::warmHelperProcessId() != warm);

        // Not noticed yet (no event handled since it died), then noticed; opened each way.
        for (const bool noticed : {false, true}) {
            const qint64 dead = PDFRemoteDocument::warmHelperProcessId();
            QCOMPARE(::kill(pid_t(dead), SIGKILL), 0);
            const QString state = QStringLiteral("/proc/%1/stat").arg(dead);
            for (int turn = 0; turn < 2000 && !readFile(state).contains(") Z "); ++turn)
                QThread::msleep(5); // a zombie until the window gathers it
            std::shared_ptr<PDFRemoteDocument> next;
            if (noticed) {
                QTRY_VERIFY(!QFileInfo::exists(state));
                next = QCoro::waitFor(PDFRemoteDocument::open(bytes));
            } else {
                next = PDFRemoteDocument::openNow(bytes);
            }
            QVERIFY(next);
            QCOMPARE(next->pageCount(), 1);
            QVERIFY(drawTile(*next, 0));
            QTRY_VERIFY(PDFRemoteDocument::warmHelperProcessId() > 0 && PDFRemoteDocument::warmHelperProcessId() != dead);
        }
    }

    // A long document opens on the sizes of its first pages, so its first page is drawn without
    // waiting for every page to be measured; the later pages' own sizes follow, and the view lays
    // its column out again on them.
    void aLongDocumentsLaterPagesAreMeasuredAfterItOpens()
    {
        using namespace pdfhelpertest;
        QList<QSizeF> sizes(40, QSizeF(612, 792));
        sizes[30] = QSizeF(300, 400);
        const QByteArray bytes = pagesOfSizes(sizes);
        const auto waited = PDFRemoteDocument::openNow(bytes);
        QVERIFY(waited);
        QCOMPARE(waited->pagePointSize(30), QSizeF(300, 400));
        const auto document = QCoro::waitFor(PDFRemoteDocument::open(bytes));
        QVERIFY(document);
        QCOMPARE(document->pageCount(), 40);
        TovanPDFView view;
        view.resize(600, 700);
        view.show();
        view.setDocument(document);
        QTRY_COMPARE(document->pagePointSize(30), QSizeF(300, 400));
        QCOMPARE(view.pageSize(30), QSizeF(300, 400));
        QCOMPARE(view.pageSize(31), QSizeF(612, 792));
        QVERIFY(!document->isPageBroken(0));
    }

    // Stopping a helper kills it and lets it go: it is gathered later, never waited for here.
    void stoppingTheHelperNeverWaitsForIt()
    {
        using namespace pdfhelpertest;
        auto document = PDFRemoteDocument::openNow(test::makePDF({{QStringLiteral("Light bends.")}}));
        QVERIFY(document);
        const auto* helper = document->findChild<QProcess*>();
        QVERIFY(helper);
        const QString entry = QStringLiteral("/proc/%1").arg(helper->processId());
        document.reset();
        // Not gathered yet: the window went on at once.
        QVERIFY(QFileInfo::exists(entry));
        QTRY_VERIFY(!QFileInfo::exists(entry));
    }

    // A read whose document goes ends, with no answer, whether it was still queued, with the
    // helper (held here) or answered but not yet handed out; its asker held only the document's
    // address, as a read of a view that went does. Before, the asker waited for good.
    void aReadWhoseDocumentGoesEnds_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("queued") << QStringLiteral("queued");
        QTest::newRow("with the helper") << QStringLiteral("with the helper");
        QTest::newRow("answered, not handed out") << QStringLiteral("answered");
    }
    void aReadWhoseDocumentGoesEnds()
    {
        using namespace pdfhelpertest;
        QFETCH(QString, where);
        QTRY_COMPARE(PDFRemoteDocument::waitingAskers(), 0);
        auto document = PDFRemoteDocument::openNow(test::makePDF({{QStringLiteral("Light bends.")}}));
        QVERIFY(document);
        auto* helper = document->findChild<QProcess*>();
        QVERIFY(helper);
        const pid_t pid = pid_t(helper->processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        // A batch of texts goes to a free helper at once; a selection asked after it waits its turn.
        std::optional<std::optional<QList<QString>>> texts;
        std::optional<std::optional<pdfworker::FoundText>> found;
        QCoro::Task<void> reading = readTexts(document.get(), texts);
        std::optional<QCoro::Task<void>> queued;
        if (where == u"queued")
            queued = readSelection(document.get(), found);
        QCOMPARE(document->pageTextBatchesAsked(), 1);
        if (where == u"answered") {
            // Read from the pipe here, outside the event loop: the answer is taken, not yet handed out.
            QCOMPARE(::kill(pid, SIGCONT), 0);
            while (document->pageTextBatchesAsked() > 0)
                QVERIFY(helper->waitForReadyRead(30000));
        }
        QCOMPARE(PDFRemoteDocument::waitingAskers(), where == u"queued" ? 2 : 1);
        document.reset();
        ::kill(pid, SIGCONT); // a helper still going ends on its own
        QTRY_COMPARE(PDFRemoteDocument::waitingAskers(), 0);
        QVERIFY(texts && !*texts);
        if (queued)
            QVERIFY(found && !*found);
    }

    // The page the helper cannot draw says so; the rest of the document is drawn.
    void theViewShowsABrokenPageInItsPlace()
    {
        using namespace pdfhelpertest;
        const auto document = PDFRemoteDocument::openNow(fixture("form-cycle.pdf"), tight());
        QVERIFY(document);
        TovanPDFView view;
        view.resize(600, 700);
        view.show();
        view.setDocument(document);
        view.setScaleFactor(0.35); // both pages in view
        view.grab();
        QTRY_VERIFY_WITH_TIMEOUT(document->isPageBroken(1), 30000);
        QTRY_COMPARE(view.pendingTiles(), 0);
        view.grab();
        QTRY_COMPARE(view.pendingTiles(), 0);
        QVERIFY(view.renderCount() >= 1);
        QVERIFY(!document->isPageBroken(0));
        QCOMPARE(TovanPDFView::brokenPageText(), QStringLiteral("This page couldn't be shown."));
    }

    // Page texts and page sizes are read in batches from one first page: a batch never holds more
    // pages than asked, stops at the page that spends its bytes or its time, always holds at least
    // one page, and the batches together give every page as it is read alone.
    void batchesStayInsideTheirBudgets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("batchPages");
        QTest::addColumn<qint64>("batchBytes");
        QTest::addColumn<int>("batchMs");
        QList<QStringList> wordy;
        for (int page = 0; page < 60; ++page)
            wordy.append(QStringList(20, QStringLiteral("Page %1 holds a long line of words to read.").arg(page + 1)));
        QTest::newRow("one page") << pdfhelpertest::pagesOfSizes({QSizeF(300, 400)}) << 1 << 50 << qint64(1) << 1000;
        QTest::newRow("3,000 tiny pages, by pages") << test::flatPDF(3000) << 3000 << 128 << (qint64(1) << 30) << 10000;
        QTest::newRow("3,000 tiny pages, by bytes") << test::flatPDF(3000) << 3000 << 100000 << qint64(4096) << 10000;
        QTest::newRow("3,000 tiny pages, by time") << test::flatPDF(3000) << 3000 << 100000 << (qint64(1) << 30) << 1;
        QTest::newRow("wordy pages, by bytes") << test::makePDF(wordy) << 60 << 1000 << qint64(8192) << 10000;
        QTest::newRow("wordy pages, a page over the budget") << test::makePDF(wordy) << 60 << 1000 << qint64(64) << 10000;
    }
    void batchesStayInsideTheirBudgets()
    {
        using namespace tovan::pdfworker;
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        QFETCH(int, batchPages);
        QFETCH(qint64, batchBytes);
        QFETCH(int, batchMs);
        Server server;
        Request open;
        open.bytes = bytes;
        QCOMPARE(decodeOpen(server.answer(encode(open)))->size(), pages);
        const QSizeF size = pages == 1 ? QSizeF(300, 400) : QSizeF(612, 792);
        const Batch batch{batchPages, batchBytes, batchMs};
        for (const RequestKind kind : {RequestKind::pageTexts, RequestKind::pageSizes}) {
            QList<QString> texts;
            QList<QSizeF> sizes;
            int batches = 0;
            for (int first = 0; first < pages; ++batches) {
                Request request;
                request.id = quint32(100 + batches);
                request.kind = kind;
                request.page = first;
                request.batch = batch;
                const QByteArray frame = encode(request);
                QCOMPARE(decodeRequest(frame)->batch, batch);
                const QByteArray answer = server.answer(frame);
                QCOMPARE(decodeAnswerHead(answer)->id, request.id);
                int read = 0;
                if (kind == RequestKind::pageTexts) {
                    const std::optional<QList<QString>> got = decodeTexts(answer);
                    QVERIFY(got);
                    read = int(got->size());
                    qint64 before = 0; // what the batch had before its last page
                    for (qsizetype i = 0; i + 1 < got->size(); ++i)
                        before += 4 + 2 * got->at(i).size();
                    QVERIFY2(before < batchBytes, qPrintable(QString::number(before)));
                    texts.append(*got);
                } else {
                    const std::optional<QList<QSizeF>> got = decodeOpen(answer);
                    QVERIFY(got);
                    read = int(got->size());
                    QVERIFY((read - 1) * 16 < batchBytes);
                    sizes.append(*got);
                }
                QVERIFY(read >= 1);
                QVERIFY(read <= batchPages);
                QVERIFY(first + read <= pages);
                first += read;
            }
            // Where a budget binds, it takes more than one batch.
            if (pages > 1
                && (pages > batchPages || kind == RequestKind::pageTexts || qint64(pages) * 16 > batchBytes))
                QVERIFY(batches > 1);
            for (int page = 0; page < pages; page += std::max(1, pages / 50)) {
                Request alone;
                alone.kind = RequestKind::pageText;
                alone.page = page;
                if (kind == RequestKind::pageTexts)
                    QCOMPARE(texts.at(page), *decodeText(server.answer(encode(alone))));
                else
                    QCOMPARE(sizes.at(page), size);
            }
            if (kind == RequestKind::pageTexts)
                QCOMPARE(texts.size(), pages);
            else
                QCOMPARE(sizes.size(), pages);
        }
        // A batch with nothing to read, or from a page that does not exist, is refused.
        Request none;
        none.kind = RequestKind::pageTexts;
        none.page = pages;
        none.batch = batch;
        QVERIFY(!decodeAnswerHead(server.answer(encode(none)))->ok);
        none.page = 0;
        none.batch.pages = 0;
        QVERIFY(!decodeRequest(encode(none)));
    }

    // A long document's texts come in batches, in page order, through one helper; a batch that
    // fails (its helper stopped here, so it runs out of time) is read again page by page by a new
    // helper, and no page is lost.
    void aLongDocumentsTextsComeInBatches()
    {
        using namespace pdfhelpertest;
        PDFRemoteDocument::Limits limits = tight();
        // Far above a batch's own second: only the stopped helper's batch may run out of time,
        // however busy the machine.
        limits.request = 10000ms;
        limits.textBatch = {300, qint64(1) << 20, 1000};
        const int pages = 3000;
        const auto document = PDFRemoteDocument::openNow(test::flatPDF(pages), limits);
        QVERIFY(document);
        QList<int> reads;
        QList<qsizetype> sizes;
        bool stopped = false;
        const QMap<qint64, QString> texts = QCoro::waitFor(
            pdfdocument::extractPageTexts(document, {}, [&](const pdfdocument::PageTextsRead& read) {
                reads.append(read.pagesRead);
                sizes.append(read.texts.size());
                if (reads.size() == 2 && !std::exchange(stopped, true)) {
                    // The next batch goes to a helper that never answers.
                    auto* helper = document->findChild<QProcess*>();
                    QVERIFY(helper);
                    ::kill(pid_t(helper->processId()), SIGSTOP);
                }
            }));
        QCOMPARE(texts.size(), pages);
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(texts.value(page), QStringLiteral("Page %1").arg(page));
        QVERIFY(std::is_sorted(reads.cbegin(), reads.cend()));
        QCOMPARE(reads.last(), pages);
        QVERIFY(std::all_of(sizes.cbegin(), sizes.cend(), [](qsizetype n) { return n >= 1 && n <= 300; }));
        // One page at a time after the batch that failed, for as far as it could have gone.
        const qsizetype singles = std::count(sizes.cbegin(), sizes.cend(), 1);
        QVERIFY2(singles >= 300, qPrintable(QString::number(singles)));
        QVERIFY(sizes.size() < 900);
        QCOMPARE(document->helperStarts(), 2);
        for (int page = 0; page < pages; ++page)
            QVERIFY(!document->isPageTextless(page));
        QVERIFY(!document->hasGivenUp());
    }

    // The next batch is with the helper while the window takes the one before: the texts come
    // whole and in order with one batch asked ahead, never two; a reading stopped midway asks
    // nothing more, and the helper goes on answering.
    void textBatchesAreAskedOneAhead_data()
    {
        QTest::addColumn<int>("stopAfter"); // batches taken before the reading stops; 0 for none
        QTest::newRow("read through") << 0;
        QTest::newRow("stopped midway") << 3;
    }

    void textBatchesAreAskedOneAhead()
    {
        using namespace pdfhelpertest;
        QFETCH(int, stopAfter);
        PDFRemoteDocument::Limits limits = tight();
        limits.textBatch = {40, qint64(1) << 20, 1000};
        const int pages = 600;
        const auto document = PDFRemoteDocument::openNow(test::flatPDF(pages), limits);
        QVERIFY(document);
        std::stop_source stopping;
        QList<int> reads;
        QMap<qint64, QString> taken;
        int askedAhead = 0;
        int mostAsked = 0;
        int drawn = 0;
        bool cancelled = false;
        try {
            test::awaitTask(pdfdocument::extractPageTexts(document, stopping.get_token(), [&](const pdfdocument::PageTextsRead& read) {
                reads.append(read.pagesRead);
                taken.insert(read.texts);
                const int asked = document->pageTextBatchesAsked();
                mostAsked = std::max(mostAsked, asked);
                askedAhead += asked;
                if (stopAfter > 0 && reads.size() == stopAfter - 1) {
                    // Pictures asked now go before the next batch, so the one after it waits in the queue.
                    for (int tile = 0; tile < 12; ++tile)
                        document->render(tile, QSize(4096, 4096), QRect(0, 0, 512, 512), [&](std::optional<QImage>) { ++drawn; });
                }
                if (reads.size() == stopAfter)
                    stopping.request_stop();
            }));
        } catch (const TaskCancelledError&) {
            cancelled = true;
        }
        QCOMPARE(cancelled, stopAfter > 0);
        if (stopAfter > 0)
            QCOMPARE(document->pageTextBatchesAsked(), 0); // the batch ahead never goes out
        QVERIFY(std::is_sorted(reads.cbegin(), reads.cend()));
        QCOMPARE(mostAsked, 1);
        QCOMPARE(askedAhead, stopAfter > 0 ? stopAfter : int(reads.size()) - 1); // all but the last
        QCOMPARE(reads.size(), stopAfter > 0 ? stopAfter : pages / 40);
        const int read = reads.last();
        QCOMPARE(read, stopAfter > 0 ? 40 * stopAfter : pages);
        QCOMPARE(taken.size(), read);
        for (int page = 1; page <= read; ++page)
            QCOMPARE(taken.value(page), QStringLiteral("Page %1").arg(page));
        // What was ahead is dropped or answered unheard, and the same helper answers what comes next.
        QTRY_COMPARE(document->pageTextBatchesAsked(), 0);
        QTRY_COMPARE(drawn, stopAfter > 0 ? 12 : 0);
        QCOMPARE(reads.size(), stopAfter > 0 ? stopAfter : pages / 40);
        QCOMPARE(QCoro::waitFor(document->pageText(pages - 1)), std::optional(QStringLiteral("Page %1").arg(pages)));
        QCOMPARE(document->helperStarts(), 1);
        QVERIFY(!document->hasGivenUp());
    }

    void malformedRequestsAndAnswersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown kind") << QByteArray::fromHex("00000001" "63" "00000000");
        QTest::newRow("cut arguments") << QByteArray::fromHex("00000001" "02" "00000000" "0000");
        QTest::newRow("trailing bytes") << QByteArray::fromHex("00000001" "03" "00000000" "ff");
    }
    void malformedRequestsAndAnswersAreRefused()
    {
        using namespace tovan::pdfworker;
        QFETCH(QByteArray, frame);
        QVERIFY(!decodeRequest(frame));
        Server server; // no document yet: every request but open fails
        const std::optional<AnswerHead> head = decodeAnswerHead(server.answer(frame));
        QVERIFY(head);
        QVERIFY(!head->ok);
        QVERIFY(!decodeImage(frame));
        QVERIFY(!decodeOpen(frame));
    }

    void anImageAnswerLargerThanATileIsRefused()
    {
        using namespace tovan::pdfworker;
        QImage big(tileSide + 1, 1, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::white);
        QVERIFY(!decodeImage(imageAnswer(7, big)));
        QImage tile(tileSide, 2, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::red);
        const std::optional<QImage> back = decodeImage(imageAnswer(7, tile));
        QVERIFY(back);
        QCOMPARE(back->pixel(3, 1), tile.pixel(3, 1));
    }

    void aFrameLongerThanTheCapIsRefused()
    {
        using namespace tovan::pdfworker;
        QByteArray buffer = framed("abc");
        qsizetype offset = 0;
        bool tooLarge = false;
        QCOMPARE(takeFrame(buffer.left(5), offset, tooLarge), std::nullopt); // not whole yet
        QCOMPARE(takeFrame(buffer, offset, tooLarge), std::optional<QByteArray>("abc"));
        QCOMPARE(offset, buffer.size());
        QByteArray huge = QByteArray::fromHex("ffffffff");
        offset = 0;
        QCOMPARE(takeFrame(huge, offset, tooLarge), std::nullopt);
        QVERIFY(tooLarge);
    }
};

TOVAN_TEST(PDFHelperTest)
#include "tst_PDFHelper.moc"
