/*
 * Drives an expanded question card on a notebook canvas from the outside and checks what the user
 * would see and what the model and repository receive. A fixture builds a fake repository, a model
 * over it, a view state and the canvas layer; a test then clicks, moves the viewport or changes
 * the model, and reads the result back from the widgets, the card states and the recorded
 * repository calls. The layer keeps the opened card's widget tree over the painted card, so the
 * tests watch both sides of that pair. Deletion of widgets is deferred, so tests that check it
 * deliver the pending deletions first. Stream scripts must be queued in the repository before the
 * action that starts a stream.
 */
#include "TestRegistry.h"

#include "ManualClock.h"
#include "TestAwait.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "QuestionViewFixtures.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/layer/CanvasCardEditorOverlay.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/CanvasLayerPlacement.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/ExpandedToolbarActionButton.h"
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionInlineEditor.h"
#include "canvas/view/question/QuestionSourceContextCard.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace tovan;
using namespace tovan::test;

namespace tst_canvasexpandedcard {

// 1 ─ 2 ─ 3 on one root.
QList<CanvasQuestion> expandedCardQuestions()
{
    // The last argument is the parent, so question 2 has both a parent and a child. Tests mostly
    // act on it because branch, promote and detach all have something to work on there.
    return {makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1), makeQuestion(3, CanvasAnswerStatus::ready, 2)};
}

// Holds one canvas with its model and state. Member order matters: the model keeps using repo and
// the layer is built from model and state, so these are declared first and outlive what depends on
// them.
struct ExpandedCardFixture {
    FakeCanvasRepository repo;
    // The fixed time source makes the results independent of the day the test runs.
    NotebookCanvasModel model{notebookUuid(), std::nullopt, std::nullopt, repo, [] { return fixedNow(); }};
    NotebookCanvasLayerState state;
    // Held by pointer so that it can be built after the snapshot is applied and destroyed before
    // the other members.
    std::unique_ptr<NotebookCanvasLayer> layer;

    // Takes the questions by value so that a test can adjust them, for example to add a source,
    // before the model sees them.
    explicit ExpandedCardFixture(QList<CanvasQuestion> questions = expandedCardQuestions())
    {
        // Without motion a viewport change takes effect at once, so tests can compare geometry
        // right after an action. The one test about gliding switches it back on.
        state.setReduceMotion(true);
        model.applySnapshot(makeSnapshot(std::move(questions)));
        layer = std::make_unique<NotebookCanvasLayer>(model, state);
        // A fixed size gives the layer a definite area to place the cards in; the resize row of
        // the viewport test departs from it.
        layer->resize(1200, 800);
        layer->show();
    }
    ~ExpandedCardFixture()
    {
        // Sheets and menus close with the canvas.
        layer.reset();
        // Gives the event loop a chance to finish the closing while the model and state still
        // exist.
        spin(2);
    }
    QWidget* surface() const { return layer->viewport(); }
    // Null while no tree is shown, so tests check it before use and fetch it again after a change
    // that may replace the tree.
    QuestionExpandedContent* content() const { return layer->expandedOverlay().content(); }
    // Maps the card's centre from canvas to viewport coordinates with the current zoom and offset;
    // the card must be among the visible nodes.
    QPointF screenCentre(int n) const
    {
        return state.viewport().viewPoint(layer->visibleNodes().value(uuidN(n)).center);
    }
    // Works out the frame from the node and the viewport rather than from a widget, so it can
    // serve as the reference for the tree's geometry. Left, top, width and height are rounded one
    // by one: left 10.4 with width 20.4 gives 10 and 20, so the right edge falls at 30 although
    // 30.8 would round to 31.
    QRect expectedFrame(int n) const
    {
        const QRectF f = canvasLayerPlacement::screenFrame(layer->visibleNodes().value(uuidN(n)), state.viewport());
        return {int(std::lround(f.left())), int(std::lround(f.top())), int(std::lround(f.width())),
                int(std::lround(f.height()))};
    }
    // Sends the press and release straight to the viewport widget, past any child widget lying
    // over it. `at` is in viewport coordinates.
    void click(QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, surface()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(surface(), &press);
        // The button that was released is no longer held, hence NoButton for the held buttons here
        // and LeftButton in the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, surface()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(surface(), &release);
    }
    // Opens question n by a click on its card in the overview.
    void open(int n)
    {
        click(screenCentre(n));
        QCOMPARE_EQ(model.expandedQuestionID(), std::optional(uuidN(n)));
    }
    // A secondary click on `widget` at `at` (its own coordinates), delivered to the deepest child there.
    static void secondaryClick(QWidget* widget, QPoint at)
    {
        // Where no child lies under the point childAt gives null, and the widget itself takes the
        // event. A child that ignores a context menu event passes it up to its parents, as it
        // would with a real mouse.
        QWidget* target = widget->childAt(at);
        if (!target)
            target = widget;
        // The event must carry coordinates of its receiver: with a child at (30, 4), the point
        // (50, 8) of the widget becomes (20, 4) in the child.
        const QPoint local = target->mapFrom(widget, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
    }
    // Becomes null again once a closed menu has been deleted, which the menu test relies on.
    QMenu* menu() const { return layer->cardActions().contextMenu(); }
    DestructiveDeleteConfirmationView* sheet() const { return layer->cardActions().deleteConfirmation()->sheet(); }
};

// Lists the top level only and writes a separator as "|", so one list comparison checks titles,
// order and grouping. Submenu entries are not included.
QStringList expandedCardMenuTitles(QMenu* menu)
{
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return titles;
}

// Searches depth first and returns the first match, or null if there is none. Going into submenus
// matters for titles such as "Follow-up" and "Tangent", which are absent from the top level.
QAction* expandedCardMenuAction(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        // An action's own title is tried before its submenu, so a submenu's heading wins over an
        // entry of the same name inside it.
        if (action->text() == title)
            return action;
        if (QMenu* sub = action->menu())
            if (QAction* inner = expandedCardMenuAction(sub, title))
                return inner;
    }
    return nullptr;
}

// Collects the markdown of the answer's text views, one after another with line breaks between
// them, because an answer can be spread over several views. It tells what is displayed, not what
// the model holds.
QString expandedCardShownAnswer(QuestionExpandedContent* content)
{
    QStringList texts;
    for (NotesMarkdownView* view : content->answerContent()->textViews())
        texts << view->markdown();
    return texts.join(QLatin1Char('\n'));
}

} // namespace tst_canvasexpandedcard

using tst_canvasexpandedcard::ExpandedCardFixture;

// Each slot builds its own fixture, so no state passes between tests. A slot with a companion
// ending in _data runs once for each row added there.
class CanvasExpandedCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingPlacesTheTreeOverTheCard()
    {
        ExpandedCardFixture f;
        QVERIFY(!f.content());
        f.open(2);
        QuestionExpandedContent* content = f.content();
        QVERIFY(content);
        QVERIFY(content->isVisible());
        // Being a child of the viewport widget, the tree has its geometry in the same coordinates
        // as expectedFrame.
        QCOMPARE(content->parentWidget(), f.surface());
        QCOMPARE(content->values().question.id, uuidN(2));
        QCOMPARE(content->geometry(), f.expectedFrame(2));
        // The tree is drawn at the canvas zoom, its sizes at the card's interface scale.
        const double zoom = f.state.viewport().zoom;
        // At zoom 1 a tree that ignored the zoom would pass the comparisons below, so the test
        // insists on a smaller one.
        QVERIFY(zoom < 1);
        QCOMPARE(content->contentZoom(), zoom);
        QCOMPARE(content->interfaceScale(), CanvasNodeCardPresentation::interfaceScale(true, zoom));
        // The header grows with both factors and is rounded once at the end: a scale of 1.5 at
        // zoom 0.5 would give 68 × 0.75 = 51 pixels.
        QCOMPARE(content->headerHeight(), int(std::round(68 * content->interfaceScale() * zoom)));
        // The card under it draws only its frame; no other card has a tree.
        QVERIFY(f.layer->cardItem(uuidN(2))->expandedContentShown());
        // A card without an item counts as having no tree, so the null check stands for a pass
        // here.
        QVERIFY(!f.layer->cardItem(uuidN(1)) || !f.layer->cardItem(uuidN(1))->expandedContentShown());
        QCOMPARE(f.surface()->findChildren<QuestionExpandedContent*>().size(), 1);
        // On the canvas surface (a text-background area) the card's texts keep their own colours.
        f.model.setFollowupsByQuestion({{uuidN(2), {QStringLiteral("Why not violet?")}}});
        auto* label = f.content()->continuationSection()->findChild<QLabel*>(QStringLiteral("continueLabel"));
        QVERIFY(label);
        // The colour is read through the label's own foreground role, so the check holds whichever
        // role the label uses for its text.
        QCOMPARE(label->palette().color(label->foregroundRole()), TovanPalette::color(SemanticColor::red, TovanPalette::currentScheme()));
    }

    // A zoom of 0 means that the zoom stays as it is, and a default QSize is invalid and means no
    // resize. A row with a valid size ignores the other columns.
    void treeFollowsTheViewport_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("size");
        QTest::newRow("moved") << 37.0 << -21.0 << 0.0 << QSize();
        QTest::newRow("zoomed in") << 0.0 << 0.0 << 0.9 << QSize();
        QTest::newRow("zoomed out") << -12.0 << 8.0 << 0.45 << QSize();
        QTest::newRow("canvas resized") << 0.0 << 0.0 << 0.0 << QSize(900, 600);
    }
    void treeFollowsTheViewport()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, zoom);
        QFETCH(QSize, size);
        ExpandedCardFixture f;
        f.open(2);
        const QRect before = f.content()->geometry();
        // Here the viewport is not set by the test; the new layer size alone has to lead to a new
        // frame for the card.
        if (size.isValid()) {
            f.layer->resize(size);
        } else {
            // Works on a copy and sets it in one go, so offset and zoom arrive as a single change.
            CanvasViewport v = f.state.viewport();
            v.offset.x += dx;
            v.offset.y += dy;
            if (zoom > 0)
                v.zoom = zoom;
            f.state.setViewport(v);
        }
        QuestionExpandedContent* content = f.content();
        QVERIFY(content);
        QVERIFY(content->isVisible());
        // Makes sure the row really moved the card; otherwise the next comparison would also pass
        // for a tree that never follows.
        QVERIFY(content->geometry() != before);
        QCOMPARE(content->geometry(), f.expectedFrame(2));
        QCOMPARE(content->contentZoom(), f.state.viewport().zoom);
        // The interface scale depends on the zoom, so it has to be worked out afresh after a zoom
        // and not kept from the opening.
        QCOMPARE(content->interfaceScale(), CanvasNodeCardPresentation::interfaceScale(true, f.state.viewport().zoom));
    }

    void treeWaitsWhileTheViewportGlides()
    {
        ExpandedCardFixture f;
        // Must come before open(), since it is the opening that sets the viewport gliding.
        f.state.setReduceMotion(false);
        f.open(2);
        QVERIFY(f.layer->isAnimatingViewport());
        // The painted frame stands in until the viewport settles.
        QVERIFY(!f.layer->cardItem(uuidN(2))->expandedContentShown());
        // Either no tree yet or a hidden one will do during the glide; the test leaves that choice
        // to the overlay.
        QVERIFY(!f.content() || !f.content()->isVisible());
        QVERIFY(spinUntil([&] { return !f.layer->isAnimatingViewport(); }));
        QVERIFY(f.content());
        QVERIFY(f.content()->isVisible());
        QCOMPARE(f.content()->geometry(), f.expectedFrame(2));
        QVERIFY(f.layer->cardItem(uuidN(2))->expandedContentShown());
    }

    void closingOrOpeningAnotherReplacesTheTree()
    {
        ExpandedCardFixture f;
        f.open(2);
        // A QPointer turns null when its object is destroyed, so the test can tell a deleted tree
        // from one that is merely no longer current.
        QPointer<QuestionExpandedContent> first = f.content();
        // The parent's navigation opens another question: one tree, for that one.
        f.model.focusQuestion(uuidN(3));
        QVERIFY(f.content());
        QCOMPARE(f.content()->values().question.id, uuidN(3));
        QVERIFY(!f.layer->cardItem(uuidN(2)) || !f.layer->cardItem(uuidN(2))->expandedContentShown());
        // Deferred deletions normally wait for the event loop. Delivering them here makes the old
        // tree go now, so the check below does not depend on timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // Collapse from the tree's own toolbar: the tree goes once the click is over.
        QPointer<QuestionExpandedContent> second = f.content();
        // The clicked button is part of the tree it closes, so the tree cannot be destroyed inside
        // the click. content() is null at once, while the object lives on until the deferred
        // deletion is delivered.
        second->toolbarButton(QStringLiteral("Collapse"))->click();
        QCOMPARE(f.model.expandedQuestionID(), std::nullopt);
        QVERIFY(!f.content());
        QVERIFY(!f.layer->cardItem(uuidN(3)) || !f.layer->cardItem(uuidN(3))->expandedContentShown());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second);
    }

    void collapsedCardKeepsItsEditor_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }

    void collapsedCardKeepsItsEditor()
    {
        QFETCH(bool, save);
        ExpandedCardFixture f;
        const QUuid id = uuidN(2);
        f.open(2);
        f.content()->beginEditing();
        // The outer spaces show later that the text passes from editor to editor unchanged and is
        // trimmed only on its way to the repository.
        f.content()->editor()->field()->setPlainText(QStringLiteral(" Edited "));
        // Collapsed while editing: the tile shows the editor where its text and pills were.
        f.content()->toolbarButton(QStringLiteral("Collapse"))->click();
        QCOMPARE(f.model.expandedQuestionID(), std::nullopt);
        CanvasCardEditorOverlay& editors = f.layer->cardEditors();
        QCOMPARE(editors.editorCount(), 1);
        QPointer<QuestionInlineEditor> editor = editors.editor(id);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral(" Edited "));
        const double zoom = f.state.viewport().zoom;
        const QRect card = f.expectedFrame(2);
        // The offsets 14 and 40 and the width 307 are in canvas units and scale with the zoom. At
        // zoom 0.5 the editor sits 7 right of and 20 below the card's corner and is 154 wide, from
        // 153.5 rounded.
        QCOMPARE(editor->x(), int(std::lround(card.left() + 14 * zoom)));
        QCOMPARE(editor->y(), int(std::lround(card.top() + 40 * zoom)));
        QCOMPARE(editor->width(), int(std::lround(307 * zoom)));
        // The whole editor stays inside the tile, above its bottom margin.
        QVERIFY(editor->geometry().bottom() <= card.bottom() - int(13 * zoom));
        // The card stops painting the question while the editor is in its place, or the text would
        // show twice.
        QVERIFY(f.layer->cardItem(id)->shownQuestionLines().isEmpty());

        // It follows the viewport and the zoom, keeping what was typed and the focus.
        f.layer->activateWindow();
        // Focus needs an active window, and activation may arrive later, so the next line retries
        // instead of checking once.
        editor->field()->setFocus();
        QTRY_VERIFY(editor->field()->hasFocus());
        CanvasViewport v = f.state.viewport();
        v.offset.x += 40;
        v.zoom *= 1.5;
        f.state.setViewport(v);
        // Looked up again because the test asks for the same text and focus after the zoom, not
        // for the same widget.
        editor = editors.editor(id);
        QVERIFY(editor);
        QCOMPARE(editor->x(), int(std::lround(f.expectedFrame(2).left() + 14 * v.zoom)));
        QCOMPARE(editor->width(), int(std::lround(307 * v.zoom)));
        QVERIFY(editor->field()->hasFocus());
        editor->field()->setPlainText(QStringLiteral(" Edited again "));
        // Typing is written to the card state at once. That stored text is what lets another
        // editor for this question carry on where the last one stopped.
        QCOMPARE(f.layer->cardStates().state(id).editText, QStringLiteral(" Edited again "));

        (save ? editor->saveButton() : editor->cancelButton())->click();
        spin();
        QVERIFY(!f.layer->cardStates().state(id).editing);
        QCOMPARE(editors.editorCount(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        // Saving sends " Edited again " without its outer spaces; cancelling sends nothing at all.
        QCOMPARE(f.repo.calls, save ? QStringList{"text:" + uuidTextN(2) + ":Edited again"} : QStringList());
        QVERIFY(!f.layer->cardItem(id)->shownQuestionLines().isEmpty());
    }

    void clickOnAnEmptyPartSelectsAgain()
    {
        ExpandedCardFixture f;
        f.open(2);
        // Puts the composer into a state other than the one selecting a card gives. Without this
        // the change back to followup could not be seen.
        f.content()->toolbarButton(QStringLiteral("Tangent"))->click();
        QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::tangent);
        spin(2); // laid out
        // Low in the answer column, below the answer: nothing there takes the click but the card.
        const QPoint spot(f.content()->width() * 3 / 4, f.content()->height() - 15);
        QWidget* target = f.content()->childAt(spot);
        if (!target)
            target = f.content();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(f.content(), spot));
        // The click selects the card again and must not collapse it.
        QCOMPARE(f.model.expandedQuestionID(), std::optional(uuidN(2)));
        QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::followup);
        QCOMPARE(f.model.composerParentID(), std::optional(uuidN(2)));
    }

    void modelValuesReachTheTree()
    {
        ExpandedCardFixture f;
        f.open(2);
        const QUuid id = uuidN(2);
        // A re-answer from the toolbar streams into the opened card.
        StreamScript script = StreamScript::open();
        // The repository takes the stream for the next answer request from this list, so the
        // script has to be there before the click.
        f.repo.streams.push_back(script);
        f.content()->toolbarButton(QStringLiteral("Re-answer"))->click();
        spin();
        QCOMPARE(f.repo.calls, QStringList{"answer:" + uuidTextN(2) + ":0"});
        QCOMPARE(f.content()->values().question.answerStatus, CanvasAnswerStatus::streaming);
        // The button is disabled while an answer streams, so a second request for this question
        // cannot be started from it.
        QVERIFY(f.content()->toolbarButton(QStringLiteral("Re-answer"))->isActionDisabled());
        script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Shorter waves ")));
        // Streamed pieces are appended to one another, so the first piece keeps its trailing space
        // to separate it from the next.
        QVERIFY(spinUntil([&] { return f.content()->values().streamedAnswer == QStringLiteral("Shorter waves "); }));
        script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("scatter more")));
        QVERIFY(spinUntil([&] {
            return f.content()->values().streamedAnswer == QStringLiteral("Shorter waves scatter more");
        }));
        QVERIFY(tst_canvasexpandedcard::expandedCardShownAnswer(f.content()).contains(QStringLiteral("Shorter waves scatter more")));
        // Citations, follow-ups and errors of this question arrive too; another question's do not.
        CanvasCitation citation = makeCitation(1, 2);
        // Question 2 gets one citation and question 3 two, so a count of 1 shows that the tree
        // picks by question: 2 would be the wrong question's and 3 a mix of both.
        f.model.setCitationsByQuestion({{id, {citation}}, {uuidN(3), {makeCitation(2, 3), makeCitation(3, 3)}}});
        QCOMPARE(f.content()->tabs()->citationCount(), 1);
        f.model.setFollowupsByQuestion({{id, {QStringLiteral("Why not violet?"), QStringLiteral("And clouds?")}}});
        QVERIFY(f.content()->suggestions());
        QCOMPARE(f.content()->suggestions()->rows().size(), 2);
        f.model.setQuestionErrors({{id, QStringLiteral("The request timed out.")}});
        QCOMPARE(f.content()->values().error, std::optional<QString>(QStringLiteral("The request timed out.")));
        // The new map replaces the old one, so leaving question 2 out clears its error, and the
        // error of question 3 does not show in its place.
        f.model.setQuestionErrors({{uuidN(3), QStringLiteral("Other")}});
        QCOMPARE(f.content()->values().error, std::nullopt);
        // Ends the open stream while the model and the fixture are still alive.
        script.feed->finish();
        spin();
    }

    void treeActionsReachTheModel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("tangent") << "tangent";
        QTest::newRow("suggestion") << "suggestion";
        QTest::newRow("citation") << "citation";
        QTest::newRow("source context") << "source";
        QTest::newRow("simpler tab") << "simpler";
        QTest::newRow("copy answer") << "copy";
        QTest::newRow("edit and save") << "save";
    }
    void treeActionsReachTheModel()
    {
        QFETCH(QString, action);
        QList<CanvasQuestion> questions = tst_canvasexpandedcard::expandedCardQuestions();
        // Index 1 is question 2. Its source has the same id as the source summary given to the
        // model below, which lets the citation and source context rows open that source.
        questions[1].sourceId = uuidN(400);
        questions[1].sourceAnchor = passageAnchor(12, QStringLiteral("Light scatters."));
        ExpandedCardFixture f(questions);
        const QUuid id = uuidN(2);
        CanvasSourceSummary source;
        source.id = uuidN(400);
        source.title = QStringLiteral("Optics");
        source.available = true;
        f.model.setSources({source});
        CanvasCitation citation = makeCitation(1, 2);
        citation.claimMarkdown = QStringLiteral("Short waves scatter.");
        f.model.setCitationsByQuestion({{id, {citation}}});
        f.model.setFollowupsByQuestion({{id, {QStringLiteral("Why not violet?")}}});
        f.open(2);
        QuestionExpandedContent* content = f.content();
        QVERIFY(content);
        // Focus requests are a running count, so the test compares with the value before the
        // action instead of a fixed number.
        const int focusRequests = f.model.composerFocusRequest();
        if (action == "tangent") {
            content->toolbarButton(QStringLiteral("Tangent"))->click();
            QCOMPARE(f.model.composerParentID(), std::optional(id));
            QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::tangent);
            // A tangent starts with an empty composer, whereas a suggestion fills in its own text.
            QCOMPARE(f.model.composerText(), QString());
            QCOMPARE(f.model.composerFocusRequest(), focusRequests + 1);
        } else if (action == "suggestion") {
            content->suggestions()->rows().at(0)->click();
            QCOMPARE(f.model.composerParentID(), std::optional(id));
            QCOMPARE(f.model.composerEdgeType(), CanvasEdgeType::followup);
            QCOMPARE(f.model.composerText(), QStringLiteral("Why not violet?"));
            QVERIFY(f.repo.calls.isEmpty()); // nothing is sent
        } else if (action == "citation") {
            const QList<CanvasCitationChip*> chips = content->answerContent()->chips();
            QCOMPARE(chips.size(), 1);
            chips.first()->click();
            QCOMPARE(f.model.selectedCitation(), std::optional(citation));
            // The source companion opens on the cited source.
            QCOMPARE(f.model.selectedCompanionSourceID(), std::optional(uuidN(400)));
        } else if (action == "source") {
            auto* card = content->readingColumn()->findChild<QuestionSourceContextCard*>();
            QVERIFY(card);
            card->click();
            QCOMPARE(f.model.selectedSourceQuestionID(), std::optional(id));
            QCOMPARE(f.model.selectedCompanionSourceID(), std::optional(uuidN(400)));
        } else if (action == "simpler") {
            // Choosing the tab both asks the repository for the simpler answer and stores the
            // chosen lens in the card state.
            content->tabs()->tab(QuestionAnswerLens::simpler)->click();
            spin();
            QCOMPARE(f.repo.calls, QStringList{"simpler:" + uuidTextN(2)});
            QCOMPARE(f.layer->cardStates().state(id).answerLens, QuestionAnswerLens::simpler);
        } else if (action == "copy") {
            content->toolbarButton(QStringLiteral("Copy answer"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Answer 2"));
        } else if (action == "save") {
            content->beginEditing();
            QVERIFY(f.layer->cardStates().state(id).editing);
            content->editor()->field()->setPlainText(QStringLiteral(" Why blue? "));
            content->editor()->saveButton()->click();
            spin();
            // The model trims what the editor hands over untouched.
            QCOMPARE(f.repo.calls, QStringList{"text:" + uuidTextN(2) + ":Why blue?"});
            QVERIFY(!f.layer->cardStates().state(id).editing);
        }
    }

    void secondaryClickOpensTheCardMenu_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("collapsed card") << false;
        QTest::newRow("opened card") << true;
    }
    void secondaryClickOpensTheCardMenu()
    {
        QFETCH(bool, expanded);
        ExpandedCardFixture f;
        if (expanded) {
            f.open(2);
            // An empty spot of the header, between the badge and the toolbar.
            ExpandedCardFixture::secondaryClick(f.content(), QPoint(f.content()->width() / 2, 8));
        } else {
            ExpandedCardFixture::secondaryClick(f.surface(), f.screenCentre(2).toPoint());
        }
        QMenu* menu = f.menu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        // Both rows expect the same list, so the menu does not depend on whether the card is open.
        QCOMPARE(tst_canvasexpandedcard::expandedCardMenuTitles(menu),
                 (QStringList{"Edit question", "Re-answer", "Start branch", "|", "Delete branch", "Promote children",
                              "Detach children"}));
        // A secondary click on the empty canvas opens nothing.
        menu->close();
        // The closed menu is deleted later by the event loop; delivering that now lets the next
        // line see it gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.menu());
        // Moving the offset this far takes the cards out of view, so the point (5, 5) lies on bare
        // canvas.
        if (!expanded) {
            CanvasViewport v = f.state.viewport();
            v.offset = {-50000, -50000};
            f.state.setViewport(v);
            ExpandedCardFixture::secondaryClick(f.surface(), QPoint(5, 5));
            QVERIFY(!f.menu());
        }
    }

    void menuItemsCallTheModel_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("re-answer, collapsed") << "Re-answer" << false;
        QTest::newRow("re-answer, opened") << "Re-answer" << true;
        QTest::newRow("follow-up") << "Follow-up" << false;
        QTest::newRow("tangent") << "Tangent" << true;
        QTest::newRow("edit, collapsed") << "Edit question" << false;
        QTest::newRow("edit, opened") << "Edit question" << true;
    }
    void menuItemsCallTheModel()
    {
        QFETCH(QString, item);
        QFETCH(bool, expanded);
        ExpandedCardFixture f;
        const QUuid id = uuidN(2);
        if (expanded)
            f.open(2);
        // Opens the menu directly for a question id; the path from a mouse click is covered by the
        // test before this one.
        f.layer->cardActions().openContextMenu(id, QPoint(10, 10));
        QAction* action = tst_canvasexpandedcard::expandedCardMenuAction(f.menu(), item);
        QVERIFY(action);
        StreamScript script = StreamScript::open();
        // Queued for every row, although only re-answering asks for a stream.
        f.repo.streams.push_back(script);
        const int focusRequests = f.model.composerFocusRequest();
        action->trigger();
        spin();
        if (item == "Re-answer") {
            QCOMPARE(f.repo.calls, QStringList{"answer:" + uuidTextN(2) + ":0"});
            script.feed->finish();
            spin();
        } else if (item == "Follow-up" || item == "Tangent") {
            QCOMPARE(f.model.composerParentID(), std::optional(id));
            QCOMPARE(f.model.composerEdgeType(), item == "Tangent" ? CanvasEdgeType::tangent : CanvasEdgeType::followup);
            QCOMPARE(f.model.composerFocusRequest(), focusRequests + 1);
            // Follow-up and tangent only prepare the composer; nothing goes to the repository
            // until the user submits.
            QVERIFY(f.repo.calls.isEmpty());
        } else {
            // Selected, so opened, with the editor holding the question's text.
            QCOMPARE(f.model.selectedQuestionID(), std::optional(id));
            QCOMPARE(f.model.expandedQuestionID(), std::optional(id));
            QVERIFY(f.content());
            QVERIFY(f.content()->editor());
            QCOMPARE(f.content()->editor()->text(), QStringLiteral("Question 2"));
            QCOMPARE(f.layer->cardStates().state(id).editText, QStringLiteral("Question 2"));
        }
    }

    // An answer whose stream goes silent: after the patience the open card says that Tovan is still
    // waiting, with Try again, while the answer may still come; an event that comes after all takes
    // the note away and streaming goes on; Try again stops the stream and sends the same request,
    // key and all, again.
    void aSilentAnswerSaysTovanIsStillWaiting()
    {
        using namespace std::chrono_literals;
        ExpandedCardFixture f;
        ManualClock clock;
        // With the manual clock the patience runs out only when the test advances it, so no real
        // waiting is involved.
        f.model.setAnswerPatience(4000ms, &clock);
        f.model.setComposerText(QStringLiteral("Why?"));
        StreamScript script = StreamScript::open();
        f.repo.streams.push_back(script);
        // The task is kept and awaited at the end, because the submission is still in progress
        // while the stream stays open.
        QCoro::Task<void> task = f.model.submit();
        spin();
        // The new question carries its request's idempotency key as its id, which is how the test
        // finds the card that opens.
        const QUuid id = f.repo.createRequests.last().idempotencyKey;
        QTRY_VERIFY(f.content() && f.content()->values().question.id == id);
        const auto note = [&] { return f.content()->stillWaitingNote(); };
        QVERIFY(note()->isHidden());
        // The clock may be advanced only once the wait has set its timer; time passed before that
        // would not count towards the patience.
        QTRY_COMPARE(clock.pendingTimers(), 1);
        // One millisecond short of the 4000 keeps the note hidden, and the single one added next
        // reaches the limit exactly.
        clock.advance(3999ms);
        spin();
        QVERIFY(note()->isHidden());
        clock.advance(1ms);
        QTRY_VERIFY(!note()->isHidden());
        auto* label = note()->findChild<QLabel*>();
        QCOMPARE(label->text(), ServiceWaitPage::stillWaitingText());
        QCOMPARE(f.content()->stillWaitingTryAgain()->text(), QStringLiteral("Try again"));

        script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Be")));
        QTRY_VERIFY(note()->isHidden());
        QCOMPARE(f.model.streamingText().value(id), QStringLiteral("Be"));
        // The stream waits for its next event again (after a turn of the window, maybe).
        QTRY_COMPARE(clock.pendingTimers(), 1);
        // The patience starts anew with each event, so after the piece "Be" the full 4000 have to
        // pass again.
        clock.advance(4000ms);
        QTRY_VERIFY(!note()->isHidden());

        StreamScript again = StreamScript::open();
        f.repo.streams.push_back(again);
        QTest::mouseClick(f.content()->stillWaitingTryAgain(), Qt::LeftButton);
        QTRY_COMPARE(f.repo.createRequests.size(), 2);
        // The whole requests are compared, key included, so the retry stands for the same question
        // and does not create a second one.
        QCOMPARE(f.repo.createRequests.at(1), f.repo.createRequests.at(0));
        QVERIFY(script.feed->isCancelled());
        QTRY_VERIFY(note()->isHidden());
        QCOMPARE(f.model.question(id)->answerStatus, CanvasAnswerStatus::streaming);
        QVERIFY(!f.model.mutationError());

        // The completed event carries a whole question, so the test starts from the model's
        // current one and changes just the status and the answer.
        CanvasQuestion done = *f.model.question(id);
        done.answerStatus = CanvasAnswerStatus::ready;
        done.answerText = QStringLiteral("Because.");
        again.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Because.")));
        again.feed->push(CanvasStreamEvent::completed(done, {}, {}));
        again.feed->finish();
        // Awaited after the second stream has finished, so the checks below see the final state.
        awaitTask(std::move(task));
        QCOMPARE(f.model.question(id)->answerStatus, CanvasAnswerStatus::ready);
        QVERIFY(!f.model.isAnswerSilent(id));
        QVERIFY(note()->isHidden());
    }

    void deleteSheetReachesTheModel_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<CanvasDeleteMode>("mode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("menu, promote, confirmed") << "menu" << CanvasDeleteMode::promote << "confirm";
        QTest::newRow("toolbar, detach, confirmed") << "toolbar" << CanvasDeleteMode::detach << "confirm";
        QTest::newRow("menu of the opened card, branch, confirmed") << "openedMenu" << CanvasDeleteMode::subtree << "confirm";
        QTest::newRow("menu, branch, cancelled") << "menu" << CanvasDeleteMode::subtree << "cancel";
        QTest::newRow("toolbar, promote, escape") << "toolbar" << CanvasDeleteMode::promote << "escape";
    }
    void deleteSheetReachesTheModel()
    {
        QFETCH(QString, from);
        QFETCH(CanvasDeleteMode, mode);
        QFETCH(QString, answer);
        ExpandedCardFixture f;
        const QUuid id = uuidN(2);
        // The popover's options are picked by position, which relies on their being in the order
        // of allCases().
        const int modeIndex = int(canvasDeleteMode::allCases().indexOf(mode));
        // Makes the delete choice by the row's route. It is a lambda because the cancelled rows
        // make the same choice a second time.
        const auto choose = [&] {
            if (from == "toolbar") {
                f.content()->deleteMenu()->click();
                f.content()->deleteMenu()->popover()->options().at(modeIndex)->click();
            } else {
                f.layer->cardActions().openContextMenu(id, QPoint(10, 10));
                tst_canvasexpandedcard::expandedCardMenuAction(f.menu(), questionCardActions::deleteTitle(mode))->trigger();
            }
        };
        // The toolbar and opened-menu rows need the tree; the plain menu rows leave the card
        // collapsed.
        if (from != "menu")
            f.open(2);
        choose();
        DestructiveDeleteConfirmationView* sheet = f.sheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->title(), questionCardActions::deleteTitle(mode));
        QCOMPARE(sheet->messageText(), questionCardActions::deleteMessage(mode));
        // The pending choice lives in the card state, shared by the toolbar and the menu, and the
        // sheet shows it.
        QCOMPARE(f.layer->cardStates().state(id).deleteMode, std::optional(mode));
        // Only the canvas's sheet: the opened card shows none of its own.
        if (f.content())
            QVERIFY(!f.content()->deleteConfirmation()->sheet());
        if (answer == "confirm")
            sheet->confirmButton()->click();
        else if (answer == "cancel")
            sheet->cancelButton()->click();
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        spin();
        // Any answer clears the pending mode, whether or not something is deleted. If it stayed
        // set, choosing the same mode again would be no change.
        QCOMPARE(f.layer->cardStates().state(id).deleteMode, std::nullopt);
        if (answer == "confirm") {
            QCOMPARE(f.repo.calls, QStringList{QStringLiteral("delete:%1:%2").arg(uuidTextN(2)).arg(int(mode))});
            return;
        }
        QVERIFY(f.repo.calls.isEmpty());
        // The same choice can be made again at once.
        choose();
        QVERIFY(f.sheet());
        QCOMPARE(f.sheet()->title(), questionCardActions::deleteTitle(mode));
        QVERIFY(f.repo.calls.isEmpty());
    }

    void anotherCardsDeleteReplacesTheSheet()
    {
        ExpandedCardFixture f;
        f.layer->cardActions().openContextMenu(uuidN(2), QPoint(10, 10));
        tst_canvasexpandedcard::expandedCardMenuAction(f.menu(), QStringLiteral("Delete branch"))->trigger();
        // Sets the mode in the state directly, without a menu, to show that the sheet follows the
        // state and not the menu action.
        f.layer->cardStates().setDeleteMode(uuidN(3), CanvasDeleteMode::detach);
        // At most one card has a pending delete: setting it for question 3 clears it for question
        // 2, so confirming can only reach the question the sheet is about.
        QCOMPARE(f.layer->cardStates().state(uuidN(2)).deleteMode, std::nullopt);
        QCOMPARE(f.sheet()->title(), QStringLiteral("Detach children"));
        f.sheet()->confirmButton()->click();
        spin();
        QCOMPARE(f.repo.calls, QStringList{QStringLiteral("delete:%1:%2").arg(uuidTextN(3)).arg(int(CanvasDeleteMode::detach))});
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included after
// it; without that include its meta-object and slots would be undefined.
TOVAN_TEST(CanvasExpandedCardTest)
#include "tst_CanvasExpandedCard.moc"
