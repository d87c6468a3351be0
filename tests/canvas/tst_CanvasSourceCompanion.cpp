/*
 * Drives the source companion panel against a fake repository and a reader body that records what
 * it is handed, and checks the effects on the shared reader model, the workspace list and the
 * owner's callbacks. A test builds its inputs, calls the rig's make, changes the inputs with
 * setInputs or hides and shows the panel, then settles the event loop before looking. The reader
 * model outlives a panel, so it carries the ids of the last navigation and the last draft removal
 * that were applied. The first tests call the anchor functions directly and need no widget.
 */
#include "CompanionSourceRepository.h"
#include "CanvasFixtures.h"
#include "ManualClock.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/panels/CanvasSourceCompanionAnchors.h"
#include "sources/model/SourceReaderSessionCache.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace tovan::canvassourcecompanion_test {

using test::CompanionRepository;

// Equal numbers give equal ids, and the tests depend on it: linkedSource(31, ...) is this same
// source, which is why its row in the file switcher counts as the current one. Changing a number
// here means changing it in the tests that spell it out.
const QUuid kSource = test::uuidN(31);
const QUuid kOtherSource = test::uuidN(32);
const QUuid kWorkspace = test::uuidN(41);
const QUuid kOtherWorkspace = test::uuidN(42);
const QUuid kNotebook = test::uuidN(900);

SourceDirectoryItem directoryItem(int n, const QString& title)
{
    SourceDirectoryItem item;
    item.id = test::uuidN(n);
    item.title = title;
    item.mimeType = QStringLiteral("application/pdf");
    return item;
}

// The workspace is fixed to kWorkspace and the source is marked available, so a linked source and
// a directoryItem with the same number describe one file seen from two sides.
CanvasSourceSummary linkedSource(int n, const QString& title)
{
    CanvasSourceSummary s;
    s.id = test::uuidN(n);
    s.workspaceId = kWorkspace;
    s.title = title;
    s.mimeType = QStringLiteral("application/pdf");
    s.available = true;
    return s;
}

// A question asked from `source`, with an anchor quote unless it is blank.
CanvasQuestion askedFrom(int n, std::optional<QUuid> source, const QString& quote = QStringLiteral("  light scatters  "))
{
    // The default quote has spaces on both ends, so a test that expects "light scatters" also
    // proves the trimming. The annotation id is 700 + n, for example 701 for question 1, which
    // keeps it apart from the other ids used here.
    CanvasQuestion q = test::makeQuestion(n, n);
    q.sourceId = source;
    CanvasSourceAnchor anchor;
    anchor.pageNumber = 3;
    anchor.sectionLabel = QStringLiteral("Scattering");
    anchor.quoteText = quote;
    anchor.timestamp = 12.5;
    anchor.startOffset = 10;
    anchor.endOffset = 24;
    anchor.annotationId = test::uuidN(700 + n);
    q.sourceAnchor = anchor;
    q.answerStatus = CanvasAnswerStatus::streaming;
    return q;
}

// Page 7 and "Cited section" differ on purpose from page 3 and "Scattering" in askedFrom, so an
// expected locator shows which of the two supplied it. Claim and chunk ids derive from n: citation
// 60 gets claim 160 and chunk 260.
CanvasCitation citationOf(int n, int question, const QUuid& source, const QString& quote, bool available = true)
{
    CanvasCitation c;
    c.id = test::uuidN(n);
    c.questionId = test::uuidN(question);
    c.claimId = test::uuidN(n + 100);
    c.chunkId = test::uuidN(n + 200);
    c.sourceId = source;
    c.sourceTitle = QStringLiteral("Optics");
    c.pageNumber = 7;
    c.sectionLabel = QStringLiteral("Cited section");
    c.quoteText = quote;
    c.sourceAvailable = available;
    return c;
}

SourceReaderSelection passage(const QString& text = QStringLiteral("Light scatters in air"))
{
    SourceReaderSelection s;
    s.pageNumber = 2;
    s.text = text;
    return s;
}

// A fresh id is made on each call, so two removals of an equal passage are still two separate
// requests. Build the value once and reuse it when a test means the same removal.
CanvasDraftContextRemoval removalOf(const QUuid& source, const SourceReaderSelection& selection)
{
    return {QUuid::createUuid(), source, selection, std::nullopt};
}

// Leaves the workspace, questions, citation and request unset, so each test turns on just the
// input it is about.
CanvasSourceCompanion::Inputs companionInputs()
{
    CanvasSourceCompanion::Inputs in;
    in.sourceID = kSource;
    return in;
}

// A reader body that only records what the companion hands it.
class RecordingReaderBody : public CanvasSourceReaderBody {
public:
    using CanvasSourceReaderBody::CanvasSourceReaderBody;
    CanvasSourceReaderActions actions;
    int updates = 0;
    void setActions(CanvasSourceReaderActions a) override
    {
        // Replaces the whole set, so a test that reads body->actions after setInputs or setActions
        // sees the current callbacks and not those given at construction.
        actions = std::move(a);
        ++updates;
    }
};
class RecordingReaders : public CanvasSourceReaderFactory {
public:
    // Mutable because makeReader is const in the factory interface yet has to note what it made.
    // The QPointer turns null when the body is deleted, so a test can't reach a dead widget
    // through it.
    mutable QPointer<RecordingReaderBody> last;
    mutable std::shared_ptr<SourceReaderModel> model;
    CanvasSourceReaderBody* makeReader(std::shared_ptr<SourceReaderModel> m, CanvasSourceReaderActions actions,
                                       QWidget* parent) const override
    {
        auto* body = new RecordingReaderBody(parent);
        body->actions = std::move(actions);
        last = body;
        model = std::move(m);
        return body;
    }
};

// Members are initialized in the order they are declared, and the reader's initializer uses the
// repository, the cache and the clock, so those must stay above it. The companion is declared
// after the reader and the reader factory and is therefore destroyed before them.
struct CompanionRig {
    CompanionRepository repository;
    SourceReaderSessionCache cache;
    test::ManualClock clock;
    RecordingReaders readers;
    std::shared_ptr<SourceReaderModel> reader =
        std::make_shared<SourceReaderModel>(kSource, repository, true, cache, clock);
    std::unique_ptr<CanvasSourceCompanion> companion;
    QStringList calls;

    // Each callback writes one line of text to calls, so a test can compare both the order and the
    // arguments of everything the companion reported. The lambdas capture this, so the rig must
    // not be moved or copied while they are in use. The pop out, show canvas and return callbacks
    // stay empty here.
    CanvasSourceCompanion::Actions actions()
    {
        CanvasSourceCompanion::Actions a;
        a.explainSelection = [this](const SourceReaderSelection& s) { calls << QStringLiteral("explain ") + s.text; };
        a.attachContext = [this](const SourceReaderSelection& s) { calls << QStringLiteral("attach ") + s.text; };
        a.rememberHighlightContext = [this](const SourceReaderSelection& s, QUuid id) {
            calls << QStringLiteral("remember %1 %2").arg(s.text, id.toString(QUuid::WithoutBraces));
        };
        a.openQuestion = [this](QUuid notebook, QUuid question) {
            calls << QStringLiteral("open %1 %2").arg(notebook.toString(QUuid::WithoutBraces),
                                                      question.toString(QUuid::WithoutBraces));
        };
        a.selectSource = [this](QUuid id) { calls << QStringLiteral("select ") + id.toString(QUuid::WithoutBraces); };
        a.linkSource = [this](QUuid id) { calls << QStringLiteral("link ") + id.toString(QUuid::WithoutBraces); };
        a.addSource = [this] { calls << QStringLiteral("add"); };
        a.close = [this] { calls << QStringLiteral("close"); };
        return a;
    }
    // Builds a panel over the rig's one reader model and returns after the pending events have
    // run. The assignment constructs the new panel before it destroys an old one, so a test that
    // rebuilds calls companion.reset() first to avoid two panels on the same model. With show set
    // to false the panel stays hidden, and whatever waits for it to appear has not run yet.
    CanvasSourceCompanion& make(CanvasSourceCompanion::Inputs inputs, bool show = true)
    {
        companion = std::make_unique<CanvasSourceCompanion>(reader, repository, &readers, std::move(inputs), actions());
        companion->resize(620, 480);
        if (show)
            companion->show();
        settle();
        return *companion;
    }
    static void settle() { test::GatedSourceRepository::settle(); }
};


// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus _data. Every widget test makes its own rig, so no state passes from one to the
// next. Q_OBJECT inside a .cpp file is the reason the .moc file is included at the end.
class CanvasSourceCompanionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- Supplemental anchors ----------------------------------------------------------------

    void supplementalAnchors_data()
    {
        // The values of a row must follow this column order and match the column types exactly.
        // That is why the rows below write out std::optional<qint64>() where a bare std::nullopt
        // would have the wrong type.
        QTest::addColumn<CanvasQuestion>("question");
        QTest::addColumn<QList<CanvasCitation>>("citations");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<std::optional<qint64>>("page");
        QTest::addColumn<std::optional<QString>>("section");
        QTest::addColumn<bool>("timed");

        // With present false the remaining columns are only fillers: the test returns before it
        // compares them.
        QTest::newRow("asked from another source")
            << askedFrom(1, kOtherSource) << QList<CanvasCitation>{} << false << QString() << std::optional<qint64>()
            << std::optional<QString>() << false;
        QTest::newRow("asked from no source") << askedFrom(1, std::nullopt) << QList<CanvasCitation>{} << false
                                              << QString() << std::optional<qint64>() << std::optional<QString>()
                                              << false;
        // A usable citation is supplied as well, yet the anchor's own quote must win. The result
        // keeps page 3 and "Scattering" from the anchor, not page 7 from the citation.
        QTest::newRow("the anchor's own quote, trimmed, with its times")
            << askedFrom(1, kSource) << QList<CanvasCitation>{citationOf(60, 1, kSource, QStringLiteral("cited"))}
            << true << QStringLiteral("light scatters") << std::optional<qint64>(3)
            << std::optional<QString>(QStringLiteral("Scattering")) << true;
        // Each of the first two citations fails one condition: 60 belongs to question 2, and 61 is
        // unavailable. Citation 62 passes both, so its quote, page 7 and section are used. The
        // anchor's times describe a different place and must not be mixed in.
        QTest::newRow("blank anchor quote: the question's own available citation, no times")
            << askedFrom(1, kSource, QStringLiteral("  \n "))
            << QList<CanvasCitation>{citationOf(60, 2, kSource, QStringLiteral("another question's")),
                                     citationOf(61, 1, kSource, QStringLiteral("unavailable"), false),
                                     citationOf(62, 1, kSource, QStringLiteral("the cited passage"))}
            << true << QStringLiteral("the cited passage") << std::optional<qint64>(7)
            << std::optional<QString>(QStringLiteral("Cited section")) << false;
        // The page and section survive without a quote, but the timestamp and offsets don't: they
        // are expected only alongside the anchor's own quote.
        QTest::newRow("blank anchor quote and no citation: the anchor's place without a quote")
            << askedFrom(1, kSource, QString()) << QList<CanvasCitation>{} << true << QString()
            << std::optional<qint64>(3) << std::optional<QString>(QStringLiteral("Scattering")) << false;
        // Only the anchor is dropped; the question still names kSource as its source. That alone
        // is enough for a supplemental anchor, with an empty quote and no page or section.
        CanvasQuestion bare = askedFrom(1, kSource);
        bare.sourceAnchor.reset();
        QTest::newRow("no anchor, no citation") << bare << QList<CanvasCitation>{} << true << QString()
                                                << std::optional<qint64>() << std::optional<QString>() << false;
    }
    void supplementalAnchors()
    {
        QFETCH(CanvasQuestion, question);
        QFETCH(QList<CanvasCitation>, citations);
        QFETCH(bool, present);
        QFETCH(QString, quote);
        QFETCH(std::optional<qint64>, page);
        QFETCH(std::optional<QString>, section);
        QFETCH(bool, timed);
        const auto anchor = canvassourcecompanion::supplementalAnchor(question, kSource, citations);
        QCOMPARE(anchor.has_value(), present);
        // The absent rows end here, because the checks below dereference the anchor.
        if (!anchor)
            return;
        QCOMPARE(anchor->questionID, question.id);
        QCOMPARE(anchor->notebookID, question.canvasId);
        QCOMPARE(anchor->sourceID, kSource);
        QCOMPARE(anchor->questionText, question.questionText);
        QCOMPARE(anchor->quoteText, quote);
        QCOMPARE(anchor->locator.pageNumber, page);
        QCOMPARE(anchor->locator.sectionLabel, section);
        QCOMPARE(anchor->locator.timestamp.has_value(), timed);
        // The offsets share the flag of the timestamp, so the three appear together or not at all.
        // The numbers 10 and 24 are the ones set in askedFrom.
        QCOMPARE(anchor->locator.startOffset, timed ? std::optional<qint64>(10) : std::nullopt);
        QCOMPARE(anchor->locator.endOffset, timed ? std::optional<qint64>(24) : std::nullopt);
        QVERIFY(!anchor->locator.type && !anchor->locator.sourceFingerprint && !anchor->locator.chunkerVersion);
        // The annotation follows the question's anchor even where the quote came from a citation:
        // in the row that picks citation 62 it is still 701. Without an anchor there is none.
        QCOMPARE(anchor->annotationID, question.sourceAnchor ? question.sourceAnchor->annotationId : std::nullopt);
        QCOMPARE(anchor->answerStatus, std::optional<CanvasAnswerStatus>(question.answerStatus));
    }

    void supplementalQuestionsKeepTheCanvasOrder()
    {
        // The ids run 3, 1, 2 so that a result sorted by id would fail. Question 1 belongs to the
        // other source and drops out, which leaves 3 and then 2.
        const QList<CanvasQuestion> questions{askedFrom(3, kSource), askedFrom(1, kOtherSource), askedFrom(2, kSource)};
        const auto anchors = canvassourcecompanion::supplementalQuestions(questions, kSource, {});
        QCOMPARE(anchors.size(), 2);
        QCOMPARE(anchors[0].questionID, test::uuidN(3));
        QCOMPARE(anchors[1].questionID, test::uuidN(2));
    }

    // ---- Navigation --------------------------------------------------------------------------

    void noRequestOnEitherSideMovesNothing()
    {
        // Neither the inputs nor the fresh model hold a request id, so the two are equal and
        // appearing has nothing to apply. The tests read passageNavigationRequestID as the sign of
        // a move: an unchanged value means the reader stayed where it was.
        CompanionRig rig;
        const QUuid before = rig.reader->passageNavigationRequestID();
        auto in = companionInputs();
        in.questions = {askedFrom(1, kSource)};
        rig.make(in);
        QVERIFY(rig.reader->questions().isEmpty()); // no merge either
        QCOMPARE(rig.reader->passageNavigationRequestID(), before);
        QVERIFY(!rig.reader->lastCompanionNavigationID());
    }

    // The applied request id is kept in the reader model, not in the panel. A rebuilt or reshown
    // panel compares its request with that id, finds them equal and leaves the reader's place
    // alone. Keeping the id in the panel would send the learner back to the passage each time the
    // panel moved to another window.
    void aRequestIsAppliedOncePerReaderModel()
    {
        CompanionRig rig;
        const QUuid request = QUuid::createUuid();
        auto in = companionInputs();
        in.questions = {askedFrom(1, kSource)};
        in.focusedQuestionID = test::uuidN(1);
        in.navigationRequestID = request;
        rig.make(in);
        QCOMPARE(rig.reader->lastCompanionNavigationID(), std::optional<QUuid>(request));
        QCOMPARE(rig.reader->focusedQuestionID(), std::optional<QUuid>(test::uuidN(1)));
        QCOMPARE(rig.reader->questions().size(), 1);
        // The learner zooms; the companion is built again over the same model (moved into the window).
        rig.reader->setZoomPercent(150);
        // Taken after the zoom, so the comparisons below cover only what the second panel does.
        const QUuid moved = rig.reader->passageNavigationRequestID();
        rig.companion.reset();
        rig.make(in);
        QCOMPARE(rig.reader->zoomPercent(), 150);
        QCOMPARE(rig.reader->passageNavigationRequestID(), moved);
        // Hiding and showing again does not move it either.
        rig.companion->hide();
        rig.companion->show();
        rig.settle();
        QCOMPARE(rig.reader->zoomPercent(), 150);
        // A new request moves it again.
        in.navigationRequestID = QUuid::createUuid();
        // The focused question is unchanged and only the request id is new, so the same target is
        // navigated to again. The zoom falling from 150 back to 100 shows that the navigation
        // really ran.
        rig.companion->setInputs(in);
        rig.settle();
        QCOMPARE(rig.reader->zoomPercent(), 100);
        QVERIFY(rig.reader->passageNavigationRequestID() != moved);
        QCOMPARE(rig.reader->lastCompanionNavigationID(), in.navigationRequestID);
    }

    void aCitationWinsOverTheFocusedQuestion()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.questions = {askedFrom(1, kSource), askedFrom(2, kSource)};
        rig.make(in);
        // Opens a sidebar first, so that finding none afterwards proves that going to the citation
        // closed it.
        rig.reader->setActiveSidebar(SourceReaderSidebarMode::search);
        // The citation belongs to question 2 while question 1 is the focused one, so the two
        // targets compete within one update. The citation carries no notebook of its own, yet the
        // focused one must come out with kNotebook.
        in.citation = citationOf(60, 2, kSource, QStringLiteral("cited passage"));
        in.focusedQuestionID = test::uuidN(1);
        in.navigationRequestID = QUuid::createUuid();
        rig.companion->setInputs(in);
        rig.settle();
        QVERIFY(rig.reader->focusedCitation());
        QCOMPARE(rig.reader->focusedCitation()->id, test::uuidN(60));
        QCOMPARE(rig.reader->focusedCitation()->notebookID, kNotebook);
        QVERIFY(!rig.reader->focusedQuestionID());
        QVERIFY(!rig.reader->activeSidebar());
        // The supplemental questions are merged all the same.
        QCOMPARE(rig.reader->questions().size(), 2);
        QCOMPARE(rig.reader->citations().size(), 1);
    }

    void aCitationOfAnUnknownQuestionMovesNothing()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.questions = {askedFrom(1, kSource)};
        rig.make(in);
        const QUuid before = rig.reader->passageNavigationRequestID();
        // Question 5 is not in the inputs, so the citation can't be tied to a question and is left
        // out. The reader must keep its place instead of moving to a target it can't describe.
        in.citation = citationOf(60, 5, kSource, QStringLiteral("cited passage"));
        rig.companion->setInputs(in);
        rig.settle();
        QVERIFY(!rig.reader->focusedCitation());
        QCOMPARE(rig.reader->passageNavigationRequestID(), before);
    }

    // Two paths lead to a navigation: appearing, which compares request ids, and a changed input
    // while the panel is visible. Citation 60 arrives while hidden and without a request, so
    // neither path picks it up.
    void changeHandlersRunOnlyWhileShownAndForRealChanges()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.questions = {askedFrom(1, kSource)};
        rig.make(in, false);
        // Not shown: a new citation does nothing yet.
        in.citation = citationOf(60, 1, kSource, QStringLiteral("cited passage"));
        rig.companion->setInputs(in);
        rig.settle();
        QVERIFY(!rig.reader->focusedCitation());
        // Shown with the same request as the model (none): nothing on appearing.
        rig.companion->show();
        rig.settle();
        QVERIFY(!rig.reader->focusedCitation());
        // Equal inputs again: no handler runs.
        const QUuid before = rig.reader->passageNavigationRequestID();
        rig.companion->setInputs(in);
        rig.settle();
        QCOMPARE(rig.reader->passageNavigationRequestID(), before);
        // Another citation: navigates (and the citations it adds run it once more, without change).
        in.citation = citationOf(61, 1, kSource, QStringLiteral("another passage"));
        rig.companion->setInputs(in);
        rig.settle();
        QCOMPARE(rig.reader->focusedCitation()->id, test::uuidN(61));
        // One citation, not two: 61 was merged on its change, while 60, which was set while the
        // panel was hidden, never reached the model.
        QCOMPARE(rig.reader->citations().size(), 1);
    }

    // The request names question 9 before the model knows it, so there is nothing to focus at
    // first. The target stays pending, and when the model's questions change it is looked up
    // again. That lookup runs from the event loop, so the focus is still empty straight after the
    // merge and set once the events have run.
    void aFocusedQuestionFoundOnlyWhenTheReaderLearnsIt()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.focusedQuestionID = test::uuidN(9); // not asked from this source on the canvas
        in.navigationRequestID = QUuid::createUuid();
        rig.make(in);
        QVERIFY(!rig.reader->focusedQuestionID());
        SourceQuestionAnchor learned;
        learned.questionID = test::uuidN(9);
        learned.notebookID = kNotebook;
        learned.sourceID = kSource;
        learned.questionText = QStringLiteral("Why red?");
        learned.quoteText = QStringLiteral("sunsets are red");
        learned.locator.pageNumber = 2;
        rig.reader->mergeSupplementalQuestions({learned});
        QVERIFY(!rig.reader->focusedQuestionID()); // after the change, not inside it
        rig.settle();
        QCOMPARE(rig.reader->focusedQuestionID(), std::optional<QUuid>(test::uuidN(9)));
    }

    // ---- Workspace sources -------------------------------------------------------------------

    void noWorkspaceNoFetch()
    {
        CompanionRig rig;
        rig.make(companionInputs());
        // companionInputs sets no workspace, and without one there is no key to fetch by, so the
        // repository must not be asked at all.
        QVERIFY(rig.repository.fetches.isEmpty());
        QVERIFY(rig.companion->workspaceSources().isEmpty());
    }

    void theFetchIsKeyedByWorkspaceAndAStaleResultIsDropped()
    {
        CompanionRig rig;
        // Lets a fetch be answered even after the panel has moved on from it, which is what the
        // late answer to fetch 2 below needs.
        rig.repository.outlivesCancel = true;
        auto in = companionInputs();
        in.workspaceID = kWorkspace;
        rig.make(in);
        QCOMPARE(rig.repository.fetches.size(), 1);
        QCOMPARE(rig.repository.fetches[0]->workspaceID, kWorkspace);
        rig.repository.answer(0, {directoryItem(51, QStringLiteral("Optics.pdf"))});
        QCOMPARE(rig.companion->workspaceSources().size(), 1);

        // Another workspace: the list empties at once; the first workspace's late answer never lands.
        in.workspaceID = kOtherWorkspace;
        rig.companion->setInputs(in);
        // No settle comes before this check, so the new fetch has to start within setInputs
        // itself.
        QCOMPARE(rig.repository.fetches.size(), 2);
        rig.repository.answer(1, {directoryItem(52, QStringLiteral("Waves.pdf"))});
        QCOMPARE(rig.companion->workspaceSources().first().id, test::uuidN(52));
        // Switching there and back starts fetch 2 for kWorkspace and fetch 3 for kOtherWorkspace.
        // The earlier answer for kOtherWorkspace is not reused, so the list is empty until fetch 3
        // lands. Fetch 2 carries a workspace that is no longer current, and its "Late.pdf" must
        // not show up in between.
        in.workspaceID = kWorkspace;
        rig.companion->setInputs(in);
        in.workspaceID = kOtherWorkspace;
        rig.companion->setInputs(in);
        QVERIFY(rig.companion->workspaceSources().isEmpty());
        QCOMPARE(rig.repository.fetches.size(), 4);
        rig.repository.answer(2, {directoryItem(53, QStringLiteral("Late.pdf"))});
        QVERIFY(rig.companion->workspaceSources().isEmpty());
        rig.repository.answer(3, {directoryItem(54, QStringLiteral("Current.pdf"))});
        QCOMPARE(rig.companion->workspaceSources().size(), 1);
        QCOMPARE(rig.companion->workspaceSources().first().id, test::uuidN(54));
    }

    void aFailedOrCancelledFetchEmptiesTheList()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.workspaceID = kWorkspace;
        rig.make(in);
        rig.repository.answer(0, {directoryItem(51, QStringLiteral("Optics.pdf"))});
        QCOMPARE(rig.companion->workspaceSources().size(), 1);
        // Coming into view again fetches anew; leaving the view cancels it and empties the list.
        rig.companion->hide();
        rig.companion->show();
        rig.settle();
        QCOMPARE(rig.repository.fetches.size(), 2);
        // Fetch 1 is still unanswered, so this one entry is the old one: hiding and showing
        // without a pause keeps the list until the new result arrives. Hiding and then letting
        // events run, as below, is what clears it.
        QCOMPARE(rig.companion->workspaceSources().size(), 1);
        rig.companion->hide();
        rig.settle();
        QVERIFY(rig.companion->workspaceSources().isEmpty());
        QVERIFY(rig.repository.fetches[1]->cancelled);
        // A failure empties it too, without a message.
        rig.companion->show();
        rig.settle();
        // Fills the list again, so that the failure of fetch 3 has an entry to clear.
        rig.repository.answer(2, {directoryItem(51, QStringLiteral("Optics.pdf"))});
        rig.companion->hide();
        rig.companion->show();
        rig.settle();
        rig.repository.answer(3, {}, std::make_exception_ptr(TovanError(QStringLiteral("offline"))));
        QVERIFY(rig.companion->workspaceSources().isEmpty());
    }

    // ---- Draft context removal ---------------------------------------------------------------

    void aRemovalOfAnotherSourceIsIgnored()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.draftContextRemoval = removalOf(kOtherSource, passage());
        rig.make(in);
        QVERIFY(!rig.reader->hasWithdrawnSelection(passage()));
        // The removal's id must not be recorded either, since the model treats a recorded id as
        // one it has already applied.
        QVERIFY(!rig.reader->lastCompanionDraftContextRemovalID());
    }

    // A removal marks the passage as withdrawn, and the next ensureQuestionContextHighlight uses
    // up that mark and returns nothing. The second removal has the same text but a new id, so it
    // has to set the mark again. Comparing removals by passage instead of by id would lose it.
    void twoRemovalsOfOnePassageBothReachTheReader()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.draftContextRemoval = removalOf(kSource, passage());
        rig.make(in);
        QVERIFY(rig.reader->hasWithdrawnSelection(passage()));
        // The next ask finds the passage withdrawn once and makes nothing.
        QVERIFY(!test::awaitTask(rig.reader->ensureQuestionContextHighlight(passage())));
        QVERIFY(!rig.reader->hasWithdrawnSelection(passage()));
        in.draftContextRemoval = removalOf(kSource, passage());
        rig.companion->setInputs(in);
        rig.settle();
        QVERIFY(rig.reader->hasWithdrawnSelection(passage()));
        QCOMPARE(rig.reader->lastCompanionDraftContextRemovalID(), std::optional<QUuid>(in.draftContextRemoval->id));
    }

    // The id of the last applied removal lives in the reader model, like the navigation id, so it
    // holds across hiding, showing and a new panel. Applying the removal again would swallow the
    // learner's next ask or take away the highlight made by it.
    void aRemovalReachesAReaderModelOnce()
    {
        CompanionRig rig;
        auto in = companionInputs();
        in.draftContextRemoval = removalOf(kSource, passage());
        rig.make(in);
        QVERIFY(rig.reader->hasWithdrawnSelection(passage()));
        QVERIFY(!test::awaitTask(rig.reader->ensureQuestionContextHighlight(passage())));
        // The canvas still holds the removal: appearing again, or a new companion over the same
        // model (the window), must not withdraw the passage once more.
        rig.companion->hide();
        rig.companion->show();
        rig.settle();
        QVERIFY(!rig.reader->hasWithdrawnSelection(passage()));
        rig.companion.reset();
        rig.make(in);
        QVERIFY(!rig.reader->hasWithdrawnSelection(passage()));
        // So the next ask makes its highlight.
        const auto made = test::awaitTask(rig.reader->ensureQuestionContextHighlight(passage()));
        QVERIFY(made);
        // A single creation: the ask that used up the withdrawn mark stored nothing, and the ask
        // after it stored this one.
        QCOMPARE(rig.repository.created.size(), 1);
        // And that newer highlight survives the companion appearing again.
        rig.companion->hide();
        rig.companion->show();
        rig.settle();
        QCOMPARE(rig.reader->annotations().size(), 1);
        QVERIFY(rig.reader->draftQuestionContextAnnotationIDs().contains(made->id));
    }

    // ---- Reader actions ----------------------------------------------------------------------

    void readerActionsReachTheOwner()
    {
        CompanionRig rig;
        auto in = companionInputs();
        rig.make(in);
        auto* body = rig.readers.last.data();
        QVERIFY(body);
        // Compares the shared pointers, so the body must work on the very model the owner passed
        // in and not on a copy.
        QCOMPARE(rig.readers.model, rig.reader);
        QVERIFY(!body->actions.hasActiveQuestionDraft);
        // Asking and adding both end in attachContext and differ only in the label the reader
        // shows. Explaining has its own callback, and a picked question is passed on as its
        // notebook and question ids.
        body->actions.askQuestion(passage(QStringLiteral("asked")));
        body->actions.addToQuestion(passage(QStringLiteral("added")));
        body->actions.explainSelection(passage(QStringLiteral("explained")));
        SourceQuestionAnchor picked;
        picked.notebookID = kNotebook;
        picked.questionID = test::uuidN(3);
        body->actions.questionPicked(picked);
        QCOMPARE(rig.calls, (QStringList{QStringLiteral("attach asked"), QStringLiteral("attach added"),
                                         QStringLiteral("explain explained"),
                                         QStringLiteral("open %1 %2").arg(kNotebook.toString(QUuid::WithoutBraces),
                                                                          test::uuidN(3).toString(QUuid::WithoutBraces))}));
        // A draft being written turns the question action into "Add to question".
        in.hasActiveQuestionDraft = true;
        rig.companion->setInputs(in);
        // The same body is checked as before, so the companion updates the actions of the existing
        // reader instead of building a new one, which would lose the reader's state.
        QVERIFY(body->actions.hasActiveQuestionDraft);
        // No explain handler: no Explain button.
        auto actions = rig.actions();
        // An empty callback has to stay empty on its way to the body, because its absence is what
        // tells the reader to leave the button out. Wrapping it in a lambda would make it look
        // present.
        actions.explainSelection = {};
        rig.companion->setActions(actions);
        QVERIFY(!body->actions.explainSelection);
    }

    // The highlight is stored first, and the owner then hears of it with the passage and the id of
    // the stored annotation. The id exists only after the save, so the events must run before the
    // calls are checked.
    void aSavedHighlightIsRememberedForTheDraft()
    {
        CompanionRig rig;
        rig.make(companionInputs());
        rig.readers.last->actions.saveHighlight(passage(), SourceAnnotationColor::yellow);
        rig.settle();
        QCOMPARE(rig.repository.created.size(), 1);
        QCOMPARE(rig.repository.created.first().color, SourceAnnotationColor::yellow);
        QCOMPARE(rig.calls, QStringList{QStringLiteral("remember %1 %2").arg(
                                passage().text, rig.repository.created.first().id.toString(QUuid::WithoutBraces))});
    }

    // ---- Header and file switcher ------------------------------------------------------------

    void headerButtonsFollowTheGivenCallbacks_data()
    {
        QTest::addColumn<bool>("popOut");
        QTest::addColumn<bool>("detached");
        QTest::newRow("beside the canvas") << true << false;
        QTest::newRow("in the detached window") << false << true;
        QTest::newRow("none given") << false << false;
    }
    void headerButtonsFollowTheGivenCallbacks()
    {
        QFETCH(bool, popOut);
        QFETCH(bool, detached);
        CompanionRig rig;
        auto actions = rig.actions();
        if (popOut)
            actions.popOut = [&] { rig.calls << QStringLiteral("pop out"); };
        if (detached) {
            actions.showCanvas = [&] { rig.calls << QStringLiteral("show canvas"); };
            actions.returnToSplit = [&] { rig.calls << QStringLiteral("return"); };
        }
        rig.make(companionInputs());
        // make installs the rig's plain actions, which lack these three callbacks. Setting the
        // fuller set afterwards checks that the buttons of a visible panel follow a later change
        // too.
        rig.companion->setActions(actions);
        auto& c = *rig.companion;
        QCOMPARE(c.popOutButton()->isVisible(), popOut);
        QCOMPARE(c.showCanvasButton()->isVisible(), detached);
        QCOMPARE(c.returnToSplitButton()->isVisible(), detached);
        QCOMPARE(c.popOutButton()->toolTip(), QStringLiteral("Pop out source"));
        QCOMPARE(c.showCanvasButton()->toolTip(), QStringLiteral("Show canvas"));
        QCOMPARE(c.returnToSplitButton()->toolTip(), QStringLiteral("Return to split view"));
        QCOMPARE(c.closeButton()->toolTip(), QStringLiteral("Close source reader"));
        // Grows in the same order as the clicks, and hidden buttons are not clicked. For the
        // detached row it ends as "show canvas", "return", "close".
        QStringList expected;
        if (popOut) {
            QTest::mouseClick(c.popOutButton(), Qt::LeftButton);
            expected << QStringLiteral("pop out");
        }
        if (detached) {
            QTest::mouseClick(c.showCanvasButton(), Qt::LeftButton);
            QTest::mouseClick(c.returnToSplitButton(), Qt::LeftButton);
            expected << QStringLiteral("show canvas") << QStringLiteral("return");
        }
        QTest::mouseClick(c.closeButton(), Qt::LeftButton);
        expected << QStringLiteral("close");
        QCOMPARE(rig.calls, expected);
    }

    void theReaderIsFramedForTheSplit()
    {
        CompanionRig rig;
        rig.make(companionInputs());
        QCOMPARE(rig.companion->minimumWidth(), 390);
        QCOMPARE(rig.companion->sizeHint().width(), 620);
        QCOMPARE(rig.companion->titleLabel()->text(), QStringLiteral("Opening source…"));
        // Plain text keeps a file name that contains markup, such as "<b>", on screen as written
        // instead of letting the label format it.
        QCOMPARE(rig.companion->titleLabel()->textFormat(), Qt::PlainText);
    }

    void theFileSwitcherListsNotebookThenWorkspaceFiles()
    {
        using Kind = CanvasSourceCompanion::SourceMenuEntry::Kind;
        CompanionRig rig;
        auto in = companionInputs();
        in.workspaceID = kWorkspace;
        rig.make(in);
        // Nothing is linked and fetch 0 is still open, so there is no file to switch to. The
        // entries still hold the notebook heading and a line that says why the list is empty.
        QVERIFY(!rig.companion->sourceMenuButton()->isEnabled());
        auto entries = rig.companion->sourceMenuEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].title, QStringLiteral("IN THIS NOTEBOOK"));
        QCOMPARE(entries[1].kind, Kind::empty);
        QCOMPARE(entries[1].title, QStringLiteral("No files are linked to this notebook yet."));

        in.sources = {linkedSource(31, QStringLiteral("Optics.pdf")), linkedSource(33, QStringLiteral("Waves.pdf"))};
        rig.companion->setInputs(in);
        // Fetch 0 still lands although the linked sources changed after it began, since the
        // workspace stayed the same. Source 33 is in both lists and must appear once, under the
        // notebook. The five entries are a heading, 31, 33, a second heading and 34.
        rig.repository.answer(0, {directoryItem(33, QStringLiteral("Waves.pdf")),
                                  directoryItem(34, QStringLiteral("Tides.pdf"))});
        QVERIFY(rig.companion->sourceMenuButton()->isEnabled());
        entries = rig.companion->sourceMenuEntries();
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[1].sourceID, std::optional<QUuid>(kSource));
        QVERIFY(entries[1].current);
        QVERIFY(!entries[2].current);
        QCOMPARE(entries[3].kind, Kind::section);
        QCOMPARE(entries[3].title, QStringLiteral("ADD FROM WORKSPACE"));
        QCOMPARE(entries[4].kind, Kind::workspace);
        QCOMPARE(entries[4].sourceID, std::optional<QUuid>(test::uuidN(34)));

        // The menu's rows call back with their source.
        std::unique_ptr<QMenu> menu(rig.companion->buildSourceMenu(nullptr));
        QList<QAction*> rows;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                rows << a;
        QCOMPARE(rows.size(), 3);
        rows[1]->trigger();
        rows[2]->trigger();
        QCOMPARE(rig.calls, (QStringList{QStringLiteral("select ") + test::uuidN(33).toString(QUuid::WithoutBraces),
                                         QStringLiteral("link ") + test::uuidN(34).toString(QUuid::WithoutBraces)}));
    }
};

TOVAN_TEST(CanvasSourceCompanionTest)

} // namespace tovan::canvassourcecompanion_test

#include "tst_CanvasSourceCompanion.moc"
