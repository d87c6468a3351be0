/*
 * Drives the reader screen through its sidebar (search, highlights, questions and citations) and
 * checks what the model, the presentation state and the repository record after each step. The
 * builders at the top make fixed test data, which a test puts into the scripted repository before
 * it calls Rig::make(). User actions then go in through widgets, panel methods or the model, and
 * settle() lets the queued work run before anything is read back. Search also waits on a manual
 * clock, so a typed query gives results only once the clock has been advanced by the search delay.
 * Repository replies can be held open, which lets a test look at the screen both before and after
 * the answer arrives.
 */
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "TeardownWatch.h"
#include "TestRegistry.h"

#include "sources/model/SourceReaderSidebarRules.h"
#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceQuestionsPanels.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderErrorBanner.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceSearchPanel.h"
#include "sources/view/reader/SourceStudyToolsSplit.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace sourcereadersidebartest {
using namespace tovan;
using namespace tovan::test;
using Mode = SourceReaderSidebarMode;
using Color = SourceAnnotationColor;

// The model is opened on kSource, and each builder below stamps the same id on its data so that it
// belongs to the open file. kNotebook is the default notebook for questions and citations.
const QUuid kSource = QUuid::fromString(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003"));
const QUuid kNotebook = QUuid::fromString(QStringLiteral("DDDDDDDD-0000-4000-8000-000000000004"));
// Pads n with zeros to twelve decimal digits, so idOf(7) ends in 000000000007. Highlights use n
// itself, questions 100 + n and citations 200 + n; with small numbers the three kinds never share
// an id within a test.
QUuid idOf(int n) { return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
// Gives the id without braces, the same form the openQuestion callback in Rig writes into
// `opened`, so the two strings compare directly.
QString keyOf(int n) { return idOf(n).toString(QUuid::WithoutBraces); }

// Sections of a plain-text file, each saying `word` `times` times.
SourceReaderContent textContent(const QStringList& sections = {QStringLiteral("Sunlight is scattered by the air."),
                                                               QStringLiteral("Blue light scatters the most."),
                                                               QStringLiteral("Cafe lights, the Café and its café.")})
{
    // The default texts are chosen for their match counts: "light" occurs in all three sections,
    // "sc" in the first two, and "cafe" in the third alone, in three spellings. Changing a
    // sentence shifts the counts that several search tests expect.
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = kSource;
    c.title = QStringLiteral("Notes on light");
    c.storagePath = QStringLiteral("ws/notes.txt");
    c.mimeType = QStringLiteral("text/plain");
    int n = 0;
    for (const QString& text : sections)
        c.sections.append({QStringLiteral("Part %1").arg(++n), text});
    return c;
}

// Builds one highlight whose creation time is a fixed base plus n seconds, so a higher n is a
// later highlight and no run depends on the real date. A comment left out stays nullopt, which is
// not the same as an empty text.
SourceAnnotation highlight(int n, Color color, const QString& text, std::optional<QString> comment = {}, qint64 page = 1)
{
    SourceAnnotation a;
    a.id = idOf(n);
    a.sourceID = kSource;
    a.pageNumber = page;
    a.selectedText = text;
    a.color = color;
    a.comment = comment;
    a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + n, Qt::UTC);
    return a;
}

// Numbers the highlights from 1, so the item at index 149 has idOf(150) and lies on page 150. The
// text is long on purpose: wrapped rows make the real height differ from a one-line row.
QList<SourceAnnotation> manyHighlights(int count)
{
    QList<SourceAnnotation> list;
    for (int i = 1; i <= count; ++i)
        list << highlight(i, Color::yellow, QStringLiteral("Passage number %1 of the file, long enough to wrap over a line.").arg(i),
                          std::nullopt, i);
    return list;
}

// The question's id is idOf(100 + n) and its page is n. Pass a null QUuid as notebook for a
// question whose notebook is unknown, and nullopt as status for one that has no answer yet.
SourceQuestionAnchor question(int n, const QString& text, std::optional<CanvasAnswerStatus> status, QUuid notebook = kNotebook)
{
    SourceQuestionAnchor q;
    q.questionID = idOf(100 + n);
    q.notebookID = notebook;
    q.sourceID = kSource;
    q.questionText = text;
    q.quoteText = QStringLiteral("Quoted passage %1").arg(n);
    q.locator.pageNumber = n;
    q.answerStatus = status;
    return q;
}

// A citation has its own id, idOf(200 + n), but points at question idOf(100 + n). Opening
// citation(3) must therefore report question 103, not 203.
SourceAnswerCitation citation(int n, QUuid notebook = kNotebook)
{
    SourceAnswerCitation c;
    c.id = idOf(200 + n);
    c.questionID = idOf(100 + n);
    c.notebookID = notebook;
    c.questionText = QStringLiteral("Why is the sky blue?");
    c.sourceID = kSource;
    c.pageNumber = n;
    c.quoteText = QStringLiteral("Blue light scatters the most.");
    return c;
}

// Runs the event loop several times because handling one queued event may queue another, as when a
// reply updates the model and the model then updates the view. It doesn't wait for time to pass;
// use QTRY_* or the manual clock for that.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The real screen over a real model and a scripted repository, with its sidebar.
struct Rig {
    // Members are destroyed in reverse order, so the repository, cache and clock outlive the model
    // that is built on them. Keep them declared ahead of it.
    FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    ManualClock clock;
    std::shared_ptr<SourceReaderModel> model;
    SourceReaderViewInputs inputs;
    std::unique_ptr<SourceReaderView> view;
    QStringList opened;

    Rig()
    {
        // This preference is shared by the whole process, so the override reaches beyond this Rig
        // until the destructor lifts it again.
        TovanMotionPreference::shared().setOverride(true);
        // Default answers that let the source load. A test that needs other content, annotations,
        // questions or citations replaces the answer after constructing Rig and before make().
        repo.content.answer = textContent();
        repo.signedURL.answer = QUrl(QStringLiteral("https://files.example/source?sig=1"));
        model = std::make_shared<SourceReaderModel>(kSource, repo, true, cache, clock);
        // Records each request to open a question as "notebook question", in that order. The
        // lambda captures `this`, so a Rig has to stay where it was constructed.
        inputs.openQuestion = [this](QUuid notebook, QUuid question) {
            opened << QStringLiteral("%1 %2").arg(notebook.toString(QUuid::WithoutBraces), question.toString(QUuid::WithoutBraces));
        };
    }
    // The view goes first, by hand. `opened` is declared after `view` and would otherwise be
    // destroyed before it, while the view's callback still writes to it. Resetting is harmless
    // when a test has already closed the view itself.
    ~Rig()
    {
        view.reset();
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    // Builds and shows the screen, then waits until the model has its content, so tests start from
    // a loaded source. The repository script and `inputs` have to be ready by now. The size
    // matters to tests on lazy rows and on revealing results, since both depend on how much of the
    // list is on screen.
    SourceReaderView& make(QSize size = QSize(1000, 700))
    {
        view = std::make_unique<SourceReaderView>(model, inputs);
        view->resize(size);
        view->show();
        if (!QTest::qWaitFor([this] { return model->loadedContent() != nullptr; }, test::tryPatienceMs))
            QTest::qFail("the source never loaded", __FILE__, __LINE__);
        settle();
        return *view;
    }
    // Looks the sidebar up through the view on each call, so this and the two helpers below work
    // only between make() and the moment the view is reset. The cast gives null if the slot holds
    // some other widget, which the first test checks for.
    SourceReaderSidebar* sidebar() const { return qobject_cast<SourceReaderSidebar*>(view->sidebar()); }
    SourceSearchPanel* search() const { return sidebar()->searchPanel(); }
    SourceHighlightsPanel* highlights() const { return sidebar()->highlightsPanel(); }
    // Switches the mode through the model rather than by a click, so the sidebar has to follow the
    // model's state on its own.
    void open(Mode mode)
    {
        model->setActiveSidebar(mode);
        settle();
    }
    // Replaces the whole query: without selectAll() the keys would be added to the text of an
    // earlier search. Advancing the clock by the search delay then lets the pending search run;
    // without it the panel would stay on its searching face.
    void type(const QString& query)
    {
        QLineEdit* field = search()->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, query);
        clock.advance(SourceReaderModel::searchDelay);
        settle();
    }
};

// Qt Test runs each private slot as a test of its own, and each builds a fresh Rig, so no model,
// repository or clock state carries over. A slot ending in `_data` supplies the rows for the slot
// of the same name, which runs once per row.
class SourceReaderSidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theScreenHostsTheSidebarInItsSlot()
    {
        Rig rig;
        rig.make();
        // The sidebar widget exists from the start and is merely hidden while no mode is active,
        // so its panels can be reached before it is opened.
        QVERIFY(rig.sidebar());
        QVERIFY(!rig.sidebar()->isVisible());
        rig.open(Mode::citations);
        QVERIFY(rig.sidebar()->isVisible());
        QCOMPARE(rig.sidebar()->currentPanel(), rig.sidebar()->citationsPanel());
    }

    void collapsingKeepsTheSearch()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        rig.type(QStringLiteral("light"));
        QCOMPARE(rig.search()->countLine()->text(), QStringLiteral("3 matches · showing 3"));
        QCOMPARE(rig.sidebar()->collapseButton()->toolTip(), QStringLiteral("Collapse sidebar"));
        QTest::mouseClick(rig.sidebar()->collapseButton(), Qt::LeftButton);
        // Collapsing clears the active mode in the model; the query and its results have to
        // survive that, as the checks after reopening show.
        QCOMPARE(rig.model->activeSidebar(), std::nullopt);
        QVERIFY(!rig.sidebar()->isVisible());
        rig.view->toggleSidebarMode(Mode::search);
        // Gives a search that reopening might start the time to finish, so the count below is the
        // settled one.
        rig.clock.advance(SourceReaderModel::searchDelay);
        settle();
        QCOMPARE(rig.search()->field()->text(), QStringLiteral("light"));
        QCOMPARE(rig.search()->countLine()->text(), QStringLiteral("3 matches · showing 3"));
    }

    void theSearchCommandFocusesTheField()
    {
        Rig rig;
        rig.make();
        // Qt reports keyboard focus only inside the active window, so hasFocus() would stay false
        // if the window were not activated first.
        rig.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        rig.view->searchSource();
        QCOMPARE(rig.model->activeSidebar(), std::optional(Mode::search));
        QTRY_VERIFY(rig.search()->field()->hasFocus());
        // The presentation mirrors the field's focus in both directions: set when the field gains
        // it, cleared when it moves to another widget.
        QVERIFY(rig.view->presentation().searchFocused);
        rig.view->setFocus();
        QTRY_VERIFY(!rig.view->presentation().searchFocused);
    }

    // The reader window goes with its search field focused: the field's focus leaving (the window
    // closing moves it) never reaches a view that has stopped being one.
    void goingWithTheSearchFocused()
    {
        Rig rig;
        rig.make();
        rig.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        rig.view->searchSource();
        QTRY_VERIFY(rig.search()->field()->hasFocus());
        // The watch has to be set up while the field and the view both still exist; its count is
        // read only after the view has been destroyed.
        test::TeardownWatch<SourceReaderView> watch(rig.search()->field(), rig.view.get());
        rig.view.reset();
        QCOMPARE(watch.lateEvents(), 0);
    }

    void aQueryTooShortAsksForMoreAndTheClearButtonEmptiesIt()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        QCOMPARE(rig.search()->currentFace(), rig.search()->typeMoreHint());
        QVERIFY(!rig.search()->clearButton()->isVisible());
        // Four characters are typed but only one is left once the blanks are trimmed, so the query
        // still counts as too short. The clear button goes by the raw text instead, and so it
        // shows.
        rig.type(QStringLiteral("  a "));
        QCOMPARE(rig.search()->currentFace(), rig.search()->typeMoreHint());
        QCOMPARE(rig.search()->typeMoreHint()->title(), QStringLiteral("Type at least two characters"));
        QCOMPARE(rig.search()->typeMoreHint()->symbolName(), QStringLiteral("text.magnifyingglass"));
        QVERIFY(rig.search()->clearButton()->isVisible());
        QTest::mouseClick(rig.search()->clearButton(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.model->searchQuery(), QString());
        QCOMPARE(rig.search()->field()->text(), QString());
        QVERIFY(!rig.search()->clearButton()->isVisible());
    }

    void searchingThenResultsOrNone()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        // Types straight into the field instead of through Rig::type(), because that would advance
        // the clock and skip the searching face this test wants to see.
        QTest::keyClicks(rig.search()->field(), QStringLiteral("sc"));
        settle();
        QCOMPARE(rig.search()->currentFace(), rig.search()->searchingFace());
        QCOMPARE(rig.search()->searchingFace()->findChild<QLabel*>(QStringLiteral("searchingLabel"))->text(),
                 QStringLiteral("Searching locally…"));
        rig.clock.advance(SourceReaderModel::searchDelay);
        settle();
        // "scattered" in the first section and "scatters" in the second make the two matches; the
        // third section has no "sc".
        QCOMPARE(rig.search()->countLine()->text(), QStringLiteral("2 matches · showing 2"));
        rig.type(QStringLiteral("zz"));
        QCOMPARE(rig.search()->currentFace(), rig.search()->noResultsHint());
        QCOMPARE(rig.search()->noResultsHint()->title(), QStringLiteral("No results"));
    }

    void resultsRevealFiveAtATime()
    {
        Rig rig;
        QStringList sections;
        for (int i = 0; i < 23; ++i)
            sections << QStringLiteral("A line about light number %1, with more words after it.").arg(i);
        // Each of the 23 sections holds "light" once and "line" once, so either query finds 23
        // matches. The count isn't a multiple of five, which makes the last step a short one, from
        // 20 to 23.
        rig.repo.content.answer = textContent(sections);
        rig.make(QSize(1000, 560));
        rig.open(Mode::search);
        rig.type(QStringLiteral("light"));
        SourceSearchPanel* panel = rig.search();
        QCOMPARE(panel->countLine()->text(), QStringLiteral("23 matches · showing 5"));
        QCOMPARE(panel->builtCards().size(), 5);
        // While results remain, the column ends with an extra entry whose key carries the number
        // shown so far. Its coming into view is what asks for the next five.
        QCOMPARE(panel->results()->column()->keys().last(), QStringLiteral("search-results-5"));
        // Pages count from 1 and cards from 0, so the card at index 2 belongs to page 3.
        QCOMPARE(panel->builtCards().at(2)->pageLabel(), QStringLiteral("PAGE 3"));
        // Each time the end of the list comes on screen, five more.
        for (const int expected : {10, 15, 20, 23}) {
            // The maximum is read again in each round because the cards added by the last one have
            // made the list longer. The new count is awaited with QTRY_COMPARE since it doesn't
            // have to change within the scroll call.
            QScrollBar* bar = panel->results()->verticalScrollBar();
            bar->setValue(bar->maximum());
            panel->results()->column()->relayout();
            QTRY_COMPARE(rig.view->presentation().visibleSearchResultCount, expected);
            settle();
        }
        QCOMPARE(panel->countLine()->text(), QStringLiteral("23 matches · showing 23"));
        // With all 23 results shown there is nothing left to reveal, so the extra end entry must
        // be gone.
        QVERIFY(!panel->results()->column()->keys().last().startsWith(QStringLiteral("search-results-")));
        // A new query starts at five again.
        rig.type(QStringLiteral("line"));
        QCOMPARE(panel->countLine()->text(), QStringLiteral("23 matches · showing 5"));
    }

    void aTallSidebarRevealsEveryResultItself()
    {
        Rig rig;
        QStringList sections;
        for (int i = 0; i < 12; ++i)
            sections << QStringLiteral("Light %1").arg(i);
        rig.repo.content.answer = textContent(sections);
        // The window is tall enough for all twelve short results, so the end of the list stays on
        // screen after each step. The count has to climb from 5 to 10 to 12 with no scrolling at
        // all.
        rig.make(QSize(1000, 2000));
        rig.open(Mode::search);
        rig.type(QStringLiteral("light"));
        QTRY_COMPARE(rig.search()->countLine()->text(), QStringLiteral("12 matches · showing 12"));
    }

    void oneMatchIsSingularWithoutSentinel()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        rig.type(QStringLiteral("cafe"));
        // Matches are counted by section, not by occurrence: the third section has the word three
        // times and still gives one match.
        QCOMPARE(rig.search()->countLine()->text(), QStringLiteral("1 match · showing 1"));
        // One key means one card and no end entry after it.
        QCOMPARE(rig.search()->results()->column()->keys().size(), 1);
    }

    void excerptsMarkTheQueryWhateverItsCaseAndAccents()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        rig.type(QStringLiteral("CAFE"));
        QList<SearchResultCard*> cards = rig.search()->builtCards();
        QCOMPARE(cards.size(), 1);
        const SearchResultCard* card = cards.first();
        QStringList marked;
        // Marks are positions in UTF-16 units, the same units QString::mid() counts in. Cutting
        // them out of the excerpt returns the source's own spelling, so a capital query must yield
        // "Cafe", "Café" and "café" unchanged.
        for (const readertext::Utf16Range& r : card->marks())
            marked << card->excerpt().mid(r.location, r.length);
        QCOMPARE(marked, (QStringList{QStringLiteral("Cafe"), QStringLiteral("Café"), QStringLiteral("café")}));
    }

    void clickingAResultSelectsItAndHoverPaintsOneCard()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::search);
        rig.type(QStringLiteral("light"));
        QList<SearchResultCard*> cards = rig.search()->builtCards();
        QCOMPARE(cards.size(), 3);
        cards.at(2)->click();
        // The selected result is a zero-based index while the page is one-based, so index 2 goes
        // with page 3.
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(2));
        QCOMPARE(rig.model->selectedPage(), 3);
        // Hover is kept as a single result id in the presentation, not as a flag in each card, so
        // setting it to one card's id leaves the others plain.
        rig.view->updatePresentation([&](SourceReaderPresentation& s) { s.hoveredSearchResultID = cards.at(1)->resultID(); });
        QVERIFY(!cards.at(0)->isHoveredLook());
        QVERIFY(cards.at(1)->isHoveredLook());
        QVERIFY(!cards.at(2)->isHoveredLook());
    }

    void highlightsListTheLearnersOnly()
    {
        Rig rig;
        SourceAnnotation located = highlight(2, Color::pink, QStringLiteral("Blue light scatters the most."), QStringLiteral("Why blue?"));
        // The locator is optional, so it has to be created before its section label can be set.
        // With a label present the card shows that, in capitals, instead of the page number.
        located.locator = SourceAnnotationLocator{};
        located.locator->sectionLabel = QStringLiteral("Colour");
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight")), located,
                                       highlight(3, Color::green, QStringLiteral("Question context"))};
        rig.make();
        rig.open(Mode::annotations);
        SourceHighlightsPanel* panel = rig.highlights();
        QCOMPARE(panel->currentFace(), panel->list());
        // Three annotations are loaded but two are counted: green marks the context of a question,
        // and such highlights stay out of both the header and the list.
        QCOMPARE(panel->headerText(), QStringLiteral("2 highlights in this file"));
        QCOMPARE(panel->footerText(), QStringLiteral("Select any passage in the document to highlight it"));
        QList<HighlightRow*> rows = panel->builtRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->card()->locationLabel(), QStringLiteral("PAGE 1"));
        // A highlight without a comment gives an empty text on its card, although the model holds
        // nullopt.
        QCOMPARE(rows.at(0)->card()->commentText(), QString());
        QCOMPARE(rows.at(1)->card()->locationLabel(), QStringLiteral("COLOUR"));
        QCOMPARE(rows.at(1)->card()->commentText(), QStringLiteral("Why blue?"));
        QVERIFY(!panel->row(idOf(3)));
    }

    void onlyQuestionContextHighlightsShowTheHint()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(3, Color::green, QStringLiteral("Question context"))};
        rig.make();
        rig.open(Mode::annotations);
        // The panel decides on its empty face after leaving out the green highlights, so a file
        // that has nothing else looks as if it had none.
        QCOMPARE(rig.highlights()->currentFace(), rig.highlights()->emptyHint());
        QCOMPARE(rig.highlights()->emptyHint()->title(), QStringLiteral("Select a passage and choose Highlight."));
        QCOMPARE(rig.highlights()->emptyHint()->symbolName(), QStringLiteral("highlighter"));
    }

    void rowsAreBuiltOnlyNearTheViewport()
    {
        Rig rig;
        rig.repo.annotations.answer = manyHighlights(2000);
        rig.make(QSize(1000, 600));
        rig.open(Mode::annotations);
        SidebarLazyColumn* column = rig.highlights()->list()->column();
        // The column knows all its entries by key, two more than there are highlights, yet creates
        // widgets only for the few near the viewport. The bounds below are loose because the exact
        // number depends on row heights.
        QCOMPARE(column->keys().size(), 2002);
        QVERIFY(column->builtCount() > 3);
        QVERIFY(column->builtCount() < 60);
        QVERIFY(!rig.highlights()->row(idOf(2000)));
        QScrollBar* bar = rig.highlights()->list()->verticalScrollBar();
        // Rows built on the way down may be taller than their estimate: scroll to the end until it holds.
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return rig.highlights()->row(idOf(2000)) != nullptr;
        }());
        // Even after the scroll to the end, only a small share of the 2000 rows may exist as
        // widgets; this would fail if each row passed on the way were built and kept.
        QVERIFY(column->builtCount() < 200);
    }

    void focusingAHighlightCentresItsCard()
    {
        Rig rig;
        rig.repo.annotations.answer = manyHighlights(300);
        rig.make(QSize(1000, 600));
        rig.open(Mode::annotations);
        // The target is the 150th of 300, far from both ends. A row near the top or bottom
        // couldn't be centred, because the scroll bar would stop first.
        const SourceAnnotation target = rig.model->annotations().at(149);
        rig.model->focusAnnotation(target);
        settle();
        HighlightRow* row = rig.highlights()->row(target.id);
        QVERIFY(row);
        SidebarScrollArea* list = rig.highlights()->list();
        // The row's geometry is relative to the whole column, so the scroll value is taken off to
        // get its place in the viewport. Say a row's centre is at 9000 and the list is scrolled to
        // 8750: the result is 250, the middle of a viewport 500 high. One pixel is allowed for
        // integer rounding.
        const int centre = row->geometry().center().y() - list->verticalScrollBar()->value();
        QVERIFY2(std::abs(centre - list->viewport()->height() / 2) <= 1, qPrintable(QString::number(centre)));
        QVERIFY(row->card()->focusColor().has_value());
    }

    void clickingACardFocusesItsPassage()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::blue, QStringLiteral("Blue light"), {}, 2)};
        rig.make();
        rig.open(Mode::annotations);
        HighlightCard* card = rig.highlights()->row(idOf(1))->card();
        QVERIFY(!card->focusColor());
        // One click on the card has to do three things: focus the annotation, move the reader to
        // its page, and give the card its focus colour.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(idOf(1)));
        QCOMPARE(rig.model->selectedPage(), 2);
        QVERIFY(card->focusColor().has_value());
    }

    void theMenuButtonShowsWhileHoveredOrOpen()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"))};
        rig.make();
        rig.open(Mode::annotations);
        HighlightCard* card = rig.highlights()->row(idOf(1))->card();
        QVERIFY(!card->menuButton()->isVisible());
        // Hover and the open menu are two separate ids in the presentation, and the button shows
        // while either names this card. That is why it must stay when hover ends with the menu
        // open.
        card->hoverChanged(true);
        QCOMPARE(rig.view->presentation().hoveredAnnotationID, std::optional(idOf(1)));
        QVERIFY(card->menuButton()->isVisible());
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        card->hoverChanged(false);
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID, std::optional(idOf(1)));
        QVERIFY(card->menuButton()->isVisible());
        QVERIFY(rig.highlights()->menu());
        QCOMPARE(rig.highlights()->menu()->swatches().size(), 5);
        // A second click on the button closes the menu. Hover has already ended, so nothing keeps
        // the button visible any more.
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID, std::nullopt);
        QVERIFY(!rig.highlights()->menu());
        QVERIFY(!card->menuButton()->isVisible());
    }

    void markClicksOpenTheMenuByColour_data()
    {
        // The colour travels as an int and is cast back in the test, so the column needs no meta
        // type for the enum.
        QTest::addColumn<int>("color");
        QTest::addColumn<bool>("opensMenu");
        QTest::newRow("pink") << int(Color::pink) << true;
        QTest::newRow("purple") << int(Color::purple) << true;
        // Green highlights have no row in the panel, so a click on such a mark focuses it but has
        // no menu to open.
        QTest::newRow("green only focuses") << int(Color::green) << false;
    }
    void markClicksOpenTheMenuByColour()
    {
        QFETCH(int, color);
        QFETCH(bool, opensMenu);
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color(color), QStringLiteral("Sunlight"))};
        rig.make();
        // Calls the content area's handler directly, as a click on a mark in the document would
        // end up doing. No sidebar mode is chosen beforehand; the handler has to do all that is
        // needed for the menu.
        rig.view->contentArea()->readerSelectAnnotation(idOf(1));
        settle();
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(idOf(1)));
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID.has_value(), opensMenu);
        QCOMPARE(bool(rig.highlights()->menu()), opensMenu);
    }

    void savingOverAKnownPassageOpensItsMenu()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Blue light scatters the most."))};
        rig.make();
        SourceReaderSelection s;
        s.pageNumber = 1;
        // Differs from the stored passage in its first letter and by a double space. It must still
        // be taken as the same passage, so the existing highlight's menu opens and nothing is
        // created.
        s.text = QStringLiteral("blue light  scatters the most.");
        rig.view->contentArea()->readerSaveHighlight(s, Color::pink);
        settle();
        QCOMPARE(rig.model->activeSidebar(), std::optional(Mode::annotations));
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID, std::optional(idOf(1)));
        QVERIFY(rig.highlights()->menu());
        QVERIFY(rig.repo.createCalls.isEmpty());
    }

    void savingOverANewPassageCreatesItsCard()
    {
        Rig rig;
        // The repository answers with id 9, so a row under that id shows that the card stands for
        // the stored highlight and not for a passing placeholder.
        rig.repo.created.answer = highlight(9, Color::blue, QStringLiteral("Sunlight is scattered"));
        rig.make();
        SourceReaderSelection s;
        s.pageNumber = 1;
        s.text = QStringLiteral("Sunlight is scattered");
        rig.view->contentArea()->readerSaveHighlight(s, Color::blue);
        settle();
        QCOMPARE(rig.repo.createCalls.size(), 1);
        QCOMPARE(rig.model->activeSidebar(), std::optional(Mode::annotations));
        QTRY_VERIFY(rig.highlights()->row(idOf(9)));
        QCOMPARE(rig.highlights()->headerText(), QStringLiteral("1 highlight in this file"));
    }

    void aSwatchChangesTheColourAndARefusalRollsBack()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"))};
        rig.repo.updated.failWith(TransportError(TransportError::Kind::timedOut));
        // Holding the reply splits the change into two visible stages: the new colour on the card
        // while the request is pending, and the old one after held->fail().
        auto held = rig.repo.updated.hold();
        rig.make();
        rig.open(Mode::annotations);
        // Opens the menu through the presentation state instead of a click. There is no settle()
        // before the menu is read, so the panel has to create it before updatePresentation()
        // returns.
        rig.view->updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID = idOf(1); });
        HighlightMenuPanel* menu = rig.highlights()->menu();
        QVERIFY(menu);
        QAbstractButton* pink = menu->swatches().first();
        QCOMPARE(pink->objectName(), QStringLiteral("color-pink"));
        QCOMPARE(pink->toolTip(), QStringLiteral("Pink"));
        QTest::mouseClick(pink, Qt::LeftButton);
        settle();
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID, std::nullopt);
        QCOMPARE(rig.repo.updateCalls.size(), 1);
        QCOMPARE(rig.repo.updateCalls.first().color, std::optional(Color::pink));
        // The card is already pink though no reply has come: the change shows at once and is
        // undone only if the request fails.
        QCOMPARE(rig.highlights()->row(idOf(1))->card()->annotation().color, Color::pink);
        held->fail(TransportError(TransportError::Kind::timedOut));
        settle();
        QCOMPARE(rig.highlights()->row(idOf(1))->card()->annotation().color, Color::yellow);
        // A failure has to be visible as well as rolled back, so the banner carries exactly the
        // model's error text.
        QVERIFY(rig.model->readerError().has_value());
        QVERIFY(rig.view->banner()->isVisible());
        QCOMPARE(rig.view->banner()->message(), *rig.model->readerError());
    }

    void theCommentEditorSavesTrimmedText()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("Old note"))};
        SourceAnnotation stored = highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("New note"));
        rig.repo.updated.answer = stored;
        rig.make();
        rig.open(Mode::annotations);
        rig.view->updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID = idOf(1); });
        QTest::mouseClick(rig.highlights()->menu()->editButton(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.view->presentation().editingAnnotationID, std::optional(idOf(1)));
        HighlightCommentEditor* editor = rig.highlights()->row(idOf(1))->editor();
        QVERIFY(editor);
        QCOMPARE(editor->field()->toPlainText(), QStringLiteral("Old note"));
        QCOMPARE(editor->field()->placeholderText(), QStringLiteral("Annotation comment"));
        // Blanks on both sides and a line break at the end have to be trimmed before the request
        // is sent. The recorded update call is what proves it, since the card's text may just as
        // well come from the scripted answer.
        editor->field()->setPlainText(QStringLiteral("  New note \n"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.view->presentation().editingAnnotationID, std::nullopt);
        QVERIFY(!rig.highlights()->row(idOf(1))->editor());
        QCOMPARE(rig.repo.updateCalls.size(), 1);
        QCOMPARE(rig.repo.updateCalls.first().comment, std::optional(QStringLiteral("New note")));
        QCOMPARE(rig.highlights()->row(idOf(1))->card()->commentText(), QStringLiteral("New note"));
    }

    void cancelKeepsTheHighlight()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("Kept"))};
        rig.make();
        rig.open(Mode::annotations);
        rig.highlights()->editComment(rig.model->annotations().first());
        settle();
        HighlightCommentEditor* editor = rig.highlights()->row(idOf(1))->editor();
        editor->field()->setPlainText(QStringLiteral("Thrown away"));
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        settle();
        QVERIFY(!rig.highlights()->row(idOf(1))->editor());
        QVERIFY(rig.repo.updateCalls.isEmpty());
        // Opening the editor again must start from the stored comment; a draft kept from the
        // cancelled edit would show "Thrown away" here.
        rig.highlights()->editComment(rig.model->annotations().first());
        settle();
        QCOMPARE(rig.highlights()->row(idOf(1))->editor()->field()->toPlainText(), QStringLiteral("Kept"));
    }

    void aRefusedCommentOpensTheEditorAgainWithTheTypedText()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("Old"))};
        rig.make();
        rig.open(Mode::annotations);
        auto held = rig.repo.updated.hold();
        rig.highlights()->editComment(rig.model->annotations().first());
        settle();
        rig.highlights()->row(idOf(1))->editor()->field()->setPlainText(QStringLiteral("Typed with care"));
        QTest::mouseClick(rig.highlights()->row(idOf(1))->editor()->saveButton(), Qt::LeftButton);
        settle();
        // Saving closes the editor straight away, without waiting for the reply, which is still
        // held at this point.
        QVERIFY(!rig.highlights()->row(idOf(1))->editor());
        held->fail(RailwayClientError::server("boom", "Server trouble", true));
        settle();
        // After the refusal the card and the editor differ on purpose: the card goes back to the
        // stored "Old", while the editor returns with the typed text so the learner can try again.
        QCOMPARE(rig.highlights()->row(idOf(1))->card()->commentText(), QStringLiteral("Old"));
        QVERIFY(rig.view->banner()->isVisible());
        HighlightCommentEditor* editor = rig.highlights()->row(idOf(1))->editor();
        QVERIFY(editor);
        QCOMPARE(editor->field()->toPlainText(), QStringLiteral("Typed with care"));
    }

    void theScreenClosedMidSaveLeavesTheModelToFinish()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("Old"))};
        rig.make();
        rig.open(Mode::annotations);
        auto held = rig.repo.updated.hold();
        rig.highlights()->editComment(rig.model->annotations().first());
        settle();
        rig.highlights()->row(idOf(1))->editor()->field()->setPlainText(QStringLiteral("Saved after close"));
        QTest::mouseClick(rig.highlights()->row(idOf(1))->editor()->saveButton(), Qt::LeftButton);
        // The view goes while the save is still in flight. Rig keeps its own shared pointer to the
        // model, so the reply has somewhere to land and must not reach for the destroyed view.
        rig.view.reset();
        held->succeed(highlight(1, Color::yellow, QStringLiteral("Sunlight"), QStringLiteral("Saved after close")));
        settle();
        QCOMPARE(rig.model->annotations().first().comment, std::optional(QStringLiteral("Saved after close")));
    }

    void deferredStepsAreDroppedWithTheScreen()
    {
        Rig rig;
        rig.repo.annotations.answer = manyHighlights(40);
        rig.make();
        rig.open(Mode::annotations);
        // A reopened menu and a scroll to the focus are both due next turn.
        rig.view->contentArea()->readerSelectAnnotation(idOf(30));
        // There is no settle() between the selection and this reset, so the queued steps are still
        // pending when the view dies. The settle() after it is what would run them. The focus
        // itself was set in the model at once, so it remains.
        rig.view.reset();
        settle();
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(idOf(30)));
    }

    void deleteFromTheMenuOrTheContextMenu_data()
    {
        // Both rows must end in the same state, so the checks after the branch are shared.
        QTest::addColumn<bool>("fromContextMenu");
        QTest::newRow("menu") << false;
        QTest::newRow("context menu") << true;
    }
    void deleteFromTheMenuOrTheContextMenu()
    {
        QFETCH(bool, fromContextMenu);
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("One")), highlight(2, Color::pink, QStringLiteral("Two"))};
        rig.make();
        rig.open(Mode::annotations);
        if (fromContextMenu) {
            HighlightCard* card = rig.highlights()->row(idOf(1))->card();
            // Asks for the context menu with a position in screen coordinates, hence
            // mapToGlobal(). Its one action is then triggered directly, which needs no click on a
            // popup.
            card->contextMenuRequested(card->mapToGlobal(QPoint(10, 10)));
            QMenu* menu = rig.highlights()->contextMenu();
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete"));
            menu->actions().first()->trigger();
        } else {
            rig.view->updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID = idOf(1); });
            QTest::mouseClick(rig.highlights()->menu()->deleteButton(), Qt::LeftButton);
        }
        settle();
        // Exactly one request, for the chosen highlight only; the other row stays and the header
        // turns to the singular.
        QCOMPARE(rig.repo.deleteCalls, (QList<QUuid>{idOf(1)}));
        QVERIFY(!rig.highlights()->row(idOf(1)));
        QCOMPARE(rig.highlights()->headerText(), QStringLiteral("1 highlight in this file"));
        QCOMPARE(rig.view->presentation().annotationMenuPresentedID, std::nullopt);
    }

    void aRefusedDeleteBringsTheCardBack()
    {
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, Color::yellow, QStringLiteral("One")), highlight(2, Color::pink, QStringLiteral("Two"))};
        rig.repo.deleted.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        rig.make();
        rig.open(Mode::annotations);
        rig.highlights()->deleteHighlight(rig.model->annotations().first());
        settle();
        QVERIFY(rig.highlights()->row(idOf(1)));
        // The card has to return to its old place at the top, not merely reappear at the end of
        // the list.
        QCOMPARE(rig.highlights()->builtRows().first()->card()->annotation().id, idOf(1));
        QVERIFY(rig.view->banner()->isVisible());
    }

    void questionsShowStatusAndOpenWithNotebookFirst()
    {
        Rig rig;
        // Covers three states: no status reads as "Asked", streaming as "Answering" and error as
        // "Failed". The third question also has a null notebook id, which the last step of the
        // test relies on.
        rig.repo.questions.answer = {question(1, QStringLiteral("Why blue?"), std::nullopt),
                                     question(2, QStringLiteral("How far?"), CanvasAnswerStatus::streaming),
                                     question(3, QStringLiteral("Lost notebook"), CanvasAnswerStatus::error, QUuid())};
        rig.make();
        rig.open(Mode::questions);
        SourceQuestionsPanel* panel = rig.sidebar()->questionsPanel();
        QCOMPARE(panel->headerText(), QStringLiteral("3 questions asked from this file"));
        QList<SidebarCard*> cards = panel->builtCards();
        QCOMPARE(cards.size(), 3);
        auto* first = qobject_cast<QuestionCard*>(cards.at(0));
        QCOMPARE(first->placeLabel(), QStringLiteral("PAGE 1"));
        QCOMPARE(first->statusLabel(), QStringLiteral("Asked"));
        QCOMPARE(qobject_cast<QuestionCard*>(cards.at(1))->statusLabel(), QStringLiteral("Answering"));
        QCOMPARE(qobject_cast<QuestionCard*>(cards.at(2))->statusLabel(), QStringLiteral("Failed"));
        cards.at(1)->click();
        QCOMPARE(rig.model->focusedQuestionID(), std::optional(idOf(102)));
        // question(2) has the id 102, and the callback must receive the notebook first and the
        // question second. Two ids of the same type would be easy to swap without any error from
        // the compiler.
        QCOMPARE(rig.opened, QStringList{QStringLiteral("%1 %2").arg(kNotebook.toString(QUuid::WithoutBraces), keyOf(102))});
        QVERIFY(cards.at(1)->focusColor().has_value());
        // A question whose notebook is unknown only moves the reader.
        cards.at(2)->click();
        QCOMPARE(rig.model->focusedQuestionID(), std::optional(idOf(103)));
        // Still one entry, from the click before: with a null notebook the question is focused but
        // the callback isn't called.
        QCOMPARE(rig.opened.size(), 1);
    }

    void emptyQuestionsAndCitations()
    {
        Rig rig;
        rig.make();
        rig.open(Mode::questions);
        // Questions and citations are both reached as SourceQuestionsPanel, so the test checks
        // that each shows a title and symbol of its own.
        QCOMPARE(rig.sidebar()->questionsPanel()->currentFace(), rig.sidebar()->questionsPanel()->emptyHint());
        QCOMPARE(rig.sidebar()->questionsPanel()->emptyHint()->title(), QStringLiteral("No questions are connected to this source yet."));
        QCOMPARE(rig.sidebar()->questionsPanel()->emptyHint()->symbolName(), QStringLiteral("text.bubble"));
        rig.open(Mode::citations);
        QCOMPARE(rig.sidebar()->citationsPanel()->currentFace(), rig.sidebar()->citationsPanel()->emptyHint());
        QCOMPARE(rig.sidebar()->citationsPanel()->emptyHint()->title(),
                 QStringLiteral("No saved citations support answers from this source yet."));
        QCOMPARE(rig.sidebar()->citationsPanel()->emptyHint()->symbolName(), QStringLiteral("quote.opening"));
    }

    void citationsHintFollowsTheOpenCallback_data()
    {
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<QString>("hint");
        // The hint promises to open the canvas only when there is a callback to do it; otherwise
        // it speaks just of jumping to the passage.
        QTest::newRow("with") << true << QStringLiteral("Click a citation to view its passage and open the linked question in the canvas");
        QTest::newRow("without") << false << QStringLiteral("Click a citation to jump to its passage");
    }
    void citationsHintFollowsTheOpenCallback()
    {
        QFETCH(bool, withCallback);
        QFETCH(QString, hint);
        Rig rig;
        // The callback has to be emptied before make(), because the view is built from `inputs`
        // there.
        if (!withCallback)
            rig.inputs.openQuestion = {};
        rig.repo.citations.answer = {citation(3)};
        rig.make();
        rig.open(Mode::citations);
        SourceQuestionsPanel* panel = rig.sidebar()->citationsPanel();
        QCOMPARE(panel->headerText(), QStringLiteral("1 passage cited in threads from this file"));
        QCOMPARE(panel->hintText(), hint);
        auto* card = qobject_cast<CitationCard*>(panel->builtCards().first());
        QCOMPARE(card->placeLabel(), QStringLiteral("PAGE 3"));
        // The "Cited in" line clicks as the passage does.
        QTest::mouseClick(card, Qt::LeftButton, {}, card->citedInRect().center());
        QVERIFY(rig.model->focusedCitation().has_value());
        // The click focuses the citation in both rows of the test. Without a callback nothing is
        // opened, and the click still has to work.
        QCOMPARE(rig.opened.size(), withCallback ? 1 : 0);
        if (withCallback)
            QCOMPARE(rig.opened.first(), QStringLiteral("%1 %2").arg(kNotebook.toString(QUuid::WithoutBraces), keyOf(103)));
        QVERIFY(card->focusColor().has_value());
    }
};

// Registration names the class only, so a new test needs nothing more than another private slot.
// The class has Q_OBJECT in a .cpp file, which is why the moc output is included at the very end,
// where the class is already defined.
TOVAN_TEST(SourceReaderSidebarTest)

} // namespace sourcereadersidebartest

#include "tst_SourceReaderSidebar.moc"
