/*
 * Drives a real CanvasInsightsPanel with widgets, mouse clicks and hover calls, over a
 * NotebookCanvasModel filled by hand. Small builder functions turn short numbers into records
 * whose ids link notes, principles, questions, evidence, citations and gaps. A test makes its own
 * Fixture, feeds the model, picks an insight mode, shows the panel and then finds widgets by id or
 * object name. Clicks are checked twice, in the model they write to and in the widgets redrawn
 * from it. Queued redraws need settle() before widgets are read, while hover delays move on only
 * when the test advances the manual clock.
 */
#include "CanvasFixtures.h"
#include "FakeCanvasRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanel.h"
#include "canvas/view/CanvasInsightsWidgets.h"
#include "canvas/view/CanvasNoteDisclosureRow.h"
#include "canvas/view/CanvasPrincipleRecordRow.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace tovan::canvasinsightspanel_test {

using Mode = NotebookCanvasModel::InsightMode;

// The number n becomes the note's id and parent becomes the id it hangs under, so note(11, 10, 0,
// "Child") is a child of note 10. Without a parent, parentId keeps its default and the note is a
// root. Canvas 900 is the one the Fixture's model is opened on.
CanvasNoteBlock note(int n, std::optional<int> parent, qint64 position, const QString& title,
                     const QString& body = QStringLiteral("Body text"), const QString& kind = QStringLiteral("section"))
{
    CanvasNoteBlock block;
    block.id = test::uuidN(n);
    block.canvasId = test::uuidN(900);
    if (parent)
        block.parentId = test::uuidN(*parent);
    block.title = title;
    block.bodyMarkdown = body;
    block.kind = kind;
    block.position = position;
    return block;
}

// rootQuestion need not be a question the model holds. detailFallbacks passes 88 to get a
// principle whose root question is not loaded.
CanvasPrinciple principle(int n, std::optional<int> parent, int rootQuestion, const QString& title,
                          const QString& reason = QStringLiteral("Why it matters"))
{
    CanvasPrinciple p;
    p.id = test::uuidN(n);
    p.canvasId = test::uuidN(900);
    p.rootQuestionId = test::uuidN(rootQuestion);
    if (parent)
        p.parentId = test::uuidN(*parent);
    p.title = title;
    p.reason = reason;
    return p;
}

// The braces fill the struct by position, so the order id, question, block must match the order of
// its members. noteEvidence(40, 1, 10) links question 1 to note 10.
CanvasNoteEvidence noteEvidence(int n, int question, int block)
{
    return CanvasNoteEvidence{test::uuidN(n), test::uuidN(question), test::uuidN(block)};
}

CanvasPrincipleEvidence principleEvidence(int n, int question, int principleN)
{
    CanvasPrincipleEvidence e;
    e.id = test::uuidN(n);
    e.questionId = test::uuidN(question);
    e.principleTopicId = test::uuidN(principleN);
    return e;
}

// An empty page leaves the citation without a page number. With page 12 the source line in the
// detail card reads "p.12".
CanvasCitation citation(int n, int question, std::optional<qint64> page, const QString& quote)
{
    CanvasCitation c;
    c.id = test::uuidN(n);
    c.questionId = test::uuidN(question);
    c.pageNumber = page;
    c.sectionLabel = QStringLiteral("Chapter 2");
    c.quoteText = quote;
    return c;
}

// The principle link is optional but the snapshot id is always set. A gap made with no principleN
// can still be found for its principle: gap(70, std::nullopt, 21, ...) shows up in the card of
// principle 21.
CanvasLearningGap gap(int n, std::optional<int> principleN, int snapshotPrinciple, const QString& reason)
{
    CanvasLearningGap g;
    g.id = test::uuidN(n);
    if (principleN)
        g.principleTopicId = test::uuidN(*principleN);
    g.principleTopicIdSnapshot = test::uuidN(snapshotPrinciple);
    g.principleTitleSnapshot = QStringLiteral("Snapshot title");
    g.reason = reason;
    g.status = QStringLiteral("open");
    return g;
}

// The panel gets its markdown widgets from this factory. The parent passed in owns the new view,
// and because the concrete type is NotesMarkdownView, tests can count the rendered bodies with
// findChildren.
tovan::CanvasMarkdownViewFactory markdownViews()
{
    return [](const QString& markdown, const QFont& font, QWidget* parent) -> QWidget* {
        return new NotesMarkdownView(markdown, true, font, parent);
    };
}

// A shown panel on a model fed by hand.
struct Fixture {
    // Member order matters. The model is built with the repository, so the repository comes first,
    // and destruction runs in reverse, so the panel goes before the model, the clock and the
    // counter that its close callback writes to.
    test::FakeCanvasRepository repository;
    test::ManualClock clock;
    // The model's time source returns one fixed instant, so results do not depend on when the
    // tests run. It is separate from the ManualClock, which is handed to the panel.
    NotebookCanvasModel model{test::uuidN(900), std::nullopt, std::nullopt, repository,
                              [] { return QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()); }};
    // Counts calls of the panel's close callback. Tests also use it to prove that an action left
    // the panel open, by expecting 0.
    int closes = 0;
    // Null until show() runs. all(), named() and the row lookups dereference it, so they must come
    // after show().
    std::unique_ptr<CanvasInsightsPanel> panel;

    Fixture()
    {
        // Questions 1, 2 and 3 are the loaded ones. Tests use other numbers, such as 77 and 88,
        // for records that point at a question the model does not hold.
        model.setQuestions({test::makeQuestion(1, 0), test::makeQuestion(2, 10), test::makeQuestion(3, 20)});
    }
    // Builds a new panel on the model's current content, so data and mode set beforehand are there
    // at its first appearance. Changes made after this call test the live update instead. The
    // default width of 720 is above the 610 at which the tab bar summary is known to show.
    CanvasInsightsPanel& show(int width = 720)
    {
        panel = std::make_unique<CanvasInsightsPanel>(model, [this] { ++closes; }, markdownViews(), clock);
        panel->resize(width, 900);
        panel->show();
        settle();
        return *panel;
    }
    // Lets queued updates reach the widgets. The second round picks up work that was queued while
    // the first one ran. It does not touch the panel, so it also serves a test that builds its
    // own.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <typename T> QList<T*> all() const { return panel->findChildren<T*>(); }
    template <typename T = QWidget> T* named(const QString& name) const { return panel->findChild<T*>(name); }
    // Searches the live widget tree at each call, so the answer follows rows that are created or
    // dropped. Null means the note has no row now, and tests rely on that to check for absence.
    CanvasNoteDisclosureRow* noteRow(int n) const
    {
        for (auto* row : all<CanvasNoteDisclosureRow>())
            if (row->blockID() == test::uuidN(n))
                return row;
        return nullptr;
    }
    CanvasPrincipleRecordRow* principleRow(int n) const
    {
        for (auto* row : all<CanvasPrincipleRecordRow>())
            if (row->principle().id == test::uuidN(n))
                return row;
        return nullptr;
    }
};

// Collects texts from the whole subtree, nested rows included, so it can prove that a text is
// present somewhere below root but not at which level.
QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (auto* label : root->findChildren<QLabel*>())
        out << label->text();
    return out;
}

} // namespace tovan::canvasinsightspanel_test

// Each test slot builds its own Fixture, so no model or panel state passes from one to the next.
// What they do share is the motion override set in initTestCase.
class CanvasInsightsPanelTest : public QObject {
    Q_OBJECT

private slots:
    // With motion reduced, the highlight can be compared with its final place at once, without
    // waiting for an animation. The preference is a shared object, so cleanupTestCase has to take
    // the override off again.
    void initTestCase() { tovan::TovanMotionPreference::shared().setOverride(true); }
    void cleanupTestCase() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    void tabClickWritesOnlyAChange()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setInsightMode(Mode::notes);
        auto& panel = f.show();
        // The spy is created after the mode is set and the panel shown, so the counts below come
        // from the clicks alone: 0 for the tab already open, then 1 for the other one.
        QSignalSpy writes(&f.model, &tovan::NotebookCanvasModel::insightModeChanged);
        QTest::mouseClick(panel.tabBar()->button(tovan::CanvasInsightsTabBar::Tab::notes), Qt::LeftButton);
        QCOMPARE(writes.count(), 0);
        QTest::mouseClick(panel.tabBar()->button(tovan::CanvasInsightsTabBar::Tab::principles), Qt::LeftButton);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(f.model.insightMode(), Mode::principles);
        // The model has changed by the time the click returns, but the title and the highlight are
        // read after pending events have run.
        f.settle();
        QCOMPARE(panel.modeTitle(), QStringLiteral("First principles"));
        QCOMPARE(f.named<QLabel>("modeTitle")->text(), QStringLiteral("First principles"));
        QCOMPARE(panel.tabBar()->highlightedTab(), tovan::CanvasInsightsTabBar::Tab::principles);
        QCOMPARE(panel.tabBar()->button(tovan::CanvasInsightsTabBar::Tab::principles)->accessibleName(),
                 QStringLiteral("Open first principles"));
    }

    // The ring marks focus moved with Tab; switching tabs with the pointer leaves none behind.
    void focusRingOnlyForKeyboardFocusAndGoneAfterAClick()
    {
        using namespace tovan::canvasinsightspanel_test;
        using Tab = tovan::CanvasInsightsTabBar::Tab;
        Fixture f;
        f.model.setInsightMode(Mode::notes);
        auto& panel = f.show();
        tovan::CanvasInsightsTabBar* bar = panel.tabBar();
        QAbstractButton* notes = bar->button(Tab::notes);
        // Focus given for a reason other than Tab must not draw the ring, even though the button
        // may hold the focus.
        notes->setFocus(Qt::OtherFocusReason);
        QVERIFY(!bar->showsFocusRing(Tab::notes));
        // Qt ignores setFocus() on a widget that already has the focus, so it must be cleared
        // first for the Tab reason to arrive in a new focus event.
        notes->clearFocus();
        notes->setFocus(Qt::TabFocusReason);
        // Confirms that the focus was really taken, so a failure of the next check points at the
        // ring and not at a window without focus.
        QVERIFY(notes->hasFocus());
        QVERIFY(bar->showsFocusRing(Tab::notes));
        QTest::mouseClick(bar->button(Tab::principles), Qt::LeftButton);
        QCOMPARE(f.model.insightMode(), Mode::principles);
        QVERIFY(!bar->showsFocusRing(Tab::notes));
        QVERIFY(!bar->showsFocusRing(Tab::principles));
        // Clicking the focused tab itself clears it too; Tab brings it back.
        notes->clearFocus();
        // Focus is cleared and given again so that the ring is on before the click; otherwise the
        // check after it would prove nothing.
        notes->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(notes, Qt::LeftButton);
        QVERIFY(!bar->showsFocusRing(Tab::notes));
        bar->button(Tab::principles)->setFocus(Qt::TabFocusReason);
        QVERIFY(bar->showsFocusRing(Tab::principles));
        QVERIFY(!bar->showsFocusRing(Tab::notes));
    }

    void highlightFollowsThePointer()
    {
        using namespace tovan::canvasinsightspanel_test;
        using Tab = tovan::CanvasInsightsTabBar::Tab;
        Fixture f;
        f.model.setInsightMode(Mode::notes);
        auto& panel = f.show();
        QAbstractButton* principles = panel.tabBar()->button(Tab::principles);
        // The enter event is built and sent by hand, so the result does not depend on where the
        // real cursor is.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(principles, &enter);
        QCOMPARE(panel.tabBar()->highlightedTab(), Tab::principles);
        // Under reduce motion the highlight is already there.
        QCOMPARE(panel.tabBar()->highlightRect(), QRectF(principles->geometry()));
        // Hovering moves the highlight alone; the mode stays on notes until a click. That is why
        // the highlight can return to the notes tab on leave.
        QCOMPARE(f.model.insightMode(), Mode::notes);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(principles, &leave);
        QCOMPARE(panel.tabBar()->highlightedTab(), Tab::notes);
        QCOMPARE(panel.tabBar()->highlightRect(), QRectF(panel.tabBar()->button(Tab::notes)->geometry()));
    }

    void flashcardsShowsTheNotes()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setNotes({note(10, std::nullopt, 0, "Only note")});
        // Flashcards has no title or highlight of its own here: the panel presents it as the
        // notes, while the model keeps the flashcards mode until a tab is clicked.
        f.model.setInsightMode(Mode::flashcards);
        auto& panel = f.show();
        QCOMPARE(f.named<QLabel>("modeTitle")->text(), QStringLiteral("Organized notes"));
        QCOMPARE(panel.tabBar()->highlightedTab(), tovan::CanvasInsightsTabBar::Tab::notes);
        QCOMPARE(panel.tabBar()->summary(), QStringLiteral("1 note from this canvas"));
        QVERIFY(f.noteRow(10));
        // Clicking Notes from flashcards is a change of mode.
        QTest::mouseClick(panel.tabBar()->button(tovan::CanvasInsightsTabBar::Tab::notes), Qt::LeftButton);
        // The notes tab was already highlighted, yet this click must write, because the comparison
        // is with the model's mode and not with the highlight.
        QCOMPARE(f.model.insightMode(), Mode::notes);
    }

    void summaryNeedsTheWidth()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setPrinciples({principle(20, std::nullopt, 1, "Root")});
        f.model.setInsightMode(Mode::principles);
        auto& panel = f.show(600);
        // Checks that the layout has not forced the panel wider than asked. The summary is hidden
        // at 600 and shown at 610, so the limit lies above the first width and no higher than the
        // second.
        QVERIFY(panel.tabBar()->width() < 610);
        QVERIFY(!panel.tabBar()->showsSummary());
        panel.resize(610, 900);
        f.settle();
        QCOMPARE(panel.tabBar()->width(), 610);
        QVERIFY(panel.tabBar()->showsSummary());
        // A principle without any evidence still counts, in the last group: one principle gives 0,
        // 0 and 1.
        QCOMPARE(panel.tabBar()->summary(), QStringLiteral("0 practiced · 0 encountered · 1 not encountered"));
    }

    void emptyStates()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setInsightMode(Mode::principles);
        auto& panel = f.show();
        // The cast doubles as the check that the content is the empty view, since it gives null
        // for any other widget type.
        auto* empty = qobject_cast<tovan::ContentUnavailableView*>(panel.content());
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No principles yet"));
        QCOMPARE(empty->symbolName(), QStringLiteral("point.3.connected.trianglepath.dotted"));
        QCOMPARE(empty->description(), QStringLiteral("Principles grow from saved, ready answers."));
        f.model.setInsightMode(Mode::notes);
        f.settle();
        // The content is fetched again because the mode change may have replaced the widget; the
        // pointer from before must not be reused.
        empty = qobject_cast<tovan::ContentUnavailableView*>(panel.content());
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No organized notes yet"));
        QCOMPARE(empty->symbolName(), QStringLiteral("note.text"));
        QCOMPARE(empty->description(), QStringLiteral("Notes appear as answered questions are organized."));
        QCOMPARE(panel.tabBar()->summary(), QStringLiteral("0 notes from this canvas"));
    }

    void notesOpenAtEachAppearance()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setNotes({note(10, std::nullopt, 0, "First"), note(11, 10, 0, "Child")});
        auto& panel = f.show();
        // Notes present when the panel appears start open, nested ones too. Row 11 can be found
        // only because its parent, row 10, is open.
        QVERIFY(f.noteRow(10)->isExpanded());
        QVERIFY(f.noteRow(11) && f.noteRow(11)->isExpanded());
        f.model.setNotes({note(10, std::nullopt, 0, "First"), note(11, 10, 0, "Child"), note(12, std::nullopt, 1, "Later")});
        f.settle();
        QVERIFY(f.noteRow(12));
        // A note that arrives while the panel is visible starts closed, so the tree does not jump
        // under the reader, and a closed row has no open content built.
        QVERIFY(!f.noteRow(12)->isExpanded());
        QVERIFY(!f.noteRow(12)->openContent());
        // Hiding and showing counts as a new appearance, which opens note 12 as well. The same
        // panel object is kept, so this is not an effect of construction.
        panel.hide();
        panel.show();
        f.settle();
        QVERIFY(f.noteRow(12)->isExpanded());
    }

    void overviewCardAndTree()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        // The three notes share one kind, so kind does not decide which two go to the card. Note
        // 12 at position 1 is listed before note 10 at position 5, although it is passed in last.
        f.model.setNotes({note(10, std::nullopt, 5, "Major terms", "- *term*"), note(11, 10, 0, "Under the overview"),
                          note(12, std::nullopt, 1, "A bird's eye view", "Summary")});
        f.show();
        auto* card = f.named("overviewCard");
        QVERIFY(card);
        QStringList titles;
        for (auto* label : card->findChildren<QLabel*>("overviewTitle"))
            titles << label->text();
        QCOMPARE(titles, (QStringList{"A bird's eye view", "Major terms"}));
        QCOMPARE(card->findChildren<tovan::NotesMarkdownView*>().size(), 2);
        // The overview's child stands at the top of the tree.
        QVERIFY(f.noteRow(11));
        // The parent, note 10, is drawn in the card and has no row, so its child moves up to depth
        // 0 instead of vanishing with it.
        QCOMPARE(f.noteRow(11)->depth(), 0);
        QVERIFY(!f.noteRow(10));
    }

    void noteRowContent()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        // The first body is whitespace only and must count as empty. The child has text and an
        // upper-case kind, and still gets a normal row.
        f.model.setNotes({note(10, std::nullopt, 0, "Blank body", " \n\t\n"), note(11, 10, 0, "Child", "Text", "SECTION")});
        // Evidence 40 and 42 both point at question 1, and 41 at question 77, which is not loaded.
        // Two entries are expected: the repeated question is not merged and the unknown one is
        // skipped.
        f.model.setNoteEvidence({noteEvidence(40, 1, 10), noteEvidence(41, 77, 10), noteEvidence(42, 1, 10)});
        f.show();
        auto* row = f.noteRow(10);
        QVERIFY(row->openContent());
        // The search is limited to direct children because the row of note 11 sits inside the same
        // open content and has a body of its own.
        QVERIFY(!row->openContent()->findChild<QWidget*>("noteBody", Qt::FindDirectChildrenOnly));
        auto entries = row->openContent()->findChildren<tovan::CanvasPlainButton*>("noteEvidenceEntry");
        // The entry of an unloaded question is left out.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [row](QWidget* w) { return w->parentWidget()->parentWidget() != row->openContent(); }),
                      entries.end());
        QCOMPARE(entries.size(), 2);
        QVERIFY(labelTexts(row->openContent()).contains("FROM YOUR CANVAS"));
        QCOMPARE(entries.first()->toolTip(), QStringLiteral("Open this canvas node"));
        // Two entries of one question light up together.
        QTest::mouseMove(entries.first());
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(entries.first(), &enter);
        // The hovered id is that of the question, 1, and not of the evidence record, 40. That
        // shared id is what lets entries 40 and 42 light up together.
        QCOMPARE(row->hoveredEvidenceID(), tovan::test::uuidN(1));
        QCOMPARE(row->childRows().size(), 1);
        QCOMPARE(row->childRows().first()->depth(), 1);
        // Closing drops the open content, children included.
        QTest::mouseClick(row->disclosureButton(), Qt::LeftButton);
        QVERIFY(!row->isExpanded());
        QVERIFY(!row->openContent());
        QVERIFY(!f.noteRow(11));
    }

    void evidenceClickFocusesAndCloses()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setNotes({note(10, std::nullopt, 0, "Note")});
        f.model.setNoteEvidence({noteEvidence(40, 2, 10)});
        f.show();
        auto* entry = f.named<tovan::CanvasPlainButton>("noteEvidenceEntry");
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        // Evidence 40 leads to question 2, which becomes both selected and expanded. The panel
        // then closes once so that the canvas node can be seen.
        QCOMPARE(f.model.selectedQuestionID(), tovan::test::uuidN(2));
        QCOMPARE(f.model.expandedQuestionID(), tovan::test::uuidN(2));
        QCOMPARE(f.closes, 1);
    }

    void closeButton()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        auto& panel = f.show();
        auto* close = f.named<tovan::CanvasPlainButton>("closeLearningRecord");
        QCOMPARE(close->toolTip(), QStringLiteral("Close learning record"));
        QCOMPARE(close->accessibleName(), QStringLiteral("Close learning record"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(f.closes, 1);
        // Before any chrome is reported the inset is the default 84. With true, the second
        // argument is used as it is, giving 9; with false and 0 the inset is 12, not 0.
        QCOMPARE(panel.titleRowLeadingInset(), 84);
        panel.setWindowChrome(true, 9, 72);
        QCOMPARE(panel.titleRowLeadingInset(), 9);
        panel.setWindowChrome(false, 0, 0);
        QCOMPARE(panel.titleRowLeadingInset(), 12);
    }

    // In a window whose chrome measured its buttons' edges (0 here: the title bar is the desktop's),
    // the title is inset by those edges, not by the defaults read before any measurement.
    void theTitleFollowsTheWindowsMeasuredChrome()
    {
        using namespace tovan::canvasinsightspanel_test;
        // The Fixture is declared first, so it outlives root. Root deletes the panel as its child
        // while the model and the clock still exist.
        Fixture f;
        QWidget root;
        tovan::TovanWindowChromeMetrics metrics;
        metrics.attach(&root);
        // The edges are measured before the panel is made, so the panel has to pick up a value
        // that is already there. An inset of 12 instead of 84 shows that it did.
        metrics.captureTrafficLightEdges(0, 0);
        auto* panel = new CanvasInsightsPanel(f.model, [] {}, markdownViews(), f.clock, &root);
        root.resize(720, 900);
        root.show();
        f.settle();
        QCOMPARE(panel->titleRowLeadingInset(), 12);
        metrics.setFullScreen(true);
        // Full screen uses the bare edge, 0. There is no settle() in between, so the inset must
        // follow the metrics at once.
        QCOMPARE(panel->titleRowLeadingInset(), 0);
    }

    void principleRowsAndDetail()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setPrinciples({principle(20, std::nullopt, 1, "Root"), principle(21, 20, 2, "Child", QString())});
        // The order of these records decides two results. Question 77 is not loaded, so the first
        // loaded one is 3; question 3 has no citation, so the first with a source is 2.
        f.model.setPrincipleEvidence({principleEvidence(50, 77, 21), principleEvidence(51, 3, 21), principleEvidence(52, 2, 21)});
        // Question 1 also has a citation, but it is not linked to principle 21, so its quote must
        // not turn up in that card.
        f.model.setCitationsByQuestion({{tovan::test::uuidN(2), {citation(60, 2, 12, "Quoted passage")}},
                                        {tovan::test::uuidN(1), {citation(61, 1, std::nullopt, "Root quote")}}});
        // Gap 70 has only the snapshot id and gap 71 has both. The card shows "First gap", so a
        // match by snapshot is enough and the order given is kept.
        f.model.setGaps({gap(70, std::nullopt, 21, "First gap"), gap(71, 21, 21, "Second gap")});
        f.model.setInsightMode(tovan::NotebookCanvasModel::InsightMode::principles);
        f.show();
        auto* root = f.principleRow(20);
        auto* child = f.principleRow(21);
        QVERIFY(root && child);
        QCOMPARE(root->status(), QStringLiteral("Not encountered"));
        QVERIFY(root->findChild<QWidget*>("targetBadge"));
        QVERIFY(!child->findChild<QWidget*>("targetBadge"));
        // An empty reason leaves out the reason line.
        QVERIFY(!child->findChild<QWidget*>("principleReason"));

        // Click pins: the composer follows the root question.
        QTest::mouseClick(child->rowButton(), Qt::LeftButton);
        QVERIFY(child->isPinned());
        QCOMPARE(f.model.selectedQuestionID(), tovan::test::uuidN(2));
        QCOMPARE(f.model.composerParentID(), tovan::test::uuidN(2));
        QCOMPARE(f.model.composerEdgeType(), tovan::CanvasEdgeType::followup);
        // The card exists only while the row is pinned or previewed. This pointer is used again
        // after later clicks, so those must not rebuild the card.
        QWidget* card = child->detailCard();
        QVERIFY(card);
        // Non-root heading is the (empty) reason; the source is the first linked question with a citation.
        QCOMPARE(card->findChild<QLabel*>("detailHeading")->text(), QString());
        QCOMPARE(card->findChild<QLabel*>("sourceLocation")->text(), QStringLiteral("p.12"));
        QVERIFY(card->findChild<QWidget*>("sourceQuote"));
        QCOMPARE(card->findChild<QLabel*>("gapReason")->text(), QStringLiteral("First gap"));
        QVERIFY(card->findChild<QLabel*>("questionAuthored")->text().startsWith("Question authored · "));

        // "WHY THIS STATE" points at the first loaded linked question, and pins nothing more.
        QTest::mouseClick(card->findChild<tovan::CanvasPlainButton*>("whyThisState"), Qt::LeftButton);
        // The composer moves from question 2, set by pinning, to question 3, the first loaded
        // question in the evidence.
        QCOMPARE(f.model.composerParentID(), tovan::test::uuidN(3));
        QVERIFY(child->isPinned());

        // Explore keeps the panel open and seeds the composer with the first gap.
        f.model.setInsightsVisible(true);
        QTest::mouseClick(card->findChild<tovan::CanvasPlainButton*>("exploreGap"), Qt::LeftButton);
        QCOMPARE(f.model.composerGapID(), tovan::test::uuidN(70));
        QVERIFY(f.model.insightsVisible());
        QCOMPARE(f.closes, 0);

        // A second click unpins; the card closes once the pointer leaves.
        child->pointerEntered();
        QTest::mouseClick(child->rowButton(), Qt::LeftButton);
        QVERIFY(!child->isPinned());
        QVERIFY(child->detailCard());
        child->pointerLeft();
        f.clock.advance(std::chrono::milliseconds(180));
        QVERIFY(!child->detailCard());
    }

    void detailFallbacks()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        // Only the root question has citations, and there is no evidence: no source section.
        f.model.setPrinciples({principle(20, std::nullopt, 1, "Root"), principle(21, std::nullopt, 88, "Unloaded root")});
        f.model.setCitationsByQuestion({{tovan::test::uuidN(1), {citation(61, 1, std::nullopt, "Root quote")}}});
        f.model.setInsightMode(tovan::NotebookCanvasModel::InsightMode::principles);
        f.show();
        // Pins through the panel's state instead of clicking the rows. Both cards are read below,
        // so pinning the second must leave the first open.
        f.panel->state().togglePrinciple(tovan::test::uuidN(20));
        f.panel->state().togglePrinciple(tovan::test::uuidN(21));
        QWidget* card = f.principleRow(20)->detailCard();
        // A root principle gets this fixed heading even though its reason is not empty; a nested
        // one shows its reason there.
        QCOMPARE(card->findChild<QLabel*>("detailHeading")->text(), QStringLiteral("Target concept"));
        // Without evidence the button falls back to the root question, 1, which is loaded.
        // Principle 21 has root question 88, which is not, so its card has no button.
        QVERIFY(card->findChild<QWidget*>("whyThisState"));
        QVERIFY(!card->findChild<QWidget*>("sourceLocation"));
        QVERIFY(!card->findChild<QWidget*>("exploreGap"));
        QVERIFY(!f.principleRow(21)->detailCard()->findChild<QWidget*>("whyThisState"));
    }

    void hoverPreviewAndDismissal()
    {
        using namespace tovan::canvasinsightspanel_test;
        using namespace std::chrono_literals;
        Fixture f;
        f.model.setPrinciples({principle(20, std::nullopt, 1, "A"), principle(21, std::nullopt, 2, "B")});
        f.model.setInsightMode(tovan::NotebookCanvasModel::InsightMode::principles);
        f.show();
        auto* a = f.principleRow(20);
        auto* b = f.principleRow(21);
        a->pointerEntered();
        QVERIFY(a->isPreviewed() && a->detailCard());
        a->pointerLeft();
        // One millisecond short of the 180 ms delay, so the preview must still be there.
        f.clock.advance(179ms);
        QVERIFY(a->isPreviewed());
        // Back within the delay: no flicker, the pending dismissal is gone.
        a->pointerEntered();
        QVERIFY(!a->hasPendingHoverDismissal());
        // Running far past the old deadline shows that coming back cancelled the dismissal and did
        // not just postpone it.
        f.clock.advance(1s);
        QVERIFY(a->isPreviewed());
        // Leaving for good ends the preview after 0.18 s.
        a->pointerLeft();
        f.clock.advance(180ms);
        QVERIFY(!a->isPreviewed());
        QVERIFY(!a->detailCard());
        // Another row taking the preview is left alone by the old row's dismissal.
        a->pointerEntered();
        a->pointerLeft();
        b->pointerEntered();
        QVERIFY(b->isPreviewed() && !a->isPreviewed());
        // The dismissal started by the first row would fall due in this time. It must end a
        // preview only if that preview still belongs to its own row.
        f.clock.advance(200ms);
        QVERIFY(b->isPreviewed());
        // A pinned card stays when the pointer leaves.
        QTest::mouseClick(b->rowButton(), Qt::LeftButton);
        b->pointerLeft();
        f.clock.advance(200ms);
        // Detail is shown for a row that is pinned or previewed, so the preview can end while the
        // pinned card stays.
        QVERIFY(!b->isPreviewed() && b->showsDetail());
        // A row that goes takes its pending dismissal with it.
        a->pointerEntered();
        a->pointerLeft();
        // The second row's timer has already run out in the advance above, so the one still
        // pending belongs to the row about to be removed.
        QCOMPARE(f.clock.pendingTimers(), 1);
        f.model.setPrinciples({principle(21, std::nullopt, 2, "B")});
        f.settle();
        // Keeps processing events until the count reaches 0 or the wait times out, because the
        // removed row may be destroyed after settle() returns. The clock is not advanced, so the
        // timer must be cancelled, not fired.
        QTRY_COMPARE(f.clock.pendingTimers(), 0);
    }

    void redrawsFromTheModel()
    {
        using namespace tovan::canvasinsightspanel_test;
        Fixture f;
        f.model.setPrinciples({principle(20, std::nullopt, 1, "Root")});
        f.model.setInsightMode(tovan::NotebookCanvasModel::InsightMode::principles);
        auto& panel = f.show();
        tovan::CanvasPrincipleEvidenceProjectionRecord record;
        // The record is matched to its principle by this id. It is set after show(), so the row
        // and the summary have to change in a panel that is already visible.
        record.principleTopicId = tovan::test::uuidN(20);
        record.state = tovan::PrincipleEvidenceState::practiced;
        f.model.setPrincipleEvidenceProjections({record});
        f.settle();
        QCOMPARE(f.principleRow(20)->status(), QStringLiteral("Practiced"));
        // The static function works out the label from the model alone, and must agree with what
        // the row displays.
        QCOMPARE(tovan::CanvasInsightsPanel::statusLabel(f.model, tovan::test::uuidN(20)), QStringLiteral("Practiced"));
        QCOMPARE(panel.tabBar()->summary(), QStringLiteral("1 practiced · 0 encountered · 0 not encountered"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc file has to be included here,
// after the class definition, or its meta-object code would be missing at link time.
TOVAN_TEST(CanvasInsightsPanelTest)
#include "tst_CanvasInsightsPanel.moc"
