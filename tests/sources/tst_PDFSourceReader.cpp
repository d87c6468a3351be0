/*
 * Drives the PDF reader and its selection toolbar as real widgets, with clicks and selections
 * going in and recorded handler calls coming out. In the reader tests a Rig holds the session, the
 * handlers and the reader: a test adjusts the rig's value, calls make() and waits for the pages,
 * then selects a passage and clicks. Later changes to the value reach the reader through update().
 * The toolbar tests build the bar alone and check its layout, hover and transitions. Both groups
 * set the shared motion preference and hand it back afterwards, as it outlives a single test.
 */
#include "TestPDF.h"
#include "TestRegistry.h"

#include "sources/model/PDFDocumentLoad.h"
#include "sources/view/PDFKitView.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace pdfsourcereadertest {
using namespace tovan;

// Pads the number with zeros to the twelve digits of the last group, so 7 gives an id ending in
// 000000000007. Different numbers give different ids that stay the same from run to run.
QUuid uuidOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// A reader over a session that already holds a two-page document, with every handler recorded.
struct Rig {
    // Declared before the reader so that it is destroyed after it: the value given to the reader
    // points at this session. The handlers also capture the rig's own address, so a rig must stay
    // where it was built.
    PDFReaderSession session;
    PDFSourceReader::Value value;
    std::unique_ptr<PDFSourceReader> reader;
    QStringList calls;
    QList<SourceReaderSelection> passages;
    QList<SourceAnnotationColor> colours;
    QList<QUuid> selectedIDs;
    int pages = 0;

    Rig()
    {
        // With the override on, the toolbar appears and goes without a transition, so tests can
        // check it straight after a click.
        TovanMotionPreference::shared().setOverride(true);
        // The document is built in memory and put into the session before a reader exists, so
        // nothing has to be fetched from the url below.
        session.document = pdfdocument::open(test::makePDF({{QStringLiteral("Sunlight is scattered by the air."),
                                                              QStringLiteral("Blue light scatters the most.")},
                                                             {QStringLiteral("A second page.")}}),
                                             true)
                               ->document;
        value.url = QUrl(QStringLiteral("https://files.example/sky.pdf"));
        value.session = &session;
        // Handlers note their name in calls and their argument in a separate list. Comparing calls
        // with a one-entry list thus proves both that the right handler ran and that no other did.
        value.saveHighlight = [this](const SourceReaderSelection& s, SourceAnnotationColor c) {
            calls << "saveHighlight";
            passages << s;
            colours << c;
        };
        value.askQuestion = [this](const SourceReaderSelection& s) { calls << "askQuestion"; passages << s; };
        value.explainSelection = [this](const SourceReaderSelection& s) { calls << "explainSelection"; passages << s; };
        value.addToQuestion = [this](const SourceReaderSelection& s) { calls << "addToQuestion"; passages << s; };
        value.selectAnnotation = [this](QUuid id) { calls << "selectAnnotation"; selectedIDs << id; };
        value.selectQuestion = [this](QUuid id) { calls << "selectQuestion"; selectedIDs << id; };
        value.selectCitation = [this](QUuid id) { calls << "selectCitation"; selectedIDs << id; };
    }
    // Runs also when a failed check returns early from a test, so the preference isn't left set
    // for the tests that follow.
    ~Rig() { TovanMotionPreference::shared().setOverride(std::nullopt); }
    // Builds and shows the reader, then waits until it has reported both pages; false means the
    // wait timed out. Changes to the value that the reader needs from the start must be made
    // before this call.
    bool make()
    {
        // A second make() would otherwise find the 2 from the first reader and return before the
        // new one has reported.
        pages = 0;
        value.pageCountChanged = [this](qint64 n) { pages = int(n); };
        reader = std::make_unique<PDFSourceReader>(value, nullptr);
        reader->resize(700, 500);
        reader->show();
        return QTest::qWaitFor([this] { return pages == 2; });
    }
    void update() { reader->setValue(value); }
    // Selects the first line's "Sunlight is scattered" in the page view, as a drag would.
    void selectPassage()
    {
        TovanPDFView* view = reader->pdfView();
        view->setCurrentSelection(std::nullopt); // the same selection again would not be reported
        // The range is read asynchronously, so waitFor runs the event loop until it is there. Page
        // 0 and 21 characters from offset 0 cover exactly "Sunlight is scattered".
        view->setCurrentSelection(QCoro::waitFor(view->selectionForRange(0, 0, 21)));
    }
    // Clicks the middle of a button, in the toolbar's own coordinates. The button must be among
    // those the toolbar currently shows.
    void click(SourceSelectionToolbar::Action action)
    {
        SourceSelectionToolbar* bar = reader->toolbar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(action).center().toPoint());
    }
};

} // namespace pdfsourcereadertest

class PDFSourceReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selectionShowsTheToolbarOverThePassage()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        QVERIFY(rig.make());
        QVERIFY(!rig.reader->isToolbarShown());
        rig.selectPassage();
        QVERIFY(rig.reader->selection());
        QCOMPARE(rig.reader->selection()->text, QStringLiteral("Sunlight is scattered"));
        // The selection counts pages from 1, while the view's calls count from 0.
        QCOMPARE(rig.reader->selection()->pageNumber, 1);
        QVERIFY(rig.reader->isToolbarShown());
        // Centred at the placement rule's point for the anchor the bridge reported.
        const QPointF centre = pdfmarks::toolbarCenter(rig.reader->selectionPoint(), QSizeF(rig.reader->size()));
        // The bar's rectangle is relative to the toolbar widget; adding the widget's position puts
        // it in the reader's coordinates, where the expected centre is.
        const QRectF bar = rig.reader->toolbar()->barRect().translated(rig.reader->toolbar()->pos());
        // A widget sits on whole pixels while the rule works in fractions, hence the tolerance of
        // one point.
        QVERIFY(qAbs(bar.center().x() - centre.x()) <= 1 && qAbs(bar.center().y() - centre.y()) <= 1);
        // The selection going away takes the toolbar with it.
        rig.reader->pdfView()->setCurrentSelection(std::nullopt);
        QVERIFY(!rig.reader->selection());
        QVERIFY(!rig.reader->isToolbarShown());
    }

    // Turning highlighting off withholds the selection from the reader's state, though the view
    // still selects text and the bridge still reports where.
    void withoutHighlightingTheToolbarNeverShows()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        rig.value.allowsHighlighting = false;
        QVERIFY(rig.make());
        rig.selectPassage();
        QVERIFY(!rig.reader->selection());
        QVERIFY(!rig.reader->isToolbarShown());
        QVERIFY(rig.reader->selectionPoint() != QPointF(0, 0)); // the anchor is still kept
    }

    void everyActionCallsItsHandlerThenClears_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("handler");
        using A = tovan::SourceSelectionToolbar::Action;
        QTest::newRow("highlight") << int(A::highlight) << false << "saveHighlight";
        QTest::newRow("explain") << int(A::explain) << false << "explainSelection";
        QTest::newRow("ask") << int(A::question) << false << "askQuestion";
        // The same button has two handlers: with a draft open it adds to that draft, otherwise it
        // asks a new question.
        QTest::newRow("add to the draft") << int(A::question) << true << "addToQuestion";
    }
    void everyActionCallsItsHandlerThenClears()
    {
        using namespace pdfsourcereadertest;
        QFETCH(int, action);
        QFETCH(bool, draft);
        QFETCH(QString, handler);
        Rig rig;
        rig.value.hasActiveQuestionDraft = draft;
        bool clearedFirst = false;
        // Replaces the rig's handler to look at the reader while the call is running; afterwards
        // the selection is gone either way and the order could not be told.
        rig.value.saveHighlight = [&](const SourceReaderSelection& s, SourceAnnotationColor c) {
            clearedFirst = !rig.reader->selection();
            rig.calls << "saveHighlight";
            rig.passages << s;
            rig.colours << c;
        };
        QVERIFY(rig.make());
        rig.selectPassage();
        // Copied before the click, because the click clears the selection it is compared with.
        const SourceReaderSelection shown = *rig.reader->selection();
        rig.click(SourceSelectionToolbar::Action(action));
        QCOMPARE(rig.calls, QStringList{handler});
        QCOMPARE(rig.passages, QList<SourceReaderSelection>{shown});
        if (handler == u"saveHighlight") {
            QCOMPARE(rig.colours, QList<SourceAnnotationColor>{SourceAnnotationColor::yellow});
            QVERIFY(!clearedFirst); // the handler runs before the selection is cleared
        }
        QVERIFY(!rig.reader->selection());
        QVERIFY(!rig.reader->isToolbarShown());
    }

    // A click must close the toolbar even when nobody handles the action. An open draft without
    // its handler must also not fall back to asking a new question, which calls staying empty
    // proves.
    void missingHandlersStillClear()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        rig.value.saveHighlight = {};
        rig.value.addToQuestion = {};
        rig.value.hasActiveQuestionDraft = true;
        QVERIFY(rig.make());
        rig.selectPassage();
        rig.click(SourceSelectionToolbar::Action::highlight);
        QVERIFY(!rig.reader->isToolbarShown());
        rig.selectPassage();
        QCOMPARE(rig.reader->toolbar()->title(SourceSelectionToolbar::Action::question), QStringLiteral("Add to question"));
        rig.click(SourceSelectionToolbar::Action::question); // never askQuestion, even without addToQuestion
        QVERIFY(rig.calls.isEmpty());
        QVERIFY(!rig.reader->isToolbarShown());
        // Without an explain handler there is no Explain button.
        rig.value.explainSelection = {};
        // The reader already exists, so the changed value has to be handed over again.
        rig.update();
        rig.selectPassage();
        // Highlight stays although its handler is empty too: a missing handler removes a button
        // for Explain alone.
        QCOMPARE(rig.reader->toolbar()->actions(),
                 (QList<SourceSelectionToolbar::Action>{SourceSelectionToolbar::Action::highlight, SourceSelectionToolbar::Action::question}));
    }

    // The three kinds share one click path and differ just in the handler that receives the id.
    void markClicksClearTheSelectionAndSelect_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("handler");
        QTest::newRow("annotation") << int(tovan::PDFReaderMarkKind::annotation) << "selectAnnotation";
        QTest::newRow("question") << int(tovan::PDFReaderMarkKind::question) << "selectQuestion";
        QTest::newRow("citation") << int(tovan::PDFReaderMarkKind::citation) << "selectCitation";
    }
    void markClicksClearTheSelectionAndSelect()
    {
        using namespace pdfsourcereadertest;
        QFETCH(int, kind);
        QFETCH(QString, handler);
        Rig rig;
        QVERIFY(rig.make());
        TovanPDFView* view = rig.reader->pdfView();
        const PDFTextSelection line = QCoro::waitFor(view->selectionForRange(0, 0, 8)); // "Sunlight"
        // The overlay is put on the view directly, under a name in the app's format. The click can
        // find its kind and id from that name, without a matching entry in the reader's value.
        view->addOverlay(0, {line.pieces.first().lines.first(), Qt::yellow, pdfmarks::userName(PDFReaderMarkKind(kind), uuidOf(7))});
        // Selecting first gives the click something to clear; without it the last two checks would
        // pass even if the click cleared nothing.
        rig.selectPassage();
        QVERIFY(rig.reader->isToolbarShown());
        // Page coordinates are turned into viewport coordinates, since the click is sent to the
        // viewport.
        const QPoint at = view->viewRect(0, line.pieces.first().lines.first()).center().toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(rig.calls, QStringList{handler});
        QCOMPARE(rig.selectedIDs, QList<QUuid>{uuidOf(7)});
        QVERIFY(!rig.reader->selection());
        QVERIFY(!rig.reader->isToolbarShown());
    }

    // The document belongs to the session and outlives a reader. A new reader must show the very
    // same object instead of loading it again, and the session must point at the new view.
    void aRebuiltReaderReusesTheSessionDocument()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        QVERIFY(rig.make());
        const auto document = rig.session.document;
        // The old reader goes first, so that two readers never hold the session at once.
        rig.reader.reset();
        QVERIFY(rig.make());
        QCOMPARE(rig.reader->pdfView()->sharedDocument(), document);
        QCOMPARE(rig.session.view.data(), rig.reader->pdfView());
    }

    // The match a search shows is no passage the learner selected: no toolbar comes over it, while
    // the search stands or after it is cleared; one the learner selects then brings it.
    void aSearchMatchBringsNoToolbar()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        rig.value.query = QStringLiteral("blue");
        QVERIFY(rig.make());
        TovanPDFView* view = rig.reader->pdfView();
        // The search runs asynchronously, so its match appears some time after the pages do. It
        // ignores case: the query "blue" finds "Blue".
        QVERIFY(QTest::qWaitFor([&] { return view->currentSelection().has_value(); }));
        QCOMPARE(view->currentSelection()->text(), QStringLiteral("Blue"));
        // The view has a selection here while the reader reports none; the toolbar follows the
        // reader's.
        QVERIFY(!rig.reader->selection());
        QVERIFY(!rig.reader->isToolbarShown());
        rig.value.query.clear();
        rig.update();
        QVERIFY(!view->currentSelection());
        QVERIFY(!rig.reader->isToolbarShown());
        rig.selectPassage();
        QVERIFY(rig.reader->isToolbarShown());
    }

    // A highlight made from the toolbar shows on the page in the colour it has: the selection's
    // yellow tint is gone from over it (over blue it read green).
    void aHighlightMadeShowsItsOwnColour()
    {
        using namespace pdfsourcereadertest;
        Rig rig;
        QVERIFY(rig.make());
        rig.selectPassage();
        rig.click(SourceSelectionToolbar::Action::highlight);
        TovanPDFView* view = rig.reader->pdfView();
        QVERIFY(!view->currentSelection());
        // The host keeps the passage as a highlight; the learner recolours it blue.
        SourceAnnotation mark;
        mark.id = uuidOf(3);
        mark.pageNumber = 1;
        mark.selectedText = rig.passages.first().text;
        mark.color = SourceAnnotationColor::blue;
        // The locator places the mark by the offsets of the recorded passage, so it covers the
        // same words the learner selected.
        mark.locator = SourceAnnotationLocator{};
        mark.locator->pageNumber = 1;
        mark.locator->startOffset = rig.passages.first().startOffset;
        mark.locator->endOffset = rig.passages.first().endOffset;
        rig.value.annotations = {mark};
        rig.update();
        QList<PDFOverlay> placed;
        // Marks are placed only after their text ranges have been read. Waiting for the bridge to
        // finish as well makes sure that placed holds the final overlays.
        QVERIFY(QTest::qWaitFor([&] {
            placed = view->overlays(0);
            return !placed.isEmpty() && !rig.reader->bridge()->isReadingRanges();
        }));
        // Grabbing the view before its tiles are drawn would sample a page that is still
        // incomplete.
        QVERIFY(QTest::qWaitFor([&] { return view->renderCount() > 0 && view->pendingTiles() == 0; }));
        const QImage shown = view->viewport()->grab().toImage();
        const QRect line = view->viewRect(0, placed.first().bounds).toAlignedRect().intersected(shown.rect());
        QVERIFY(!line.isEmpty());
        // The page's white under the tint, its glyphs left out.
        double red = 0, green = 0, blue = 0;
        int n = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) {
                // The rectangle is in logical points but the image is in device pixels, so on a
                // display with a ratio of 2 the point (10, 20) is read at (20, 40).
                const QColor c = shown.pixelColor(QPoint(x, y) * shown.devicePixelRatio());
                // Dark pixels are glyphs and would pull the colour towards black.
                if (c.lightnessF() < 0.5)
                    continue;
                red += c.redF(), green += c.greenF(), blue += c.blueF(), ++n;
            }
        QVERIFY(n > 0);
        // The sums can be compared directly as they cover the same pixels; dividing by n is needed
        // just for the message. A yellow tint left over the blue would raise green and fail this.
        QVERIFY2(blue > green && blue > red, qPrintable(QStringLiteral("the mark reads rgb(%1, %2, %3)")
                                                            .arg(red / n, 0, 'f', 2)
                                                            .arg(green / n, 0, 'f', 2)
                                                            .arg(blue / n, 0, 'f', 2)));
    }
};

// Tests the toolbar without a reader: its buttons follow from the configuration, and what it shows
// on a hover or a transition is read back through its accessors.
class SourceSelectionToolbarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Explain appears when it has an action, and a draft changes the title of the last button but
    // not its symbol. There is one divider fewer than buttons: two buttons have one, three have
    // two.
    void buttonsTitlesAndDividers_data()
    {
        QTest::addColumn<bool>("explain");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("dividers");
        QTest::newRow("no explain") << false << false << QStringList{"Highlight", "Ask a question"} << 1;
        QTest::newRow("explain") << true << false << QStringList{"Highlight", "Explain", "Ask a question"} << 2;
        QTest::newRow("draft") << true << true << QStringList{"Highlight", "Explain", "Add to question"} << 2;
    }
    void buttonsTitlesAndDividers()
    {
        using namespace tovan;
        QFETCH(bool, explain);
        QFETCH(bool, draft);
        QFETCH(QStringList, titles);
        QFETCH(int, dividers);
        SourceSelectionToolbar::Configuration c;
        c.hasActiveQuestionDraft = draft;
        if (explain)
            c.explainAction = [] {};
        SourceSelectionToolbar bar(c);
        QStringList shown;
        for (const auto action : bar.actions())
            shown << bar.title(action);
        QCOMPARE(shown, titles);
        QCOMPARE(bar.dividerRects().size(), dividers);
        QCOMPARE(bar.symbol(SourceSelectionToolbar::Action::question), QStringLiteral("plus.bubble"));
        QCOMPARE(bar.symbol(SourceSelectionToolbar::Action::highlight), QStringLiteral("highlighter"));
        // Buttons are 34 high and sit edge to edge with the dividers between them.
        double x = bar.barRect().left();
        for (const auto action : bar.actions()) {
            const QRectF r = bar.buttonRect(action);
            QCOMPARE(r.height(), 34.0);
            QCOMPARE(r.left(), x);
            // The next button starts one point further right, which leaves room for the divider.
            x = r.right() + 1;
        }
        // After the last button x has stepped over a divider that isn't there, so one point is
        // taken back before comparing with the bar's end.
        QCOMPARE(x - 1, bar.barRect().right());
    }

    // The outer buttons follow the rounded ends of the bar, so their hover fill rounds two
    // corners; the middle button stays square. The rest of the test follows the hover through
    // entering, leaving and showing again.
    void hoverRoundsOnlyTheOuterCorners()
    {
        using namespace tovan;
        using A = SourceSelectionToolbar::Action;
        SourceSelectionToolbar::Configuration c;
        c.explainAction = [] {};
        SourceSelectionToolbar bar(c);
        bar.show();
        QCOMPARE(bar.hoverCorners(A::highlight), (QList<Qt::Corner>{Qt::TopLeftCorner, Qt::BottomLeftCorner}));
        QCOMPARE(bar.hoverCorners(A::question), (QList<Qt::Corner>{Qt::TopRightCorner, Qt::BottomRightCorner}));
        QVERIFY(bar.hoverCorners(A::explain).isEmpty());
        const QPointF p = bar.buttonRect(A::explain).center();
        // Sent straight to the widget, so the result doesn't depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, p, bar.mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&bar, &move);
        QCOMPARE(bar.hoveredAction(), A::explain);
        QCOMPARE(bar.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        QCOMPARE(bar.hoveredAction(), std::nullopt);
        // Shown afresh, nothing is hovered.
        QApplication::sendEvent(&bar, &move);
        // Hidden while still hovered and with no leave event sent, so present() has to drop the
        // old hover itself.
        bar.hide();
        bar.present();
        QCOMPARE(bar.hoveredAction(), std::nullopt);
    }

    // Runs the same present and dismiss twice, with motion and without. With motion both take time
    // and the bar stays visible until its dismissal ends; without it both are complete when the
    // call returns.
    void transitionOnlyWithMotion()
    {
        using namespace tovan;
        SourceSelectionToolbar bar({});
        // An explicit false forces motion on, so the system's own setting can't change the
        // outcome.
        TovanMotionPreference::shared().setOverride(false);
        bar.present();
        QVERIFY(bar.transitionProgress() < 1.0);
        QVERIFY(QTest::qWaitFor([&] { return bar.transitionProgress() == 1.0; }));
        bar.dismiss();
        QVERIFY(bar.isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !bar.isVisible(); }));
        TovanMotionPreference::shared().setOverride(true);
        bar.present();
        QCOMPARE(bar.transitionProgress(), 1.0);
        bar.dismiss();
        QVERIFY(!bar.isVisible());
        // Clears the override, as the preference is shared by the whole test program.
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }
};

// The classes use Q_OBJECT in a .cpp file, so the moc output has to be included at the end, after
// their definitions.
TOVAN_TEST(PDFSourceReaderTest)
TOVAN_TEST(SourceSelectionToolbarTest)
#include "tst_PDFSourceReader.moc"
