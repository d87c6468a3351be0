/*
 * Exercises the canvas search panel and the notebook model that feeds it. Search text is set on
 * the model or typed into the field; the model matches it against question and answer texts, and
 * the panel turns the matches into rows, an empty-state message or nothing. Opening a row goes
 * back through the model, which selects the question, and the panel asks to be closed. Most panel
 * tests run on a rig that owns repository, model and stage and lets the event loop run before
 * checking, while the matching tests use a bare model with no widgets.
 */
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestRegistry.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/toolbar/CanvasSearchPanel.h"
#include "canvas/view/toolbar/CanvasSearchResultKind.h"
#include "canvas/view/toolbar/CanvasSearchResultList.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace tovan::canvassearchpanel_test {

// Builds a question in the ready state whose id is the fixture uuid for n, so tests can name an
// expected result by number. An omitted answer stays null, which leaves the question text as the
// only thing that can match.
CanvasQuestion searchQuestion(int n, const QString& text, std::optional<QString> answer = std::nullopt,
                              std::optional<int> parent = std::nullopt,
                              std::optional<CanvasEdgeType> edge = std::nullopt)
{
    CanvasQuestion q = test::makeQuestion(n, CanvasAnswerStatus::ready, parent, edge);
    q.questionText = text;
    q.answerText = std::move(answer);
    return q;
}

// Numbers start at 1 while list rows start at 0, so row i holds the question with uuid i + 1.
// "light", "bend" and "part" match the whole set; "part 2" picks out one question only while count
// stays below 20, because "part 20" contains it too. A count of 0 gives an empty list.
QList<CanvasQuestion> numberedQuestions(int count)
{
    QList<CanvasQuestion> questions;
    for (int n = 1; n <= count; ++n)
        questions.append(searchQuestion(n, QStringLiteral("Why does light bend, part %1?").arg(n)));
    return questions;
}

// The panel on a stage over a model fed by the fake repository, with the owner's part played by
// hand: closeRequested hides the panel.
struct SearchRig {
    // Declared ahead of the model, which is constructed with it. Members are destroyed in reverse
    // order, so the stage and its child panel go first, then the model, then the repository.
    test::FakeCanvasRepository repository;
    // Held by pointer so that a test can destroy the model while the panel lives on. The clock is
    // fixed to keep times the same from run to run.
    std::unique_ptr<NotebookCanvasModel> model = std::make_unique<NotebookCanvasModel>(
        test::notebookUuid(), std::nullopt, std::nullopt, repository, [] { return test::fixedNow(); });
    QWidget stage;
    // Owned by the stage as its child widget, so the rig must not delete it.
    CanvasSearchPanel* panel = nullptr;

    // The panel becomes a child before the stage is shown and so appears along with it. At (60,
    // 40) its largest form, 304 by 349, ends at x 364 and y 389, which leaves free stage on all
    // sides for the pointer tests.
    explicit SearchRig(QList<CanvasQuestion> questions)
    {
        model->setQuestions(std::move(questions));
        stage.resize(420, 520);
        panel = new CanvasSearchPanel(*model, &stage);
        panel->move(60, 40);
        QObject::connect(panel, &CanvasSearchPanel::closeRequested, panel, &QWidget::hide);
        stage.show();
        settle();
    }
    // The second pass gives work queued during the first a chance to run before the caller checks
    // anything.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Sets the text on the model and not in the field, so a check on the field afterwards also
    // proves that the field follows the model.
    void search(const QString& text)
    {
        model->setSearchText(text);
        settle();
    }
    // Reads the results and not the built rows, so matches scrolled out of view are included, in
    // list order.
    QList<QUuid> listedIDs() const
    {
        QList<QUuid> ids;
        for (const CanvasQuestion& q : panel->resultList()->results())
            ids.append(q.id);
        return ids;
    }
    // The index counts results from 0. The pointer is null for a result whose row is not built at
    // the current scroll position, so check it before use when the list is long.
    CanvasSearchResultRow* row(int index) const { return panel->resultList()->row(index); }
    // Clicks the middle in the widget's own coordinates; an area of 304 by 44 gives (151, 21).
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QRect(QPoint(0, 0), widget->size()).center());
    }
};

} // namespace tovan::canvassearchpanel_test

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row of it.
class tst_CanvasSearchPanel : public QObject {
    Q_OBJECT

private slots:
    // The parent decides first: without one a question is a root whatever its edge type says. With
    // a parent, only a tangent edge gives "Tangent"; a follow-up edge and a missing edge type both
    // give "Follow-up".
    void kindFollowsParentThenEdgeType_data()
    {
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<std::optional<tovan::CanvasEdgeType>>("edge");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        // QColor compares its stored 16-bit components exactly, so the expected colours are built
        // from fractions. Going through 8-bit values would turn 0.07 into 18/255, about 0.0706,
        // and the comparison would fail.
        const QColor green = QColor::fromRgbF(0.07f, 0.48f, 0.23f);
        const QColor red = QColor::fromRgbF(0.67f, 0.27f, 0.2f);
        const QColor blue = QColor::fromRgbF(0.12f, 0.46f, 0.92f);
        using E = tovan::CanvasEdgeType;
        QTest::newRow("root") << false << std::optional<E>() << "Root" << green;
        QTest::newRow("root with tangent edge") << false << std::optional<E>(E::tangent) << "Root" << green;
        QTest::newRow("root with follow-up edge") << false << std::optional<E>(E::followup) << "Root" << green;
        QTest::newRow("tangent") << true << std::optional<E>(E::tangent) << "Tangent" << red;
        QTest::newRow("follow-up") << true << std::optional<E>(E::followup) << "Follow-up" << blue;
        QTest::newRow("child without edge type") << true << std::optional<E>() << "Follow-up" << blue;
    }
    void kindFollowsParentThenEdgeType()
    {
        QFETCH(bool, hasParent);
        QFETCH(std::optional<tovan::CanvasEdgeType>, edge);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        tovan::CanvasQuestion q = tovan::test::makeQuestion(2);
        if (hasParent)
            q.parentId = tovan::test::uuidN(1);
        // Assigned even when the row holds no edge, so that nothing set by the fixture can decide
        // the outcome.
        q.edgeType = edge;
        const tovan::CanvasSearchResultKind kind = tovan::searchResultKind(q);
        QCOMPARE(kind.label, label);
        QCOMPARE(kind.color, color);
        QCOMPARE(kind.color.alphaF(), 1.0);
    }

    // The clear button goes by the raw text, the search by the trimmed text: three spaces can be
    // cleared but do not count as a search.
    void blankTextShowsOnlyTheFieldAndItsClearButton_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clearShown");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << "   " << true;
        QTest::newRow("line breaks and tabs") << "\n\t " << true;
    }
    void blankTextShowsOnlyTheFieldAndItsClearButton()
    {
        using namespace tovan::canvassearchpanel_test;
        QFETCH(QString, text);
        QFETCH(bool, clearShown);
        SearchRig rig(numberedQuestions(3));
        rig.search(text);
        QCOMPARE(rig.panel->searchField()->text(), text);
        QCOMPARE(rig.panel->clearButton()->isVisible(), clearShown);
        QVERIFY(!rig.panel->showsSeparator());
        QVERIFY(!rig.panel->showsResults());
        // Null means that no message is shown at all, which differs from a search that ran and
        // found nothing.
        QCOMPARE(rig.panel->emptyStateText(), std::nullopt);
        // The field's 40 pixels alone: the separator and the result area take no height while they
        // are hidden.
        QCOMPARE(rig.panel->size(), QSize(304, 40));
    }

    // The height is 44 times the number of matches, capped at seven rows: 3 matches give 132, and
    // both 7 and 10 give 308. Ten rows need 440 pixels, so only that case has anything left to
    // scroll.
    void listIsFortyFourPerRowUpToSeven_data()
    {
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("listHeight");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one") << 1 << 44 << false;
        QTest::newRow("three") << 3 << 132 << false;
        QTest::newRow("seven") << 7 << 308 << false;
        QTest::newRow("ten") << 10 << 308 << true;
    }
    void listIsFortyFourPerRowUpToSeven()
    {
        using namespace tovan::canvassearchpanel_test;
        QFETCH(int, matches);
        QFETCH(int, listHeight);
        QFETCH(bool, scrolls);
        SearchRig rig(numberedQuestions(matches));
        rig.search(QStringLiteral("light"));
        QVERIFY(rig.panel->showsSeparator());
        QVERIFY(rig.panel->showsResults());
        QCOMPARE(rig.panel->resultList()->height(), listHeight);
        QCOMPARE(tovan::canvasSearchListHeight(matches), listHeight);
        // Field, one-pixel separator and list stacked: three matches give 40 + 1 + 132 = 173.
        QCOMPARE(rig.panel->size(), QSize(304, 40 + 1 + listHeight));
        QScrollBar* bar = rig.panel->resultList()->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        // The indicator is a separate widget that has to mirror the range and value of the real
        // scroll bar. It is visible even when the list is too short to scroll.
        QCOMPARE(rig.panel->resultList()->indicator()->maximum(), bar->maximum());
        QVERIFY(rig.panel->resultList()->indicator()->isVisible());
        if (scrolls) {
            QWidget* viewport = rig.panel->resultList()->viewport();
            const QPointF at(50, 50);
            // An angle delta of -120 is one wheel notch towards the user, which scrolls down.
            // sendEvent delivers it before returning, so the bar can be checked without letting
            // the event loop run.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            QVERIFY(bar->value() > 0);
            QCOMPARE(rig.panel->resultList()->indicator()->value(), bar->value());
            bar->setValue(bar->maximum());
            rig.settle();
            // With ten matches this is row 9, beyond the seven that fit at first, so it must be
            // built once the list has been scrolled to its end.
            QVERIFY(rig.row(matches - 1));
            QVERIFY(rig.row(matches - 1)->isVisible());
        }
    }

    // Rows are created for the visible part of the list and dropped when they leave it, so the
    // widget count stays small however many questions match.
    void onlyRowsInViewAreBuilt()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(200));
        rig.search(QStringLiteral("part"));
        QCOMPARE(rig.panel->resultList()->results().size(), 200);
        // Seven rows of 44 fill the 308-pixel view; the eighth allows for a row cut by an edge
        // when the offset is not a multiple of 44.
        QVERIFY(rig.panel->resultList()->builtRows().size() <= 8);
        QVERIFY(rig.row(0));
        QVERIFY(!rig.row(100));
        QScrollBar* bar = rig.panel->resultList()->verticalScrollBar();
        // The bar counts pixels, so 4400 puts row 100 at the top. That is well within the range,
        // as 200 rows take 8800 pixels and the view 308. Row 100 then holds question 101.
        bar->setValue(100 * 44);
        rig.settle();
        QVERIFY(rig.row(100));
        QCOMPARE(rig.row(100)->question().id, tovan::test::uuidN(101));
        QVERIFY(!rig.row(0));
        QVERIFY(rig.panel->resultList()->builtRows().size() <= 8);
    }

    // Case and accents are ignored on both sides: "cafe" finds the stored "Café", and "PRÍSM"
    // finds the stored "prism". Blanks and line breaks around the text are dropped before
    // matching.
    void matchesQuestionOrAnswerIgnoringCaseAndAccents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("listed");
        QTest::newRow("answer only") << "refraction" << QList<int>{2};
        QTest::newRow("question and answer") << "prism" << QList<int>{1, 2};
        QTest::newRow("capitals") << "PRISM" << QList<int>{1, 2};
        QTest::newRow("without accents") << "cafe" << QList<int>{3};
        QTest::newRow("with accents, stored without") << "PRÍSM" << QList<int>{1, 2};
        QTest::newRow("trimmed") << "  cafe \n" << QList<int>{3};
        QTest::newRow("no answer, question only") << "glass" << QList<int>{4};
    }
    void matchesQuestionOrAnswerIgnoringCaseAndAccents()
    {
        using namespace tovan::canvassearchpanel_test;
        QFETCH(QString, text);
        QFETCH(QList<int>, listed);
        // "prism" stands in the question of 1 and in the answer of 2, so finding both proves that
        // the two texts are searched. Question 4 has no answer and must still match by its
        // question.
        SearchRig rig({searchQuestion(1, QStringLiteral("What does a prism do?"), QStringLiteral("It splits light.")),
                       searchQuestion(2, QStringLiteral("Why is the sky blue?"),
                                      QStringLiteral("Scattering; a prism shows refraction instead."), 1),
                       searchQuestion(3, QStringLiteral("Is the Café lit?"), QStringLiteral("Yes."), 1,
                                      tovan::CanvasEdgeType::tangent),
                       searchQuestion(4, QStringLiteral("What is glass?"))});
        rig.search(text);
        // The comparison includes order: matches are listed in the order the model holds its
        // questions.
        QList<QUuid> expected;
        for (int n : listed)
            expected.append(tovan::test::uuidN(n));
        QCOMPARE(rig.listedIDs(), expected);
    }

    // The separator belongs between rows, so it depends on a row's position in the current results
    // and not on its question.
    void rowShowsItsQuestionAndSeparatorUntilTheLast()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig({searchQuestion(1, QStringLiteral("Light one")),
                       searchQuestion(2, QStringLiteral("Light two"), std::nullopt, 1, tovan::CanvasEdgeType::tangent),
                       searchQuestion(3, QStringLiteral("Light three"), std::nullopt, 1)});
        rig.search(QStringLiteral("light"));
        QCOMPARE(rig.panel->resultList()->builtRows().size(), 3);
        QCOMPARE(rig.row(0)->accessibleName(), QStringLiteral("Open Light one, Root"));
        QCOMPARE(rig.row(1)->accessibleName(), QStringLiteral("Open Light two, Tangent"));
        QCOMPARE(rig.row(2)->accessibleName(), QStringLiteral("Open Light three, Follow-up"));
        QVERIFY(rig.row(0)->hasSeparator());
        QVERIFY(rig.row(1)->hasSeparator());
        QVERIFY(!rig.row(2)->hasSeparator());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.row(i)->height(), 44);
            // Without a focus policy a row does not take the keyboard focus when it is clicked.
            QCOMPARE(rig.row(i)->focusPolicy(), Qt::NoFocus);
            QCOMPARE(rig.row(i)->cursor().shape(), Qt::PointingHandCursor);
        }
        // A narrower search moves the last row: the one now last loses its separator.
        rig.search(QStringLiteral("light t"));
        // "Light one" drops out, so question 2 moves from row 1 to row 0 and question 3 becomes
        // row 1, the new last one.
        QCOMPARE(rig.panel->resultList()->builtRows().size(), 2);
        QVERIFY(rig.row(0)->hasSeparator());
        QVERIFY(!rig.row(1)->hasSeparator());
        QCOMPARE(rig.row(1)->question().id, tovan::test::uuidN(3));
    }

    void emptyStateTellsWhetherThereAreQuestions_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("text");
        QTest::newRow("no questions") << 0 << "No nodes yet";
        QTest::newRow("no match") << 3 << "No questions found";
    }
    // The same unmatched word is used in both cases, so only the number of questions in the model
    // can change the message.
    void emptyStateTellsWhetherThereAreQuestions()
    {
        using namespace tovan::canvassearchpanel_test;
        QFETCH(int, questions);
        QFETCH(QString, text);
        SearchRig rig(numberedQuestions(questions));
        rig.search(QStringLiteral("zebra"));
        QVERIFY(rig.panel->showsSeparator());
        QVERIFY(!rig.panel->showsResults());
        QCOMPARE(rig.panel->emptyStateText(), std::optional<QString>(text));
        // The message takes 42 pixels in place of the list, giving 83 with the field and the
        // separator.
        QCOMPARE(rig.panel->size(), QSize(304, 40 + 1 + 42));
    }

    // Checks both directions: typing must reach the model and the list, and text set on the model
    // must appear in the field. The typed part is checked without letting the event loop run in
    // between.
    void fieldAndModelTextFollowEachOther()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        QTest::keyClicks(rig.panel->searchField(), QStringLiteral("part 2"));
        QCOMPARE(rig.model->searchText(), QStringLiteral("part 2"));
        QCOMPARE(rig.listedIDs(), QList<QUuid>{tovan::test::uuidN(2)});
        rig.search(QStringLiteral("bend"));
        QCOMPARE(rig.panel->searchField()->text(), QStringLiteral("bend"));
        QCOMPARE(rig.listedIDs().size(), 3);
    }

    // Return with no results must leave text, selection and panel alone. With a result it opens
    // the first one listed, here question 2, which is not the first question in the model.
    void returnOpensTheFirstResult()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        QSignalSpy closes(rig.panel, &tovan::CanvasSearchPanel::closeRequested);
        // A widget has keyboard focus only while its window is active, so the focus checks would
        // fail without waiting for activation.
        rig.stage.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.stage));
        rig.panel->focusField();
        QTRY_VERIFY(rig.panel->isFieldFocused());

        rig.search(QStringLiteral("nothing like it"));
        QTest::keyClick(rig.panel->searchField(), Qt::Key_Return);
        QCOMPARE(closes.size(), 0);
        QCOMPARE(rig.model->searchText(), QStringLiteral("nothing like it"));
        QCOMPARE(rig.model->selectedQuestionID(), std::nullopt);
        QVERIFY(rig.panel->isVisible());

        rig.search(QStringLiteral("part 2"));
        // Opening a question must issue a new request id. The test keeps the old one and checks
        // only that it changed, since the value itself carries no expectation.
        const QUuid focusRequest = rig.model->questionFocusRequestID();
        QTest::keyClick(rig.panel->searchField(), Qt::Key_Return);
        QCOMPARE(closes.size(), 1);
        QVERIFY(!rig.panel->isVisible());
        // The rig hides the panel on closeRequested, and the hidden field must not hold on to the
        // focus.
        QVERIFY(!rig.panel->isFieldFocused());
        QCOMPARE(rig.model->searchText(), QString());
        QCOMPARE(rig.model->selectedQuestionID(), std::optional<QUuid>(tovan::test::uuidN(2)));
        QCOMPARE(rig.model->expandedQuestionID(), std::optional<QUuid>(tovan::test::uuidN(2)));
        QVERIFY(rig.model->questionFocusRequestID() != focusRequest);
        QCOMPARE(rig.panel->searchField()->text(), QString());
    }

    void clickingARowOpensItsQuestion()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        QSignalSpy closes(rig.panel, &tovan::CanvasSearchPanel::closeRequested);
        rig.search(QStringLiteral("light"));
        // Row 1 is the second match, so question 2 must become the selection. Closing and clearing
        // are checked straight after the click, before any further events run.
        rig.click(rig.row(1));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(rig.model->searchText(), QString());
        QCOMPARE(rig.model->selectedQuestionID(), std::optional<QUuid>(tovan::test::uuidN(2)));
        rig.settle(); // the clicked row goes once its click is over
        QVERIFY(rig.panel->resultList()->builtRows().isEmpty());
    }

    void resultWhoseQuestionHasGoneDoesNothing()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        QSignalSpy closes(rig.panel, &tovan::CanvasSearchPanel::closeRequested);
        rig.search(QStringLiteral("part 3"));
        // A copy, because the removal below changes what the model and later the list hold.
        const tovan::CanvasQuestion listed = rig.panel->resultList()->results().first();
        // Gone from the model while the panel still shows it.
        rig.model->removeQuestion(listed.id);
        // Called before the event loop runs, while the stale row is still listed. Opening must
        // therefore check that the model still has the question and not rely on the copy passed
        // in; otherwise it would select an id that no longer exists.
        rig.panel->openCanvasSearchResult(listed);
        QCOMPARE(closes.size(), 0);
        QVERIFY(rig.panel->isVisible());
        QCOMPARE(rig.model->searchText(), QStringLiteral("part 3"));
        QCOMPARE(rig.model->selectedQuestionID(), std::nullopt);
        QCOMPARE(rig.model->expandedQuestionID(), std::nullopt);
        // The list follows the model on the next pass.
        QTRY_COMPARE(rig.panel->emptyStateText(), std::optional<QString>(QStringLiteral("No questions found")));
    }

    // Clearing is not closing: the text goes, the panel shrinks back to its bare field and
    // closeRequested is not emitted.
    void clearButtonEmptiesTheTextAndKeepsThePanel()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        QSignalSpy closes(rig.panel, &tovan::CanvasSearchPanel::closeRequested);
        rig.search(QStringLiteral("light"));
        QVERIFY(rig.panel->clearButton()->isVisible());
        QCOMPARE(rig.panel->clearButton()->accessibleName(), QStringLiteral("Clear search"));
        rig.click(rig.panel->clearButton());
        rig.settle();
        QCOMPARE(rig.model->searchText(), QString());
        QCOMPARE(rig.panel->searchField()->text(), QString());
        QCOMPARE(closes.size(), 0);
        QVERIFY(rig.panel->isVisible());
        QVERIFY(!rig.panel->clearButton()->isVisible());
        QVERIFY(!rig.panel->showsResults());
        QCOMPARE(rig.panel->size(), QSize(304, 40));
    }

    void hoverFollowsThePointer()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        rig.search(QStringLiteral("light"));
        // The point is in the row's own coordinates and inside its 44-pixel height. The hover may
        // arrive through the event loop, hence the retrying comparison.
        QTest::mouseMove(rig.row(1), QPoint(100, 20));
        QTRY_COMPARE(rig.panel->hoveredCanvasSearchResultID(), std::optional<QUuid>(tovan::test::uuidN(2)));
        // (5, 5) lies outside the panel, which starts at (60, 40), so leaving the row must clear
        // the hovered id.
        QTest::mouseMove(&rig.stage, QPoint(5, 5));
        QTRY_COMPARE(rig.panel->hoveredCanvasSearchResultID(), std::nullopt);
    }

    void resultsFollowQuestionChanges()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        rig.search(QStringLiteral("prism"));
        QCOMPARE(rig.panel->emptyStateText(), std::optional<QString>(QStringLiteral("No questions found")));
        // An edited copy with the same id, which upsertQuestion puts in place of the stored
        // question. The search text stays as it is, so the list has to refresh because of the
        // question alone.
        tovan::CanvasQuestion changed = rig.model->questions().at(1);
        changed.answerText = QStringLiteral("Think of a prism.");
        rig.model->upsertQuestion(changed);
        QTRY_COMPARE(rig.listedIDs(), QList<QUuid>{tovan::test::uuidN(2)});
    }

    void matchingFollowsEditedTexts()
    {
        // The model keeps folded texts between keystrokes: an edit must never leave an old match.
        using namespace tovan::canvassearchpanel_test;
        tovan::test::FakeCanvasRepository repository;
        tovan::NotebookCanvasModel model(tovan::test::notebookUuid(), std::nullopt, std::nullopt, repository);
        model.setQuestions({searchQuestion(1, QStringLiteral("Optics"), QStringLiteral("A prism splits light.")),
                            searchQuestion(2, QStringLiteral("Waves"))});
        model.setSearchText(QStringLiteral("prism"));
        QCOMPARE(model.searchResults().size(), 1);
        tovan::CanvasQuestion first = model.questions().at(0);
        // The answer was the only text of question 1 that held "prism", so the match must go as
        // soon as the edit is stored.
        first.answerText = QStringLiteral("A lens bends light.");
        model.upsertQuestion(first);
        QVERIFY(model.searchResults().isEmpty());
        tovan::CanvasQuestion second = model.questions().at(1);
        second.questionText = QStringLiteral("Waves through a PRISM");
        model.upsertQuestion(second);
        QCOMPARE(model.searchResults().size(), 1);
        QCOMPARE(model.searchResults().first().id, tovan::test::uuidN(2));
        // The same check for a whole new list: the match moves from the question text to an
        // accented answer, which must be folded afresh.
        second.questionText = QStringLiteral("Waves");
        second.answerText = QStringLiteral("Príšm-like media.");
        model.setQuestions({first, second});
        model.setSearchText(QStringLiteral("prism"));
        QCOMPARE(model.searchResults().size(), 1);
        // Removing the answer must also remove its folded text, or question 2 would go on matching
        // "prism".
        second.answerText = std::nullopt;
        model.setQuestions({first, second});
        QVERIFY(model.searchResults().isEmpty());
    }

    void typingOnAndBackKeepsMatchesRight()
    {
        // Typing on tests only the last matches; deleting or changing the text tests everything again.
        using namespace tovan::canvassearchpanel_test;
        tovan::test::FakeCanvasRepository repository;
        tovan::NotebookCanvasModel model(tovan::test::notebookUuid(), std::nullopt, std::nullopt, repository);
        model.setQuestions({searchQuestion(1, QStringLiteral("Prism"), QStringLiteral("glass")),
                            searchQuestion(2, QStringLiteral("Prion"), QStringLiteral("protein")),
                            searchQuestion(3, QStringLiteral("Lens"), QStringLiteral("glass"))});
        // Turns the result ids back into fixture numbers, in result order. It looks up to 4
        // because a fourth question is added later on.
        const auto listed = [&](const QString& text) {
            model.setSearchText(text);
            QList<int> ns;
            for (const tovan::CanvasQuestion& q : model.searchResults())
                for (int n = 1; n <= 4; ++n)
                    if (q.id == tovan::test::uuidN(n))
                        ns.append(n);
            return ns;
        };
        QCOMPARE(listed(QStringLiteral("p")), (QList<int>{1, 2}));
        QCOMPARE(listed(QStringLiteral("pri")), (QList<int>{1, 2}));
        QCOMPARE(listed(QStringLiteral("pris")), (QList<int>{1}));
        // "pris" had dropped Prion, so going back to "pri" must look beyond the last matches to
        // find question 2 again.
        QCOMPARE(listed(QStringLiteral("pri")), (QList<int>{1, 2}));
        QCOMPARE(listed(QStringLiteral("gl")), (QList<int>{1, 3}));
        QCOMPARE(listed(QStringLiteral("glass")), (QList<int>{1, 3}));
        // A question added or moved while typing on is tested in full.
        model.setQuestions({searchQuestion(4, QStringLiteral("Glassblowing")), model.questions().at(2),
                            model.questions().at(0), model.questions().at(1)});
        // "glassb" extends "glass", whose last matches were 1 and 3. Question 4 was not among
        // them, so narrowing those alone would miss it.
        QCOMPARE(listed(QStringLiteral("glassb")), (QList<int>{4}));
        // The results follow the model's new order 4, 3, 1, 2, leaving out 2, which has no "glass"
        // in either text.
        QCOMPARE(listed(QStringLiteral("glass")), (QList<int>{4, 3, 1}));
    }

    void shadowRoomPassesClicksToWhatLiesBeneath()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        // Fills the stage below the panel, so it receives clicks that the panel and its shadow let
        // through. It needs its own show because the stage is already visible when it is added.
        auto* beneath = new QPushButton(QStringLiteral("Beneath"), &rig.stage);
        beneath->setGeometry(0, 0, 420, 520);
        beneath->show();
        beneath->lower();
        rig.search(QStringLiteral("light"));
        QSignalSpy clicks(beneath, &QPushButton::clicked);
        // With three matches the panel is 304 by 173 at (60, 40), so its bottom right is (363,
        // 212) and the click lands at (373, 222), just outside it.
        const QPoint besidePanel = rig.panel->geometry().bottomRight() + QPoint(10, 10);
        // Through the window, which finds the widget under the pointer.
        QTest::mouseClick(rig.stage.windowHandle(), Qt::LeftButton, {}, besidePanel);
        QCOMPARE(clicks.size(), 1);
        QTest::mouseClick(rig.stage.windowHandle(), Qt::LeftButton, {}, rig.panel->geometry().center());
        // The count stays at 1: the panel itself must keep clicks from reaching the button.
        QCOMPARE(clicks.size(), 1);
    }

    // A shadow without its panel was left at the canvas's top-left: it follows the panel's own
    // visibility, through the canvas area hiding and showing around it too.
    void shadowShowsOnlyWithItsPanel_data()
    {
        QTest::addColumn<QString>("steps"); // a: area, p: panel; + shows, - hides
        QTest::addColumn<bool>("panelShown");
        QTest::newRow("never opened") << "p- a+" << false;
        QTest::newRow("open") << "a+ p+" << true;
        QTest::newRow("closed while its area was hidden") << "a+ p+ a- p- a+" << false;
        QTest::newRow("open while its area was hidden") << "a+ p+ a- a+" << true;
        QTest::newRow("opened while its area was hidden") << "a+ p- a- p+ a+" << true;
    }
    void shadowShowsOnlyWithItsPanel()
    {
        QFETCH(QString, steps);
        QFETCH(bool, panelShown);
        tovan::test::FakeCanvasRepository repository;
        tovan::NotebookCanvasModel model(tovan::test::notebookUuid(), std::nullopt, std::nullopt, repository,
                                         [] { return tovan::test::fixedNow(); });
        QWidget stage;
        stage.resize(420, 520);
        auto* area = new QWidget(&stage);
        area->setGeometry(stage.rect());
        // Hidden explicitly, so that showing the stage does not show the area with it and the
        // steps alone decide.
        area->hide();
        auto* panel = new tovan::CanvasSearchPanel(model, area);
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            QWidget* target = step.startsWith(QLatin1Char('a')) ? area : static_cast<QWidget*>(panel);
            // Showing a child of a hidden area only records the wish; it becomes visible when the
            // area does. In "a+ p- a- p+ a+" the panel therefore appears at the last step, and the
            // shadow must appear with it.
            target->setVisible(step.endsWith(QLatin1Char('+')));
            QCoreApplication::processEvents();
        }
        QCOMPARE(panel->isVisible(), panelShown);
        QVERIFY(panel->shadowWidget());
        QCOMPARE(panel->shadowWidget()->isVisible(), panelShown);
    }

    void outlivesItsModel()
    {
        using namespace tovan::canvassearchpanel_test;
        SearchRig rig(numberedQuestions(3));
        rig.search(QStringLiteral("light"));
        // Copied while the model still exists, since it is handed to the panel after the model is
        // gone.
        const tovan::CanvasQuestion listed = rig.panel->resultList()->results().first();
        rig.model.reset();
        rig.settle();
        QVERIFY(!rig.panel->showsResults());
        // With the model gone, typing, Return and opening a result must all be harmless.
        QTest::keyClicks(rig.panel->searchField(), QStringLiteral("x"));
        QTest::keyClick(rig.panel->searchField(), Qt::Key_Return);
        rig.panel->openCanvasSearchResult(listed);
        // The rig hides the panel on closeRequested, so a panel still visible shows that none of
        // these calls asked for closing.
        QVERIFY(rig.panel->isVisible());
    }
};

TOVAN_TEST(tst_CanvasSearchPanel)
#include "tst_CanvasSearchPanel.moc"
