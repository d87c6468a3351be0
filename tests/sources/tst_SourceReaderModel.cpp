/*
 * Drives a SourceReaderModel against a fake repository, a session cache and two hand-set times,
 * then compares the model's public state, the cache entry and the calls the repository received. A
 * test usually sets the fake's answers, loads, and then acts; holding an answer back lets it look
 * at the model while a request is under way. The ManualClock moves the search delay, the sleeps of
 * the link renewal loop and the expiry of withdrawn selections, while the rig's wall time decides
 * how old a signed link is. Moving one does not move the other, so a test of link age sets both.
 */
#include "BackendTestSupport.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "foundation/TextFolding.h"
#include "sources/model/SourceReaderModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace sourcereadermodeltest {
using namespace tovan;
using namespace tovan::test;
using namespace std::chrono_literals;

// The content, highlight, question and citation builders stamp kSource on what they make, and Rig
// opens its model and reads the cache under the same id. Records built here therefore belong to
// the source under test without further setup.
const QUuid kSource = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
const QUuid kQuestion = QUuid::fromString(QStringLiteral("EEEEEEEE-0000-4000-8000-000000000005"));
const QUuid kChunk = QUuid::fromString(QStringLiteral("99999999-0000-4000-8000-000000000009"));

// In a text source a page is the one-based position of a section, so with the default sections
// "The cell wall holds." is page 1 and "Mitochondria make energy." is page 2. Several tests rely
// on those numbers, so changing the default texts changes the pages they expect.
SourceReaderContent content(const QString& mime = QStringLiteral("text/plain"),
                            QList<SourceReaderSection> sections = {{"One", "The cell wall holds."}, {"Two", "Mitochondria make energy."}})
{
    SourceReaderContent c;
    c.sourceID = kSource;
    c.title = QStringLiteral("Lecture");
    c.storagePath = QStringLiteral("ws/lecture");
    c.mimeType = mime;
    c.sections = std::move(sections);
    return c;
}

// A new id on each call keeps two highlights of the same passage distinct. The creation time is
// the same for all of them, so a test that checks the order of highlights on different pages sees
// the effect of the page number and not of the time.
SourceAnnotation highlight(qint64 page, const QString& text, SourceAnnotationColor color = SourceAnnotationColor::yellow)
{
    SourceAnnotation a;
    a.id = QUuid::createUuid();
    a.sourceID = kSource;
    a.pageNumber = page;
    a.selectedText = text;
    a.color = color;
    a.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return a;
}

// A blank quote makes an anchor without a usable passage, which the merge and backfill tests need.
// The page is optional because a locator may lack one.
SourceQuestionAnchor question(const QUuid& id, const QString& quote, std::optional<qint64> page = 1)
{
    SourceQuestionAnchor q;
    q.questionID = id;
    q.notebookID = QUuid::createUuid();
    q.sourceID = kSource;
    q.questionText = QStringLiteral("Why?");
    q.quoteText = quote;
    q.locator.pageNumber = page;
    return q;
}

// The default page 2 and the label "Two" both name the second section of content(). Passing no
// page leaves the label to find the place, which focusOperations uses. The chunk is a parameter
// because citations sharing a question and a chunk count as duplicates on load.
SourceAnswerCitation citation(const QUuid& questionID, const QUuid& chunk, const QString& quote,
                              std::optional<qint64> page = 2)
{
    SourceAnswerCitation c;
    c.id = QUuid::createUuid();
    c.questionID = questionID;
    c.chunkID = chunk;
    c.sourceID = kSource;
    c.quoteText = quote;
    c.pageNumber = page;
    c.sectionLabel = QStringLiteral("Two");
    return c;
}

SourceReaderSelection selection(qint64 page, const QString& text)
{
    SourceReaderSelection s;
    s.pageNumber = page;
    s.text = text;
    return s;
}

// Holds one model with everything it depends on, so each test starts from an empty cache and its
// own call counts. The layers flag turns on the loading of annotations, questions and citations;
// without it a load makes two reads instead of five.
struct Rig {
    FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    ManualClock clock;
    QDateTime wall = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    // Declared last so that it is destroyed first: the model keeps working with the repository,
    // cache and clock above it, as shown by tests that change those after the model was built.
    std::unique_ptr<SourceReaderModel> model;

    explicit Rig(bool layers = true)
    {
        // These are defaults, not fixed answers. The model asks the repository when it loads, so a
        // test may replace them at any time between building the Rig and calling load().
        repo.content.answer = content();
        repo.signedURL.answer = QUrl(QStringLiteral("https://files.example.com/a?sig=1"));
        make(layers);
    }
    // Replaces the model but keeps the repository, cache and clock, which acts like reopening the
    // source. A test that stores an entry and wants its page and zoom in the model must call this
    // afterwards, since the constructor has already built a model from the empty cache.
    void make(bool layers = true)
    {
        // The lambda reads wall at the time of the call, so assigning rig.wall also moves the time
        // for a model that already exists. It captures this, so a Rig must stay at the address
        // where it was built.
        model = std::make_unique<SourceReaderModel>(kSource, repo, layers, cache, clock, [this] { return wall; });
    }
    // True means that the task ran to its end without throwing, not that the source was loaded.
    // The model turns repository failures into state, so load() is also true in
    // failuresWithoutACopy, where the state ends as Failed.
    bool load()
    {
        const auto outcome = runTask(model->load());
        return outcome.done && !outcome.error;
    }
    // Returns a copy. A test that edits it has to hand it back with cache.store(), or the model
    // will not see the change.
    SourceReaderSessionCache::Entry entry() const { return cache.entry(kSource); }
};

// Gives an empty string for any state other than Failed, so comparing it with a message also
// checks that the model did fail.
QString failedMessage(const SourceReaderModel& m)
{
    const auto* failed = std::get_if<SourceReaderModel::Failed>(&m.state());
    return failed ? failed->message : QString();
}

} // namespace sourcereadermodeltest

// Lets a QTest data column carry a std::exception_ptr, which the error tables below need for
// QFETCH. Qt wants this macro outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

class SourceReaderModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- State and navigation ----------------------------------------------------------------

    void startsFromTheCacheEntry()
    {
        using namespace sourcereadermodeltest;
        // With no entry stored, the model starts at page 1 and 100 percent. These are the values
        // that the kept model below has to differ from.
        Rig fresh;
        QCOMPARE(fresh.model->selectedPage(), 1);
        QCOMPARE(fresh.model->zoomPercent(), 100);
        QVERIFY(std::holds_alternative<SourceReaderModel::Loading>(fresh.model->state()));
        QVERIFY(!fresh.model->activeSidebar());
        QVERIFY(!fresh.model->signedURL());
        QCOMPARE(fresh.cache.count(), 0); // reading never inserts

        // Page and zoom are taken over when the model is built, but the content and annotations of
        // the same entry wait for load(): the state is still Loading and the list is empty. The
        // model therefore does not show old content before it has tried to get the current one.
        Rig kept;
        auto e = kept.entry();
        e.selectedPage = 7;
        e.zoomPercent = 180;
        e.content = content();
        e.annotations = QList<SourceAnnotation>{highlight(1, "x")};
        kept.cache.store(kSource, e);
        kept.make();
        QCOMPARE(kept.model->selectedPage(), 7);
        QCOMPARE(kept.model->zoomPercent(), 180);
        QVERIFY(std::holds_alternative<SourceReaderModel::Loading>(kept.model->state()));
        QVERIFY(kept.model->annotations().isEmpty());
        QCOMPARE(kept.entry(), e); // construction writes nothing
    }

    // Pages below 1 become 1, so 0 and -3 both end at page 1, in the model and for 0 also in the
    // entry. Page 4 is accepted although nothing is loaded, so the setter does not check against a
    // page count.
    void pageAndZoomRules()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        QSignalSpy pages(rig.model.get(), &SourceReaderModel::selectedPageChanged);
        rig.model->setSelectedPage(0);
        QCOMPARE(rig.model->selectedPage(), 1);
        QCOMPARE(rig.entry().selectedPage, 1);
        rig.model->setSelectedPage(-3);
        QCOMPARE(rig.model->selectedPage(), 1);
        rig.model->setSelectedPage(4);
        QCOMPARE(rig.entry().selectedPage, 4);
        // An equal write notifies nobody but still writes the entry.
        auto e = rig.entry();
        // The entry is changed behind the model's back to 9 while the model still shows 4. Had the
        // equal write been skipped altogether, the entry would still say 9 at the end.
        e.selectedPage = 9;
        rig.cache.store(kSource, e);
        const int before = pages.count();
        rig.model->setSelectedPage(4);
        QCOMPARE(pages.count(), before);
        QCOMPARE(rig.entry().selectedPage, 4);

        // Zoom is held between 50 and 250 percent with both limits allowed: 300 becomes 250, 10
        // becomes 50, and 120 passes unchanged. The cast is there because QCOMPARE wants the same
        // type on both sides and the pairs hold int.
        for (const auto& [in, out] : {std::pair{300, 250}, {10, 50}, {50, 50}, {250, 250}, {120, 120}}) {
            rig.model->setZoomPercent(in);
            QCOMPARE(rig.model->zoomPercent(), qint64(out));
            QCOMPARE(rig.entry().zoomPercent, qint64(out));
        }
    }

    // A query is trimmed before its length is judged. "a" and " a " both count as one character
    // and three blanks as none, so all three leave the search idle with no results and no selected
    // index.
    void queryRuleAndDebounce()
    {
        using namespace sourcereadermodeltest;
        using Phase = SourceReaderSearchState::Phase;
        Rig rig(false);
        QVERIFY(rig.load());
        for (const char* q : {"a", " a ", "   "}) {
            rig.model->setSearchQuery(q);
            QCOMPARE(rig.model->searchState().phase, Phase::idle);
            QVERIFY(rig.model->searchResults().isEmpty());
            QVERIFY(!rig.model->selectedSearchResultIndex());
        }
        // Two characters after trimming are enough to start. The phase becomes searching at once,
        // before the delay has run out, so the view can show that something is coming.
        rig.model->setSearchQuery(" ce ");
        QCOMPARE(rig.model->searchState().phase, Phase::searching);
        rig.clock.advance(100ms);
        rig.model->setSearchQuery("mito");
        // At this point 340 ms have passed since " ce " but 240 ms since "mito". The phase is
        // still searching, so the new query started its own delay; 20 ms later, at 260 ms, the
        // result is there. The delay thus lies above 240 ms and at most at 260 ms.
        rig.clock.advance(240ms);
        QCOMPARE(rig.model->searchState().phase, Phase::searching); // the first run was cancelled
        rig.clock.advance(20ms);
        QCOMPARE(rig.model->searchState().phase, Phase::ready);
        QCOMPARE(rig.model->searchResults().size(), 1);
        QCOMPARE(rig.model->searchResults().at(0).id, QStringLiteral("s:1:0"));
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0));
        QCOMPARE(rig.model->selectedPage(), 1); // the page does not move on its own

        rig.model->setSearchQuery("mito"); // the same query again restarts
        QCOMPARE(rig.model->searchState().phase, Phase::searching);
        rig.model->clearSearch();
        QCOMPARE(rig.model->searchQuery(), QString());
        QCOMPARE(rig.model->searchState().phase, Phase::idle);
        QVERIFY(!rig.model->isSearchPending());
        // The restarted "mito" search was still waiting when it was cleared. Moving the clock well
        // past the delay shows that its run was cancelled and cannot bring results back into a
        // cleared search.
        rig.clock.advance(1s);
        QVERIFY(rig.model->searchResults().isEmpty());
    }

    // The delay runs out before there is any text to search, and the phase stays searching rather
    // than turning ready with no results. A query typed while the source loads would otherwise
    // look like a search without matches.
    void searchWithoutContentWaits()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        rig.model->setSearchQuery("cell");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchState().phase, SourceReaderSearchState::Phase::searching);
        QVERIFY(rig.load()); // the load restarts it
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchState().phase, SourceReaderSearchState::Phase::ready);
    }

    // A long text is searched on a worker: the state stays "searching" until its results come, they
    // are the same as searching it at once, and a query typed meanwhile wins over the one before.
    void aLongTextIsSearchedOnAWorker()
    {
        using namespace sourcereadermodeltest;
        using Phase = SourceReaderSearchState::Phase;
        Rig rig(false);
        const QString line = QStringLiteral("A line about mirrors and lenses.\n");
        // The division drops less than one line and ten lines are added, so the text is longer
        // than workerSearchLength whatever its value. "prism" occurs once, at the very end, while
        // "lenses" occurs in every line, so results of the wrong query would show in the count.
        const QString text = line.repeated(SourceReaderModel::workerSearchLength / line.size() + 10) + QStringLiteral("A prism.");
        rig.repo.content.answer = content(QStringLiteral("text/plain"), {{"Book", text}});
        QVERIFY(rig.load());
        rig.model->setSearchQuery("lenses");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchState().phase, Phase::searching);
        rig.model->setSearchQuery("prism");
        rig.clock.advance(1s);
        // The hand-set clock ends the delay, but the worker runs in real time and its results need
        // the event loop. QTRY_COMPARE keeps the loop running until the phase changes, where a
        // plain comparison could come too early.
        QTRY_COMPARE(rig.model->searchState().phase, Phase::ready);
        QCoreApplication::processEvents(); // the first query's answer, on its way, is dropped
        // Comparing with a direct call of searchSections makes sure that moving the work to
        // another thread changes neither the matches nor their order.
        QCOMPARE(rig.model->searchResults(), readertext::searchSections({{"Book", text}}, "prism"));
        QCOMPARE(rig.model->searchResults().size(), 1);
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0));
    }

    // The model has no text of a PDF after loading it. The page texts arrive together with the
    // first results through applySearchResults, go into the cache entry, and let the model run
    // later searches and passage lookups itself.
    void pdfSearchAndReports()
    {
        using namespace sourcereadermodeltest;
        using Phase = SourceReaderSearchState::Phase;
        Rig rig(false);
        rig.repo.content.answer = content("application/pdf");
        QVERIFY(rig.load());
        rig.model->setSearchQuery("cells");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchState().phase, Phase::searching); // no page texts yet
        const QMap<qint64, QString> pages{{1, "cells one cells"}, {2, "cells two"}};
        // Page 1 holds "cells" twice and page 2 once, which gives three results. Index 2 is
        // therefore the one on page 2, and selecting it moves the page there.
        rig.model->applySearchResults(readertext::searchPages(pages, "cells"), pages);
        QCOMPARE(rig.model->searchState().phase, Phase::ready);
        QCOMPARE(rig.model->searchResults().size(), 3);
        QCOMPARE(rig.entry().pdfPageText, pages);
        rig.model->selectSearchResult(2);
        QCOMPARE(rig.model->selectedPage(), 2);
        // Index 2 was selected and the new report has a single result, so the index falls back to
        // 0, the last one that exists. With an empty report there is nothing to point at and the
        // index is cleared.
        rig.model->applySearchResults(readertext::searchPages(pages, "two"), pages);
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0)); // clamped
        rig.model->applySearchResults({}, pages);
        QVERIFY(!rig.model->selectedSearchResultIndex());
        // Later queries run from the cached page texts.
        rig.model->setSearchQuery("two");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchResults().size(), 1);
        // The lookup uses the cached page texts and ignores case, repeated blanks and the
        // exclamation mark, so "Cells   TWO!" is found in "cells two" on page 2.
        QCOMPARE(rig.model->pageForPassage(std::nullopt, std::nullopt, "Cells   TWO!"), 2);
    }

    // Reported results are meant for PDFs. For a text source the model searches the sections
    // itself, so accepting a report would replace its own matches and put page texts into an entry
    // that has no use for them.
    void reportForATextSourceChangesNothing()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        QVERIFY(rig.load());
        rig.model->applySearchResults({SourceReaderSearchResult{}}, {{1, "x"}});
        QVERIFY(rig.model->searchResults().isEmpty());
        QVERIFY(rig.entry().pdfPageText.isEmpty());
    }

    // "ab ab" gives two matches and "ab" one, so the indexes run from 0 to 2. Stepping wraps at
    // both ends: -1 from 0 goes to 2, and +1 from 2 goes back to 0.
    void stepping()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        rig.repo.content.answer = content("text/plain", {{"A", "ab ab"}, {"B", "ab"}});
        QVERIFY(rig.load());
        rig.model->setSearchQuery("ab");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchResults().size(), 3);
        rig.model->applySearchResults({}, {}); // ignored: not a PDF
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0));
        rig.model->moveSearchSelection(-1);
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(2));
        // Unlike the end of a search, a step moves the page. Index 2 is the match in section "B",
        // the second section, hence page 2.
        QCOMPARE(rig.model->selectedPage(), 2);
        rig.model->moveSearchSelection(+1);
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0));
        // With three results the highest valid index is 2. An index out of range is ignored rather
        // than clamped, so the selection stays at 0.
        rig.model->selectSearchResult(3); // out of range
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(0));
        rig.model->toggleSidebar(SourceReaderSidebarMode::search);
        QCOMPARE(rig.model->activeSidebar(), std::optional(SourceReaderSidebarMode::search));
        QVERIFY(rig.model->isSearchPending()); // opening the search tab restarts the search
        rig.clock.advance(1s);
        rig.model->toggleSidebar(SourceReaderSidebarMode::search);
        QVERIFY(!rig.model->activeSidebar());
        QCOMPARE(rig.model->searchResults().size(), 3); // closing keeps them
    }

    void selectionWithoutResultsStartsAtTheEnds()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        rig.repo.content.answer = content("text/plain", {{"A", "ab ab ab"}});
        QVERIFY(rig.load());
        rig.model->setSearchQuery("ab");
        rig.clock.advance(1s);
        QCOMPARE(rig.model->searchResults().size(), 3);
        // A fresh report without an index: +1 selects the first, -1 the last.
        rig.model->setSearchQuery("ab");
        rig.clock.advance(1s);
        // The finished search has already selected index 0 of the three matches, so one step
        // forward lands on 1.
        rig.model->moveSearchSelection(+1);
        QCOMPARE(rig.model->selectedSearchResultIndex(), std::optional<qsizetype>(1));
    }

    // Places are tried in order of precision: a page number of at least 1, then a section label,
    // then the passage text. The result is page 1 when none of them leads anywhere.
    void pageForPassage()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        rig.repo.content.answer = content("text/plain", {{"One", "a"}, {"Two", "b"}, {"Three", "The Krebs cycle, in short."}});
        QVERIFY(rig.load());
        // The given page wins without a look at the sections: 5 is returned although there are
        // three. A page of 0 is not valid, so the next call goes on to the label and gets 3.
        QCOMPARE(rig.model->pageForPassage(5, std::nullopt, "x"), 5);
        QCOMPARE(rig.model->pageForPassage(0, QString("Three"), "x"), 3);
        QCOMPARE(rig.model->pageForPassage(std::nullopt, std::nullopt, "  \n "), 1);
        // No section is called "Nine", so the text decides. "krebs  CYCLE" matches the third
        // section regardless of case and of the doubled blank. An unknown label must not end the
        // search, or a renamed section would lose its citations.
        QCOMPARE(rig.model->pageForPassage(std::nullopt, QString("Nine"), "krebs  CYCLE"), 3);
        QCOMPARE(rig.model->pageForPassage(std::nullopt, std::nullopt, "absent words"), 1);
    }

    // At most one of question, citation and annotation has the focus, so setting one clears the
    // others. The annotation is focused first to make that visible.
    void focusOperations()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        QVERIFY(rig.load());
        rig.model->setFocusedAnnotationID(QUuid::createUuid());
        const QUuid before = rig.model->passageNavigationRequestID();
        QSignalSpy pages(rig.model.get(), &SourceReaderModel::selectedPageChanged);
        rig.model->focusQuestion(question(kQuestion, "cell wall", 1));
        // Page 1 is already shown, so no page signal is sent. The new request id still marks a new
        // navigation, and a view that followed the page alone would miss a jump within the same
        // page.
        QVERIFY(rig.model->passageNavigationRequestID() != before);
        QCOMPARE(pages.count(), 0); // page 1 already shown
        QCOMPARE(rig.model->focusedQuestionID(), std::optional(kQuestion));
        QVERIFY(!rig.model->focusedAnnotationID());
        QVERIFY(!rig.model->focusedCitation());
        const QUuid second = rig.model->passageNavigationRequestID();
        // Without a page number the citation's label "Two" has to lead to page 2, the second
        // section.
        const auto c = citation(kQuestion, kChunk, "Mitochondria make", std::nullopt);
        rig.model->focusCitation(c);
        QVERIFY(rig.model->passageNavigationRequestID() != second);
        QCOMPARE(rig.model->selectedPage(), 2); // by the section label "Two"
        QCOMPARE(rig.model->focusedCitation(), std::optional(c));
        QVERIFY(!rig.model->focusedQuestionID());
        QCOMPARE(rig.model->contentKind(), std::optional(SourceKind::text));
    }

    // Everything that would draw the reader to an old place is set first: a PDF destination and
    // selection, a sidebar and a running search. Preparing for a jump from the companion must drop
    // them all, since a leftover one could compete with the new target. No load is needed, which
    // is also why there is no content kind.
    void companionNavigation()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        rig.model->pdfSession().destination = PDFDestination{3, {}};
        rig.model->pdfSession().selection = PDFSelectionRange{3, 1, 4};
        rig.model->setActiveSidebar(SourceReaderSidebarMode::citations);
        rig.model->setSearchQuery("cell");
        auto e = rig.entry();
        e.zoomPercent = 55; // the zoom rule writes 100 even when the model already shows 100
        rig.cache.store(kSource, e);
        rig.model->prepareCompanionNavigation();
        QVERIFY(!rig.model->pdfSession().destination);
        QVERIFY(!rig.model->pdfSession().selection);
        QVERIFY(!rig.model->activeSidebar());
        QCOMPARE(rig.entry().zoomPercent, 100);
        QCOMPARE(rig.model->searchQuery(), QString());
        QVERIFY(!rig.model->isSearchPending());
        QCOMPARE(rig.model->contentKind(), std::nullopt);
    }

    // Merging goes by question id. A known question is updated in place and keeps its position,
    // and an unknown one is appended, so two stored and three incoming questions give three.
    void mergeAndCanvasCitation()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        const QUuid blank = QUuid::createUuid();
        auto stored = question(kQuestion, "stored quote", 1);
        stored.annotationID = QUuid::createUuid();
        // One stored question has a usable passage and the other a blank one. They take different
        // paths in the merge, although both meet an incoming question with a quote and a page.
        rig.repo.questions.answer = {stored, question(blank, "   ", 4)};
        QVERIFY(rig.load());
        auto incoming = question(kQuestion, "new quote", 3);
        incoming.questionText = QString();
        incoming.answerStatus = CanvasAnswerStatus::ready;
        auto replacement = question(blank, "incoming passage", 2);
        const QUuid added = QUuid::createUuid();
        rig.model->mergeSupplementalQuestions({incoming, replacement, question(added, "added", 9)});
        QCOMPARE(rig.model->questions().size(), 3);
        const auto& first = rig.model->questions().at(0);
        QCOMPARE(first.questionID, kQuestion);
        QCOMPARE(first.questionText, QString());           // the incoming text always wins
        // Quote and page are kept or replaced together. The first question keeps "stored quote"
        // with page 1, while the blank one takes "incoming passage" with page 2 and gives up its
        // old page 4. Mixing the two sources would pair a quote with a page it does not stand on.
        QCOMPARE(first.quoteText, QStringLiteral("stored quote")); // the passage as a pair
        QCOMPARE(first.locator.pageNumber, std::optional<qint64>(1));
        // The incoming question has no annotation id, and the stored one must survive that. Losing
        // it would cut the link between the question and its highlight.
        QCOMPARE(first.annotationID, stored.annotationID);
        QCOMPARE(first.answerStatus, std::optional(CanvasAnswerStatus::ready));
        QCOMPARE(rig.model->questions().at(1).quoteText, QStringLiteral("incoming passage"));
        QCOMPARE(rig.model->questions().at(1).locator.pageNumber, std::optional<qint64>(2));
        QCOMPARE(rig.entry().questions->size(), 3);

        CanvasCitation cc;
        cc.id = QUuid::createUuid();
        cc.questionId = kQuestion;
        cc.chunkId = kChunk;
        cc.sourceId = kSource;
        cc.sectionLabel = QString();
        cc.quoteText = QStringLiteral("Mitochondria make energy");
        const QUuid notebook = QUuid::createUuid();
        // The same citation is focused twice and must appear once in the list. It is given neither
        // a page nor a useful label, so page 2 is found through the quote in the second section.
        rig.model->focusCanvasCitation(cc, notebook);
        rig.model->focusCanvasCitation(cc, notebook);
        QCOMPARE(rig.model->citations().size(), 1);
        QCOMPARE(rig.model->citations().at(0).notebookID, notebook);
        QCOMPARE(rig.model->citations().at(0).questionText, QString());
        QCOMPARE(rig.model->citations().at(0).sectionLabel, std::optional<QString>(QString()));
        QCOMPARE(rig.model->selectedPage(), 2);
        QVERIFY(!rig.entry().citations->size()); // neither sorted in nor cached
    }

    // ---- Loading -----------------------------------------------------------------------------

    void loadsEverything()
    {
        using namespace sourcereadermodeltest;
        // Each answer is put in an order that the load has to change. The annotation on page 2
        // comes before the one on page 1, and the citations hold a pair with the same question and
        // chunk ahead of one on page 1.
        Rig rig;
        auto late = highlight(2, "b");
        auto early = highlight(1, "a");
        rig.repo.annotations.answer = {late, early};
        const auto c1 = citation(kQuestion, kChunk, "first");
        auto dup = citation(kQuestion, kChunk, "second copy");
        rig.repo.citations.answer = {c1, dup, citation(kQuestion, QUuid::createUuid(), "other chunk", 1)};
        QSignalSpy refreshing(rig.model.get(), &SourceReaderModel::refreshingChanged);
        QVERIFY(rig.load());
        // The five reads are the content, the signed link, the annotations, the questions and the
        // citations.
        QCOMPARE(rig.repo.readCalls(), 5);
        QVERIFY(rig.model->loadedContent());
        QCOMPARE(rig.model->annotations().at(0).id, early.id);
        // c1 and dup share question and chunk, so the first is kept although their ids and quotes
        // differ. The third citation is on page 1 and sorts before c1 on page 2, which puts c1 at
        // index 1.
        QCOMPARE(rig.model->citations().size(), 2);
        QCOMPARE(rig.model->citations().at(1).id, c1.id); // the first of the pair, in page order
        QCOMPARE(rig.model->signedURL(), std::optional(rig.repo.signedURL.answer));
        QCOMPARE(rig.model->signedURLFetchedAt(), std::optional(rig.wall));
        const auto e = rig.entry();
        QVERIFY(e.content);
        QCOMPARE(e.annotations->size(), 2);
        QCOMPARE(e.citations->size(), 2);
        QCOMPARE(e.signedURL, rig.model->signedURL());
        QVERIFY(!rig.model->isRefreshing());
        // One signal for the start and one for the end of the refresh.
        QCOMPARE(refreshing.count(), 2);
    }

    // An annotation is ready in the repository, yet it is not asked for. The entry's annotations
    // stay unset instead of becoming an empty list, so a later reader can tell "not loaded" from
    // "none there".
    void loadWithoutLearningLayers()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        rig.repo.annotations.answer = {highlight(1, "a")};
        QVERIFY(rig.load());
        QCOMPARE(rig.repo.content.calls, 1);
        QCOMPARE(rig.repo.signedURL.calls, 1);
        QCOMPARE(rig.repo.readCalls(), 2);
        QVERIFY(rig.model->annotations().isEmpty());
        QVERIFY(!rig.entry().annotations);
    }

    // load() runs as soon as it is called, up to the held content, so the model is refreshing
    // before the task is awaited. The second call returns at once, and the count stays at the five
    // reads of the first.
    void secondLoadWhileRefreshingSendsNothing()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        auto held = rig.repo.content.hold();
        auto first = rig.model->load();
        QVERIFY(rig.model->isRefreshing());
        QVERIFY(rig.load());
        QCOMPARE(rig.repo.readCalls(), 5);
        held->succeed(content());
        QVERIFY(runTask(std::move(first)).done);
        QVERIFY(!rig.model->isRefreshing());
    }

    // Lists which failures count as a missing connection. The answer decides whether a load may
    // fall back to the cached copy, so a wrong true would hide a real fault behind old content. A
    // cancelled transfer or a failed secure connection says nothing about being offline, and a
    // null pointer is accepted and gives false.
    void connectivityErrors_data()
    {
        using Kind = tovan::TransportError::Kind;
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("connectivity");
        const auto transport = [](Kind kind) { return std::make_exception_ptr(tovan::TransportError(kind)); };
        QTest::newRow("not connected") << transport(Kind::notConnectedToInternet) << true;
        QTest::newRow("connection lost") << transport(Kind::networkConnectionLost) << true;
        QTest::newRow("cannot find host (and DNS)") << transport(Kind::cannotFindHost) << true;
        QTest::newRow("cannot connect") << transport(Kind::cannotConnectToHost) << true;
        QTest::newRow("timed out") << transport(Kind::timedOut) << true;
        QTest::newRow("roaming off") << transport(Kind::internationalRoamingOff) << true;
        QTest::newRow("data not allowed") << transport(Kind::dataNotAllowed) << true;
        QTest::newRow("transfer cancelled") << transport(Kind::cancelled) << false;
        QTest::newRow("secure connection failed") << transport(Kind::secureConnectionFailed) << false;
        QTest::newRow("bad server response") << transport(Kind::badServerResponse) << false;
        QTest::newRow("the backend's own error")
            << std::make_exception_ptr(tovan::RailwayClientError::server("boom", "Server trouble", true)) << false;
        QTest::newRow("decoding") << std::make_exception_ptr(tovan::DecodingError(tovan::DecodingError::Kind::dataCorrupted, "", "x"))
                                  << false;
        QTest::newRow("task cancelled") << std::make_exception_ptr(tovan::TaskCancelledError()) << false;
        QTest::newRow("none") << std::exception_ptr() << false;
    }
    void connectivityErrors()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, connectivity);
        QCOMPARE(tovan::SourceReaderModel::isConnectivityError(error), connectivity);
    }

    // Content and annotations both fail for lack of a connection, and both are taken from the
    // entry. The entry is stored after the model was built, which is enough here because load()
    // reads the cached copy itself.
    void offlineShowsTheCachedCopy()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        auto e = rig.entry();
        e.content = content("text/plain", {{"Cached", "old"}});
        e.annotations = QList<SourceAnnotation>{highlight(1, "cached")};
        e.signedURL = QUrl("https://files.example.com/old");
        // Ten seconds is young enough for reuse by age, and the repository would also give a new
        // link. That the model still has none shows that the outcome of the content decides, not
        // the age.
        e.signedURLFetchedAt = rig.wall.addSecs(-10);
        rig.cache.store(kSource, e);
        rig.repo.content.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        rig.repo.annotations.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        QVERIFY(rig.load());
        QCOMPARE(rig.model->loadedContent()->sections.at(0).label, QStringLiteral("Cached"));
        QCOMPARE(rig.model->readerError(),
                 std::optional<QString>("The source could not be refreshed. Tovan is showing the cached copy."));
        QCOMPARE(rig.model->annotations().size(), 1);
        QVERIFY(!rig.model->signedURL()); // the link is ignored when the content failed
        QVERIFY(rig.cache.contains(kSource));
    }

    // The cached copy is shown under two conditions together: the failure is one of connection and
    // there is content in the entry. Each row breaks one of them, and both end in Failed.
    void failuresWithoutACopy_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("message");
        QTest::newRow("offline, nothing cached") << false << true
                                                 << QString::fromUtf8("You’re offline. Reconnect to load this source.");
        QTest::newRow("server error with a cached copy")
            << true << false << QString::fromUtf8("Service unavailable. Tovan’s service couldn’t complete this source.");
    }
    void failuresWithoutACopy()
    {
        using namespace sourcereadermodeltest;
        QFETCH(bool, cached);
        QFETCH(bool, offline);
        QFETCH(QString, message);
        Rig rig;
        auto e = rig.entry();
        // Storing a page makes sure an entry exists even in the row without content. The check
        // that the cache no longer contains the source then proves a removal, not just an entry
        // that was never there.
        e.selectedPage = 3;
        if (cached)
            e.content = content();
        rig.cache.store(kSource, e);
        if (offline)
            rig.repo.content.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        else
            rig.repo.content.failWith(RailwayClientError::server("boom", "Server trouble", true));
        QVERIFY(rig.load());
        QCOMPARE(failedMessage(*rig.model), message);
        QVERIFY(!rig.cache.contains(kSource));
        // The message is carried by the Failed state. readerError belongs to a reader that still
        // has something to show, so setting it too would report the same failure twice.
        QVERIFY(!rig.model->readerError());
    }

    // Cancelling is not a failure of the source. The state stays Loading, the refreshing flag is
    // cleared so that a later load can run, and the entry is kept, whereas the failures above drop
    // it.
    void cancelledLoadAppliesNothing()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        auto e = rig.entry();
        e.selectedPage = 4;
        rig.cache.store(kSource, e);
        rig.make();
        std::stop_source stop;
        auto held = rig.repo.content.hold();
        auto task = rig.model->load(stop.get_token());
        // The stop is requested before the held answer ends, so the load is already cancelled when
        // the error arrives. The link had an answer ready, and it must not be applied either.
        stop.request_stop();
        held->fail(TaskCancelledError());
        QVERIFY(runTask(std::move(task)).done);
        QVERIFY(std::holds_alternative<SourceReaderModel::Loading>(rig.model->state()));
        QVERIFY(!rig.model->isRefreshing());
        QCOMPARE(rig.entry().selectedPage, 4); // the entry stays
        QVERIFY(!rig.model->signedURL());
    }

    // A question with a blank quote gets its passage from the citations of the same question. The
    // first citation here is blank as well and is passed over, so the second one, on page 5,
    // supplies quote and place.
    void backfillFromCitations()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        auto q = question(kQuestion, "  ", 8);
        q.locator.startOffset = 4;
        rig.repo.questions.answer = {q};
        auto empty = citation(kQuestion, kChunk, " ");
        auto full = citation(kQuestion, QUuid::createUuid(), "the passage", 5);
        rig.repo.citations.answer = {empty, full};
        QVERIFY(rig.load());
        const auto& filled = rig.model->questions().at(0);
        QCOMPARE(filled.quoteText, QStringLiteral("the passage"));
        QCOMPARE(filled.locator.pageNumber, std::optional<qint64>(5));
        QCOMPARE(filled.locator.sectionLabel, std::optional<QString>("Two"));
        // The whole locator is replaced, not just the page. The old start offset 4 belonged to
        // page 8 and would point to an arbitrary spot on page 5, so it has to go. The filled
        // question also goes into the cache.
        QCOMPARE(filled.locator.startOffset, std::nullopt);
        QCOMPARE(rig.entry().questions->at(0).quoteText, QStringLiteral("the passage"));
    }

    // A cached link may be used while it is younger than 3300 seconds: 3299 passes, exactly 3300
    // does not.
    void cachedLinkAge_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("reused");
        QTest::newRow("3299 s") << 3299 << true;
        QTest::newRow("3300 s") << 3300 << false;
    }
    void cachedLinkAge()
    {
        using namespace sourcereadermodeltest;
        QFETCH(int, age);
        QFETCH(bool, reused);
        Rig rig;
        auto e = rig.entry();
        e.signedURL = QUrl("https://files.example.com/cached");
        e.signedURLFetchedAt = rig.wall.addSecs(-age);
        rig.cache.store(kSource, e);
        // With the request for a new link failing, the cached one is the sole source of a link.
        // Its presence afterwards therefore tells whether its age was accepted.
        rig.repo.signedURL.failWith(TransportError(TransportError::Kind::timedOut));
        QVERIFY(rig.load());
        QCOMPARE(rig.model->signedURL().has_value(), reused);
    }

    // ---- Signed links ------------------------------------------------------------------------

    void renewalLoop()
    {
        using namespace sourcereadermodeltest;
        // By wall time the link is 4000 seconds old, well past the limit, and the clock has moved
        // past one sleep of the loop. The count stays at the one request from load(), because the
        // content is text and does not need the link to be shown.
        Rig rig(false);
        QVERIFY(rig.load()); // a text source: the loop never asks
        std::stop_source stop;
        auto loop = rig.model->runSignedURLRefreshLoop(stop.get_token());
        rig.wall = rig.wall.addSecs(4000);
        rig.clock.advance(61s);
        QCoreApplication::processEvents();
        QCOMPARE(rig.repo.signedURL.calls, 1);
        // The loop runs until it is stopped, so the stop must be requested before runTask waits
        // for it to end.
        stop.request_stop();
        QVERIFY(runTask(std::move(loop)).done);

        Rig pdf(false);
        pdf.repo.content.answer = content("application/pdf");
        QVERIFY(pdf.load());
        std::stop_source pdfStop;
        auto pdfLoop = pdf.model->runSignedURLRefreshLoop(pdfStop.get_token());
        // The link's age and the loop's wake-up are moved separately. The first wake-up finds a
        // link of 3299 seconds and leaves it; one more second of wall time brings it to 3300, and
        // the next wake-up renews it. Events are processed after each advance so that the woken
        // loop can finish its round.
        pdf.wall = pdf.wall.addSecs(3299);
        pdf.clock.advance(60s);
        QCoreApplication::processEvents();
        QCOMPARE(pdf.repo.signedURL.calls, 1); // still young: reused
        pdf.wall = pdf.wall.addSecs(1);
        pdf.clock.advance(60s);
        QCoreApplication::processEvents();
        QCOMPARE(pdf.repo.signedURL.calls, 2);
        // The renewed time must reach both the model and the cache. If one kept the old time, the
        // next check or a reopened reader would take the new link for an expired one.
        QCOMPARE(pdf.model->signedURLFetchedAt(), std::optional(pdf.wall));
        QCOMPARE(pdf.entry().signedURLFetchedAt, std::optional(pdf.wall));
        pdfStop.request_stop(); // ends while it sleeps, without a request
        QVERIFY(runTask(std::move(pdfLoop)).done);
        QCOMPARE(pdf.repo.signedURL.calls, 2);
    }

    // One forced renewal is allowed for each freshly loaded link. Without this limit, a link that
    // keeps failing would be asked for again and again.
    void recovery()
    {
        using namespace sourcereadermodeltest;
        Rig rig(false);
        QVERIFY(rig.load());
        auto first = runTask(rig.model->recoverFromSignedURLFailure());
        QVERIFY(first.value && *first.value);
        QCOMPARE(rig.repo.signedURL.calls, 2); // forced, even for a link a moment old
        QCOMPARE(rig.model->signedURLRetryCount(), 1);
        // The single renewal is used up, so the second failure sends nothing, returns false and
        // sets a message for the reader.
        auto second = runTask(rig.model->recoverFromSignedURLFailure());
        QVERIFY(second.value && !*second.value);
        QCOMPARE(rig.repo.signedURL.calls, 2);
        QCOMPARE(rig.model->readerError(),
                 std::optional<QString>("The source link expired and could not be refreshed. Try reopening the file."));
        QVERIFY(rig.load()); // a fresh link resets the count
        QCOMPARE(rig.model->signedURLRetryCount(), 0);
        rig.repo.signedURL.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
        // The count was reset by the load, so a request is made and fails for lack of a
        // connection. The reader is told about being offline, not about an expired link, as that
        // is what can be acted on.
        auto offline = runTask(rig.model->recoverFromSignedURLFailure());
        QVERIFY(offline.value && !*offline.value);
        QCOMPARE(rig.model->readerError(), std::optional(QString::fromUtf8("You’re offline. Reconnect to load this source.")));
    }

    // A file its store does not hold, or whose bytes came whole and cannot be opened, is reported
    // at once as what it is: no new link is asked for (none would mend it), and the count of forced
    // renewals is left for a real expiry.
    void aFileFaultIsReportedWithoutANewLink_data()
    {
        using namespace tovan;
        QTest::addColumn<std::exception_ptr>("cause");
        QTest::addColumn<QString>("told");
        QTest::newRow("not stored") << std::make_exception_ptr(FileUnavailableError())
                                    << QString::fromUtf8("File unavailable. The file of this source isn’t available.");
        QTest::newRow("damaged") << std::make_exception_ptr(DamagedFileError())
                                 << QString::fromUtf8("Damaged file. The file of this source arrived incomplete or damaged, so Tovan didn’t keep it.");
        QTest::newRow("in a coding that cannot be undone")
            << std::make_exception_ptr(UndecodableFileError())
            << QString::fromUtf8("Unreadable file. The file of this source came in a form Tovan can’t read, so Tovan didn’t keep it.");
        QTest::newRow("not a PDF the engine opens") << std::make_exception_ptr(UnreadablePDFError())
                                                    << QString::fromUtf8("Unreadable PDF. The file of this source isn’t a PDF Tovan can open.");
    }
    void aFileFaultIsReportedWithoutANewLink()
    {
        using namespace sourcereadermodeltest;
        QFETCH(std::exception_ptr, cause);
        QFETCH(QString, told);
        Rig rig(false);
        QVERIFY(rig.load());
        // The second round would show a count that had grown in the first. Both rounds must leave
        // one link request, the one from load(), and a count of 0.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto outcome = runTask(rig.model->recoverFromSignedURLFailure(cause));
            QVERIFY(outcome.value && !*outcome.value);
            QCOMPARE(rig.repo.signedURL.calls, 1);
            QCOMPARE(rig.model->signedURLRetryCount(), 0);
            QCOMPARE(rig.model->readerError(), std::optional<QString>(told));
        }
        // Another cause (a link that no longer opens) still renews the link once.
        auto expired = runTask(rig.model->recoverFromSignedURLFailure(std::make_exception_ptr(SourceReaderPreviewError(403))));
        QVERIFY(expired.value && *expired.value);
        QCOMPARE(rig.repo.signedURL.calls, 2);
    }

    // ---- Highlights --------------------------------------------------------------------------

    void createIsOptimistic()
    {
        using namespace sourcereadermodeltest;
        // A new highlight appears before the backend has answered, under an id made on this side.
        // The reply then takes its place, and whatever pointed to the provisional id has to move
        // to the stored one.
        Rig rig;
        QVERIFY(rig.load());
        rig.model->setReaderError(QString("old failure"));
        auto held = rig.repo.created.hold();
        auto task = rig.model->saveHighlight(selection(2, "Mitochondria"), SourceAnnotationColor::yellow);
        QCOMPARE(rig.model->annotations().size(), 1);
        const QUuid provisional = rig.model->annotations().at(0).id;
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(provisional));
        QCOMPARE(rig.entry().annotations->size(), 1);
        QCOMPARE(rig.repo.createCalls.at(0).locator->pageNumber, std::optional<qint64>(2));
        auto stored = highlight(2, "Mitochondria");
        held->succeed(stored);
        const auto outcome = runTask(std::move(task));
        // The value is an optional within an optional. The outer one says whether the task
        // returned, the inner one whether there is a highlight, so both have to be checked before
        // the inner is read.
        QVERIFY(outcome.value && *outcome.value);
        QCOMPARE((*outcome.value)->id, stored.id);
        QCOMPARE(rig.model->annotations().at(0).id, stored.id);
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(stored.id));
        QVERIFY(!rig.model->readerError());

        // Saving again over it in another colour shows it, never recolours, sends nothing.
        const QUuid nav = rig.model->passageNavigationRequestID();
        // " mitochondria " matches the stored "Mitochondria" on the same page despite case and
        // outer blanks. The existing highlight is returned and navigated to, which is why the
        // request id changes while the number of create calls stays at one.
        const auto again = runTask(rig.model->saveHighlight(selection(2, " mitochondria "), SourceAnnotationColor::blue));
        QCOMPARE((*again.value)->color, SourceAnnotationColor::yellow);
        QVERIFY(rig.model->passageNavigationRequestID() != nav);
        QCOMPARE(rig.repo.createCalls.size(), 1);
    }

    // After a failure both the list and the cached list must equal the copy taken before. A
    // provisional highlight left in the cache would come back on the next offline load without
    // existing in the backend.
    void createFailureRollsBack()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, "kept")};
        QVERIFY(rig.load());
        const auto before = rig.model->annotations();
        rig.repo.created.failWith(TransportError(TransportError::Kind::timedOut));
        const auto outcome = runTask(rig.model->createAnnotation(selection(1, "x"), SourceAnnotationColor::pink, false));
        QVERIFY(outcome.value && !*outcome.value);
        QCOMPARE(rig.model->annotations(), before);
        QCOMPARE(rig.model->readerError(),
                 std::optional(QString::fromUtf8("Request timed out. Tovan couldn’t finish loading this source in time.")));
        QCOMPARE(*rig.entry().annotations, before);
    }

    // Green marks the context of a question. An ordinary highlight of the same passage must not
    // take it over, so the yellow one is added beside it and the list holds two.
    void greenIsNotAnOrdinaryMatch()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        rig.repo.annotations.answer = {highlight(1, "cell", SourceAnnotationColor::green)};
        QVERIFY(rig.load());
        QVERIFY(!rig.model->matchingAnnotation(selection(1, "cell")));
        rig.repo.created.answer = highlight(1, "cell");
        runTask(rig.model->saveHighlight(selection(1, "cell"), SourceAnnotationColor::yellow));
        QCOMPARE(rig.model->annotations().size(), 2);
    }

    // An update shows at once and is replaced by the backend's reply or, on failure, by the value
    // from before. A part that is not given, colour or comment, is left out of the request so that
    // the backend keeps its own.
    void updates()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        auto a = highlight(1, "cell");
        a.comment = QString("old");
        rig.repo.annotations.answer = {a};
        QVERIFY(rig.load());
        // A comment is trimmed and cut to 1000 user-perceived characters.
        QString longComment = QStringLiteral("  ");
        // Each round adds one visible character made of two code units, a letter and a combining
        // accent. The limit counts visible characters, so 1000 of them, 2000 code units, are sent.
        // Cutting at 1000 code units would leave 500.
        for (int i = 0; i < 1200; ++i)
            longComment += QString::fromUtf8("e\u0301");
        auto reply = a;
        reply.comment = QString("from backend");
        rig.repo.updated.answer = reply;
        runTask(rig.model->updateAnnotation(a, std::nullopt, longComment));
        QCOMPARE(tovan::text::graphemeCount(*rig.repo.updateCalls.at(0).comment), 1000);
        QVERIFY(!rig.repo.updateCalls.at(0).color);
        QCOMPARE(rig.model->annotations().at(0).comment, std::optional<QString>("from backend"));
        // Only a colour: no comment goes out.
        runTask(rig.model->updateAnnotation(a, SourceAnnotationColor::blue, std::nullopt));
        QVERIFY(!rig.repo.updateCalls.at(1).comment);
        // A failure restores the previous value.
        rig.repo.updated.failWith(TransportError(TransportError::Kind::timedOut));
        // The list holds the comment "from backend" by now, while a still says "old". The rollback
        // must go back to the value in the list, not to the copy the caller passed in.
        const auto current = rig.model->annotations().at(0);
        runTask(rig.model->updateAnnotation(a, SourceAnnotationColor::pink, QString("new")));
        QCOMPARE(rig.model->annotations().at(0), current);
        QVERIFY(rig.model->readerError());
        // Unknown highlights send nothing.
        runTask(rig.model->updateAnnotation(highlight(1, "gone"), SourceAnnotationColor::pink, std::nullopt));
        // The three calls are the comment, the colour and the failed update. The unknown highlight
        // adds none, because it is looked up before anything is sent.
        QCOMPARE(rig.repo.updateCalls.size(), 3);
    }

    // Two updates of one highlight are under way and the newer one is answered first. What arrives
    // later for the older one is out of date, whether it is a reply or a failure.
    void olderUpdateRepliesDoNotOverwrite_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older reply arrives last") << false;
        QTest::newRow("older rollback arrives last") << true;
    }
    void olderUpdateRepliesDoNotOverwrite()
    {
        using namespace sourcereadermodeltest;
        QFETCH(bool, olderFails);
        Rig rig;
        const auto a = highlight(1, "cell");
        rig.repo.annotations.answer = {a};
        QVERIFY(rig.load());
        // Held answers are given out in the order they were made, so first belongs to the blue
        // update and second to the purple one.
        auto first = rig.repo.updated.hold();
        auto second = rig.repo.updated.hold();
        auto t1 = rig.model->updateAnnotation(a, SourceAnnotationColor::blue, std::nullopt);
        auto t2 = rig.model->updateAnnotation(a, SourceAnnotationColor::purple, std::nullopt);
        auto newer = a;
        newer.color = SourceAnnotationColor::purple;
        second->succeed(newer);
        QVERIFY(runTask(std::move(t2)).done);
        if (olderFails) {
            first->fail(TransportError(TransportError::Kind::timedOut));
        } else {
            auto older = a;
            older.color = SourceAnnotationColor::blue;
            first->succeed(older);
        }
        QVERIFY(runTask(std::move(t1)).done);
        QCOMPARE(rig.model->annotations().at(0).color, SourceAnnotationColor::purple);
        // The failure of an overtaken update is not reported either: its value has been replaced,
        // so there is nothing for the reader to do about it.
        QVERIFY(!rig.model->readerError());
    }

    void updateOvertakenByADelete()
    {
        // An update still in flight when the highlight is deleted: neither its reply nor its
        // rollback applies once the delete has ended (here by its own rollback).
        using namespace sourcereadermodeltest;
        Rig rig;
        const auto a = highlight(1, "cell");
        rig.repo.annotations.answer = {a};
        QVERIFY(rig.load());
        auto update = rig.repo.updated.hold();
        auto removal = rig.repo.deleted.hold();
        auto t1 = rig.model->updateAnnotation(a, SourceAnnotationColor::blue, std::nullopt);
        // The highlight is taken from the model, so it is already blue from the pending update.
        // The rollback of the delete brings that blue version back, which is the value checked
        // below.
        auto t2 = rig.model->deleteAnnotation(rig.model->annotations().at(0));
        QVERIFY(rig.model->annotations().isEmpty());
        removal->fail(TransportError(TransportError::Kind::timedOut));
        QVERIFY(runTask(std::move(t2)).done);
        QCOMPARE(rig.model->annotations().size(), 1);
        QCOMPARE(rig.model->annotations().at(0).color, SourceAnnotationColor::blue);
        update->fail(TransportError(TransportError::Kind::timedOut)); // would restore yellow
        QVERIFY(runTask(std::move(t1)).done);
        QCOMPARE(rig.model->annotations().size(), 1);
        QCOMPARE(rig.model->annotations().at(0).color, SourceAnnotationColor::blue);
    }

    // A delete removes the highlight at once and remembers its index, so a failure can put it back
    // where it was. Deleting b from a, b, c leaves a and c, and sends b's id once.
    void deletes()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        const auto a = highlight(1, "a"), b = highlight(2, "b"), c = highlight(3, "c");
        rig.repo.annotations.answer = {a, b, c};
        QVERIFY(rig.load());
        runTask(rig.model->deleteAnnotation(b));
        QCOMPARE(rig.model->annotations().size(), 2);
        QCOMPARE(rig.repo.deleteCalls, QList<QUuid>{b.id});
        runTask(rig.model->deleteAnnotation(b)); // no longer there: nothing sent
        QCOMPARE(rig.repo.deleteCalls.size(), 1);
        rig.repo.deleted.failWith(TransportError(TransportError::Kind::timedOut));
        runTask(rig.model->deleteAnnotation(a));
        QCOMPARE(rig.model->annotations().at(0).id, a.id); // back at its index
        // Back at the end when the list has become shorter meanwhile.
        rig.repo.deleted.answerError = nullptr;
        // Deleting c remembers index 1 in the list a, c. While its answer is held, a is deleted
        // too and the list is empty, so index 1 no longer exists when c fails. The position has to
        // be limited to the current length, which puts c at the end.
        auto held = rig.repo.deleted.hold();
        auto task = rig.model->deleteAnnotation(c);
        runTask(rig.model->deleteAnnotation(a));
        QVERIFY(rig.model->annotations().isEmpty());
        held->fail(TransportError(TransportError::Kind::timedOut));
        QVERIFY(runTask(std::move(task)).done);
        QCOMPARE(rig.model->annotations().size(), 1);
        QCOMPARE(rig.model->annotations().at(0).id, c.id);
    }

    // ---- Question context --------------------------------------------------------------------

    void contextReusesGreenOnly()
    {
        using namespace sourcereadermodeltest;
        // The green highlight can serve as context for a question on the same passage, even when
        // the selection differs in case and blanks. The yellow one cannot, so the second passage
        // gets a green highlight of its own.
        Rig rig;
        const auto green = highlight(1, "cell wall", SourceAnnotationColor::green);
        const auto yellow = highlight(2, "energy");
        rig.repo.annotations.answer = {green, yellow};
        QVERIFY(rig.load());
        const auto reused = runTask(rig.model->ensureQuestionContextHighlight(selection(1, "Cell  Wall")));
        QCOMPARE((*reused.value)->id, green.id);
        QCOMPARE(rig.model->focusedAnnotationID(), std::optional(green.id));
        // Withdrawing a draft deletes just what was made for it. This highlight existed before and
        // may serve another question, so passing its id does not remove it.
        runTask(rig.model->removeDraftQuestionContext(selection(1, "cell wall"), green.id));
        QCOMPARE(rig.model->annotations().size(), 2); // not made for the draft: left alone
        rig.repo.created.answer = highlight(2, "energy", SourceAnnotationColor::green);
        const auto made = runTask(rig.model->ensureQuestionContextHighlight(selection(2, "energy")));
        QVERIFY(*made.value);
        QCOMPARE(rig.repo.createCalls.at(0).color, SourceAnnotationColor::green);
        // The draft set holds the id from the backend and not the provisional one, since a later
        // withdrawal has to send that id.
        QVERIFY(rig.model->draftQuestionContextAnnotationIDs().contains((*made.value)->id));
    }

    // The withdrawal may arrive before the request to make the highlight. It is remembered by page
    // and passage, with case and blanks ignored, and stops the next matching request. That uses it
    // up, so the second request for the same passage goes through.
    void withdrawnBeforeTheHighlight()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        QVERIFY(rig.load());
        runTask(rig.model->removeDraftQuestionContext(selection(1, "The cell"), std::nullopt));
        const auto first = runTask(rig.model->ensureQuestionContextHighlight(selection(1, " the  CELL")));
        QVERIFY(first.value && !*first.value);
        QCOMPARE(rig.repo.createCalls.size(), 0);
        rig.repo.created.answer = highlight(1, "the cell", SourceAnnotationColor::green);
        const auto second = runTask(rig.model->ensureQuestionContextHighlight(selection(1, "the cell")));
        QVERIFY(*second.value);
        QCOMPARE(rig.repo.createCalls.size(), 1);
    }

    // A remembered withdrawal that no request ever meets must not linger, or it would swallow the
    // context of an unrelated question later. It lasts less than 5 seconds on the manual clock,
    // and at 5 seconds it is gone.
    void withdrawalsExpire()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        QVERIFY(rig.load());
        runTask(rig.model->removeDraftQuestionContext(selection(1, "The cell"), std::nullopt));
        QVERIFY(rig.model->hasWithdrawnSelection(selection(1, "the cell")));
        rig.clock.advance(5s);
        QVERIFY(!rig.model->hasWithdrawnSelection(selection(1, "the cell")));
        rig.repo.created.answer = highlight(1, "the cell", SourceAnnotationColor::green);
        const auto later = runTask(rig.model->ensureQuestionContextHighlight(selection(1, "the cell")));
        QVERIFY(*later.value); // a much later question keeps its context
    }

    // The withdrawal comes while the create request is under way. The highlight vanishes at once,
    // but the backend does not know the provisional id, so the delete has to wait for the reply
    // with the stored one.
    void withdrawnWhileCreating()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        QVERIFY(rig.load());
        auto held = rig.repo.created.hold();
        auto ensure = rig.model->ensureQuestionContextHighlight(selection(1, "cell"));
        const QUuid provisional = rig.model->annotations().at(0).id;
        QVERIFY(rig.model->pendingDraftQuestionContextAnnotationIDs().contains(provisional));
        runTask(rig.model->removeDraftQuestionContext(selection(1, "cell"), std::nullopt));
        QVERIFY(rig.model->annotations().isEmpty());
        QVERIFY(!rig.model->focusedAnnotationID());
        QVERIFY(rig.repo.deleteCalls.isEmpty()); // nothing sent yet
        const auto stored = highlight(1, "cell", SourceAnnotationColor::green);
        held->succeed(stored);
        const auto outcome = runTask(std::move(ensure));
        // The task ends normally but without a highlight. Returning the stored one would let the
        // caller attach a question to something that is about to be deleted.
        QVERIFY(outcome.value && !*outcome.value);
        QVERIFY(rig.model->annotations().isEmpty());
        // The delete may still be on its way when the first task ends, so the check waits for it.
        // Afterwards the draft, pending and cancelled sets must all be empty, because an id left
        // behind would affect later withdrawals.
        QTRY_COMPARE(rig.repo.deleteCalls, QList<QUuid>{stored.id});
        QVERIFY(rig.model->draftQuestionContextAnnotationIDs().isEmpty());
        QVERIFY(rig.model->pendingDraftQuestionContextAnnotationIDs().isEmpty());
        QVERIFY(rig.model->cancelledPendingDraftQuestionContextAnnotationIDs().isEmpty());
    }

    // Once the highlight is stored, it can be withdrawn by its id or, without one, by its page and
    // passage. Both ways remove it from the list and send one delete with the stored id.
    void withdrawnAfterwards()
    {
        using namespace sourcereadermodeltest;
        for (const bool withID : {true, false}) {
            Rig rig;
            QVERIFY(rig.load());
            const auto stored = highlight(1, "cell", SourceAnnotationColor::green);
            rig.repo.created.answer = stored;
            runTask(rig.model->ensureQuestionContextHighlight(selection(1, "cell")));
            runTask(rig.model->removeDraftQuestionContext(selection(1, "Cell"), withID ? std::optional(stored.id) : std::nullopt));
            QVERIFY(rig.model->annotations().isEmpty());
            QCOMPARE(rig.repo.deleteCalls, QList<QUuid>{stored.id});
        }
    }

    // A highlight made for a draft stops being a draft once a saved question refers to it. The
    // second load brings such a question, and its annotation id takes the highlight out of the
    // draft set. The same withdrawal that deletes in withdrawnAfterwards then leaves it alone,
    // since deleting it would take the context from a real question.
    void anchoredHighlightsAreReleased()
    {
        using namespace sourcereadermodeltest;
        Rig rig;
        QVERIFY(rig.load());
        const auto stored = highlight(1, "cell", SourceAnnotationColor::green);
        rig.repo.created.answer = stored;
        runTask(rig.model->ensureQuestionContextHighlight(selection(1, "cell")));
        auto anchored = question(kQuestion, "cell");
        anchored.annotationID = stored.id;
        rig.repo.questions.answer = {anchored};
        rig.repo.annotations.answer = {stored};
        QVERIFY(rig.load());
        QVERIFY(rig.model->draftQuestionContextAnnotationIDs().isEmpty());
        runTask(rig.model->removeDraftQuestionContext(selection(1, "cell"), stored.id));
        QCOMPARE(rig.model->annotations().size(), 1);
        QVERIFY(rig.repo.deleteCalls.isEmpty());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a source file
// and not in a header.
TOVAN_TEST(SourceReaderModelTest)
#include "tst_SourceReaderModel.moc"
