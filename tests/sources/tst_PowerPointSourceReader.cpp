#include "OfficeStandIn.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "platform/office/LibreOfficeConverter.h"
#include "sources/model/PDFMarks.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceSwitcherArrow.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/TovanPDFView.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace powerpointsourcereadertest {
using namespace tovan;
using Face = PowerPointSourceReader::Face;
using test::OfficeStandInBehaviour;

QUrl powerPointReaderDeck(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("deck");
    return QUrl::fromLocalFile(path);
}

// Member order matters: the converter is declared after the folder, so it is destroyed first,
// while its program and profile folder still exist.
struct PowerPointReaderRig {
    QTemporaryDir dir;
    std::unique_ptr<LibreOfficeConverter> converter;
    explicit PowerPointReaderRig(OfficeStandInBehaviour behaviour, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                 const QList<QStringList>& slides = {{QStringLiteral("Slide one")}, {QStringLiteral("Slide two")}})
    {
        // A 720 by 405 page has the 16:9 shape of a widescreen slide. Each inner list of `slides`
        // gives one page and its lines of text.
        const QString program = test::writeOfficeStandIn(dir.path(), behaviour, test::makePDF(slides, QSizeF(720, 405)));
        converter = std::make_unique<LibreOfficeConverter>(
            LibreOfficeConverter::Options{program, dir.filePath(QStringLiteral("profile")), timeout});
    }
};

class PowerPointSourceReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void faces_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("face");
        QTest::newRow("converted") << int(OfficeStandInBehaviour::convert) << int(Face::slides);
        QTest::newRow("conversion fails") << int(OfficeStandInBehaviour::fail) << int(Face::unavailable);
        QTest::newRow("conversion stalls") << int(OfficeStandInBehaviour::hang) << int(Face::unavailable);
    }
    void faces()
    {
        QFETCH(int, behaviour);
        QFETCH(int, face);
        // The short limit is there for the stalling row, which ends only by running out of time;
        // 400 ms keeps that well inside the 20 s wait below.
        PowerPointReaderRig rig(OfficeStandInBehaviour(behaviour), std::chrono::milliseconds(400));
        PowerPointSourceReader reader(powerPointReaderDeck(rig.dir.path(), QStringLiteral("deck.pptx")), nullptr,
                                      rig.converter.get());
        reader.resize(640, 480);
        // Nothing has run the event loop yet, so the reader must still be converting here, even in
        // the rows that fail.
        QCOMPARE(reader.face(), Face::converting);
        // Waits for any final face rather than the expected one, so a wrong result fails at the
        // next comparison instead of using up the whole timeout.
        QTRY_VERIFY_WITH_TIMEOUT(reader.face() != Face::converting, 20000);
        QCOMPARE(int(reader.face()), face);
        if (reader.face() == Face::slides) {
            QCOMPARE(reader.pdfView()->pageCount(), 2);
            QVERIFY(QFile::exists(rig.dir.filePath(QStringLiteral("deck.pdf"))));
        } else {
            QCOMPARE(reader.unavailableLabel()->text(), QStringLiteral("This PowerPoint could not be previewed on this computer."));
            QCOMPARE(reader.unavailableLabel()->textFormat(), Qt::PlainText);
        }
    }

    void withoutLibreOfficeTheLabelShows()
    {
        QTemporaryDir dir;
        // No program exists at this path, so the reader must be unavailable straight after
        // construction, with no wait.
        LibreOfficeConverter converter(LibreOfficeConverter::Options{dir.filePath(QStringLiteral("missing")), {}, std::chrono::seconds(5)});
        PowerPointSourceReader reader(powerPointReaderDeck(dir.path(), QStringLiteral("deck.pptx")), nullptr, &converter);
        QCOMPARE(reader.face(), Face::unavailable);
        // The reader itself is never shown, so `isVisible()` would be false; `isVisibleTo` asks
        // whether the label would appear if its parent did.
        QVERIFY(reader.unavailableLabel()->isVisibleTo(&reader));
        // A remote address is never converted.
        reader.setURL(QUrl(QStringLiteral("https://example.com/deck.pptx")));
        QCOMPARE(reader.face(), Face::unavailable);
    }

    void oneConversionPerFile()
    {
        PowerPointReaderRig rig(OfficeStandInBehaviour::convert);
        const QUrl deck = powerPointReaderDeck(rig.dir.path(), QStringLiteral("deck.pptx"));
        PowerPointSourceReader first(deck, nullptr, rig.converter.get());
        // Built before the event loop runs, so this reader asks for the deck while the first one's
        // conversion is still unfinished. The count of 1 below proves that both are served by one
        // run.
        PowerPointSourceReader second(deck, nullptr, rig.converter.get());
        QTRY_VERIFY_WITH_TIMEOUT(first.face() == Face::slides && second.face() == Face::slides, 20000);
        QCOMPARE(rig.converter->startedCount(), 1);

        // The same file again changes nothing; another one is converted in its place.
        QSignalSpy faces(&first, &PowerPointSourceReader::faceChanged);
        first.setURL(deck);
        QCOMPARE(faces.size(), 0);
        QCOMPARE(first.face(), Face::slides);
        first.setURL(powerPointReaderDeck(rig.dir.path(), QStringLiteral("other.ppt")));
        QCOMPARE(first.face(), Face::converting);
        QTRY_VERIFY_WITH_TIMEOUT(first.face() == Face::slides, 20000);
        QCOMPARE(rig.converter->startedCount(), 2);
        // A later reader of the first file reuses its PDF.
        PowerPointSourceReader third(deck, nullptr, rig.converter.get());
        QTRY_VERIFY_WITH_TIMEOUT(third.face() == Face::slides, 20000);
        // Still 2: converting the other deck in between did not discard the first deck's result.
        QCOMPARE(rig.converter->startedCount(), 2);
    }

    // A citation into slide 3 of a four-slide deck brings slide 3 into view with the cited line
    // marked, once per navigation request, as a PDF citation brings its page. Before, the slides
    // stayed on slides 1 and 2 with nothing marked while the header said "Slide 3 of 4".
    void aCitationBringsItsSlideIntoViewMarked()
    {
        const QString quote = QStringLiteral("The glomerulus filters blood under pressure.");
        PowerPointReaderRig rig(OfficeStandInBehaviour::convert, std::chrono::seconds(20),
                                {{QStringLiteral("The kidney")},
                                 {QStringLiteral("Two kidneys hold a million nephrons.")},
                                 {QStringLiteral("Filtration"), quote},
                                 {QStringLiteral("The loop of Henle takes water back.")}});
        PowerPointSourceReader reader(powerPointReaderDeck(rig.dir.path(), QStringLiteral("deck.pptx")), nullptr,
                                      rig.converter.get());
        reader.resize(640, 420);
        // Shown so that the viewport has a real size and scroll position for the checks below.
        reader.show();
        QList<qint64> handedBack;
        SourceAnswerCitation citation;
        citation.id = QUuid::createUuid();
        citation.pageNumber = 3;
        citation.quoteText = quote;
        PDFDocumentInputs in;
        // Inputs and citations count slides from 1, while the PDF view counts from 0: slide 3 here
        // is page 2 in the checks below.
        in.page = 3;
        in.setPage = [&handedBack](qint64 page) { handedBack << page; };
        in.citations = {citation};
        in.focusedCitationID = citation.id;
        in.passageNavigationRequestID = QUuid::createUuid();
        // Given while the deck is still converting, so the reader has to hold the request until
        // there are slides to move to.
        reader.setInputs(in);
        QTRY_VERIFY_WITH_TIMEOUT(reader.face() == Face::slides, 20000);
        TovanPDFView* view = reader.pdfView();
        QCOMPARE(view->pageCount(), 4);
        // A slide counts as in view when its centre lies inside the viewport and its top edge is
        // not cut off, with one pixel allowed for rounding.
        const auto slideInView = [view](int page) {
            const QRectF slide = view->viewRect(page, QRectF(QPointF(0, 0), view->pageSize(page)));
            return QRectF(view->viewport()->rect()).contains(slide.center()) && slide.top() >= -1;
        };
        // Finds the citation's mark by the name derived from its ID, so other overlays on the page
        // do not count.
        const auto marked = [view, &citation](int page) {
            const QString name = pdfmarks::userName(PDFReaderMarkKind::citation, citation.id);
            for (const PDFOverlay& overlay : view->overlays(page))
                if (overlay.userName == name)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(marked(2), 10000);
        QTRY_COMPARE(view->currentPage(), 2);
        QVERIFY(slideInView(2));
        QVERIFY(!marked(0) && !marked(1) && !marked(3));
        // Slides fill the width whatever the zoom.
        QCOMPARE(view->scaleFactor(), pdfmarks::fitScale(view->fitWidth(), view->pageSize(0).width()));

        // Scrolled back to the first slide, the slide is handed back; the same citation asked for
        // again comes back into view.
        view->goToPage(0);
        QTRY_VERIFY(handedBack.contains(1));
        in.page = 1;
        // The request ID is unchanged, so although the citation is still focused, the view must
        // stay on the first slide.
        reader.setInputs(in);
        QCOMPARE(view->currentPage(), 0);
        // Only the ID changes: a new one makes the same citation a new request, which wins over
        // `in.page`, still 1.
        in.passageNavigationRequestID = QUuid::createUuid();
        reader.setInputs(in);
        QTRY_COMPARE(view->currentPage(), 2);
        QVERIFY(slideInView(2));
    }

    void viewChoices()
    {
        QCOMPARE(powerPointView::allCases.size(), 2u);
        QCOMPARE(powerPointView::rawValue(PowerPointView::slides), QStringLiteral("slides"));
        QCOMPARE(powerPointView::rawValue(PowerPointView::outline), QStringLiteral("outline"));
        QCOMPARE(powerPointView::allCases.front(), PowerPointView::slides);
    }

    void switcherArrows()
    {
        // Spans x from 10 to 50 and y from 20 to 50, so the tip is expected at the middle of the
        // top edge, x = 10 + 40 / 2 = 30, and the base corners at y = 50.
        const QRectF r(10, 20, 40, 30);
        const QPainterPath filled = sourceSwitcherArrow::filled(r);
        QCOMPARE(filled.elementCount(), 4); // three corners and the closing line
        QCOMPARE(QPointF(filled.elementAt(0)), QPointF(30, 20));
        QCOMPARE(QPointF(filled.elementAt(1)), QPointF(50, 50));
        QCOMPARE(QPointF(filled.elementAt(2)), QPointF(10, 50));
        QCOMPARE(QPointF(filled.elementAt(3)), QPointF(30, 20));
        // Drawn from bottom left over the tip to bottom right; a fourth element would mean that
        // the stroke had been closed along the base.
        const QPainterPath chevron = sourceSwitcherArrow::outline(r);
        QCOMPARE(chevron.elementCount(), 3); // open
        QCOMPARE(QPointF(chevron.elementAt(0)), QPointF(10, 50));
        QCOMPARE(QPointF(chevron.elementAt(1)), QPointF(30, 20));
        QCOMPARE(QPointF(chevron.elementAt(2)), QPointF(50, 50));
    }
};

TOVAN_TEST(PowerPointSourceReaderTest)
} // namespace powerpointsourcereadertest

#include "tst_PowerPointSourceReader.moc"
