/*
 * Drives the quiz builder view with simulated clicks and menu choices, then checks what the
 * controls show and what was written to the model. BuilderRig loads a snapshot into a model over a
 * fake repository, or leaves it without one, before it creates and shows the view. Loading and
 * generating finish asynchronously, so FakeQuizRepository::settle() has to run before their
 * results are read. init() forces reduced motion for each test and cleanup() lifts it, because
 * that preference is shared between tests.
 */
#include "AssessmentMetaTypes.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/view/QuizBuilderView.h"
#include "assessments/model/QuizModelError.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanSpring.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizbuilderview_tests {

using Row = QuizBuilderView::Row;

// Principles of the fixture snapshot. With kCanvas as the scope the first and third are offered
// and the second is not, which principlesFollowTheScope relies on.
const QUuid kMembranes = uuidOf("f5f5f5f5-0000-4000-8000-00000000000a");
const QUuid kCodons = uuidOf("f5f5f5f5-0000-4000-8000-00000000000b");
const QUuid kOsmosis = uuidOf("f5f5f5f5-0000-4000-8000-00000000000c");

// A builder over a model whose overview has loaded (two notebooks, three principles).
struct BuilderRig : Rig {
    // The view works on a bare pointer to the model, so it has to be destroyed while the model
    // still exists.
    std::unique_ptr<QuizBuilderView> view;
    // Passing std::nullopt leaves the model without an overview, the state in which the choices
    // are still loading.
    explicit BuilderRig(std::optional<WorkspaceQuizSnapshot> snapshot = snapshotOf())
    {
        // Loaded before the view exists, so the view is built from a model that already has its
        // overview.
        if (snapshot)
            loadWith(*snapshot);
        view = std::make_unique<QuizBuilderView>(model.get());
        // Wide enough for the question type chips to fit in one row, which narrowChipsTakeTwoRows
        // takes as its starting point.
        view->resize(520, 900);
        // A child widget reports isVisible() as true only when its window is shown, so the
        // visibility checks in these tests depend on this call.
        view->show();
        FakeQuizRepository::settle();
    }
    // Makes the order explicit: the view goes first, then the base class with the model it points
    // to.
    ~BuilderRig() { view.reset(); }
    // Reads the title from the button's configuration, so no menu has to be opened.
    QString trigger(Row row) const { return view->dropdown(row)->configuration().title; }
    // Calls the selection callback directly, as if the row with this id had been picked.
    // std::nullopt stands for the clear row. Ids that no row offers can be passed too, which the
    // tests use for malformed input.
    void choose(Row row, std::optional<QString> id) const { view->dropdown(row)->configuration().select(id); }
};

// Replaces the notebooks with the given number of new ones, with random ids and names counted from
// "Notebook 0". The rest of the fixture is kept.
WorkspaceQuizSnapshot snapshotWithCanvases(int count)
{
    WorkspaceQuizSnapshot s = snapshotOf();
    s.canvases.clear();
    for (int i = 0; i < count; ++i)
        s.canvases.append({QUuid::createUuid(), QStringLiteral("Notebook %1").arg(i)});
    return s;
}

// Keeps the menu's order. The clear row is held apart in clearOption and so does not appear in
// this list.
QStringList optionIDs(const TovanDropdownMenuConfiguration& c)
{
    QStringList out;
    for (const TovanDropdownMenuOption& o : c.options)
        out.append(o.id);
    return out;
}


// The assessment builder: what each control shows for the model's choices, what a choice writes,
// the status line and the generating state.
class QuizBuilderViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With reduced motion the capsule reaches its place at once, so a test can read its position
    // straight after a click.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // std::nullopt removes the override. Left in place, it would carry over into whatever test
    // runs next in this process.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void defaultsShowAQuiz()
    {
        BuilderRig rig;
        QCOMPARE(rig.view->formatPicker()->mode(), QuizDeliveryMode::quiz);
        // The capsule's position runs from 0.0 under the quiz card to 1.0 under the practice test
        // card.
        QCOMPARE(rig.view->formatPicker()->selectionPosition(), 0.0);
        QCOMPARE(rig.view->hintLabel()->text(), QStringLiteral("Feedback after every answer"));
        QCOMPARE(rig.trigger(Row::scope), QStringLiteral("All notebooks"));
        QCOMPARE(rig.trigger(Row::difficulty), QStringLiteral("Connected understanding"));
        QCOMPARE(rig.trigger(Row::questions), QStringLiteral("5 questions"));
        // The model does hold a limit of 1200 s by default. The row is hidden because a quiz does
        // not use it.
        QVERIFY(!rig.view->dropdownRow(Row::timeLimit)->isVisible());
        QCOMPARE(rig.trigger(Row::principles), QStringLiteral("All principles"));
        for (QuizItemType type : {QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain})
            QVERIFY(rig.view->typeChips()->chip(type)->isSelected());
        QCOMPARE(rig.view->generateButton()->text(), QStringLiteral("Generate quiz"));
        QVERIFY(rig.view->generateButton()->isEnabled());
        QVERIFY(rig.view->generateButton()->showsArrow());
        // The default choices are valid and nothing has failed, so there is no message to show.
        QVERIFY(!rig.view->statusLine()->isVisible());
    }

    void practiceTestShowsItsTimeLimit()
    {
        BuilderRig rig;
        QTest::mouseClick(rig.view->formatPicker()->card(QuizDeliveryMode::practiceTest), Qt::LeftButton);
        QCOMPARE(rig.model->configuration().deliveryMode, QuizDeliveryMode::practiceTest);
        QVERIFY(rig.view->dropdownRow(Row::timeLimit)->isVisible());
        // The stored limit is in seconds and the title in minutes: 1200 / 60 = 20.
        QCOMPARE(rig.trigger(Row::timeLimit), QStringLiteral("20 minutes"));
        QCOMPARE(rig.view->hintLabel()->text(), QStringLiteral("Save answers and review later"));
        QCOMPARE(rig.view->generateButton()->text(), QStringLiteral("Generate practice test"));
        // Under reduced motion the capsule is already under the chosen card.
        QCOMPARE(rig.view->formatPicker()->selectionPosition(), 1.0);

        // Back to a quiz: the row goes, the limit stays as it was.
        QTest::mouseClick(rig.view->formatPicker()->card(QuizDeliveryMode::quiz), Qt::LeftButton);
        QVERIFY(!rig.view->dropdownRow(Row::timeLimit)->isVisible());
        QCOMPARE(rig.model->configuration().timeLimitSeconds, std::optional<qint64>(1200));
    }

    // The two format cards read as a pair of radio buttons, the chosen one checked, as the capsule
    // under it shows.
    void theFormatCardsTellWhichIsChosen()
    {
        BuilderRig rig;
        // The interfaces are fetched once and asked for state() again after the click, so the test
        // also shows that a held interface reports the current choice.
        QAccessibleInterface* quiz = QAccessible::queryAccessibleInterface(rig.view->formatPicker()->card(QuizDeliveryMode::quiz));
        QAccessibleInterface* test =
            QAccessible::queryAccessibleInterface(rig.view->formatPicker()->card(QuizDeliveryMode::practiceTest));
        QCOMPARE(quiz->role(), QAccessible::RadioButton);
        QCOMPARE(test->role(), QAccessible::RadioButton);
        QCOMPARE(test->text(QAccessible::Name), QStringLiteral("Practice test"));
        QVERIFY(quiz->state().checkable && quiz->state().checked);
        QVERIFY(test->state().checkable && !test->state().checked);
        QTest::mouseClick(rig.view->formatPicker()->card(QuizDeliveryMode::practiceTest), Qt::LeftButton);
        QVERIFY(!quiz->state().checked);
        QVERIFY(test->state().checked);
    }

    void capsuleSlidesWithMotion()
    {
        // Undoes what init() has set. Under reduced motion the capsule would already be at 1.0
        // after the click and there would be no slide to observe.
        TovanMotionPreference::shared().setOverride(false);
        BuilderRig rig;
        QTest::mouseClick(rig.view->formatPicker()->card(QuizDeliveryMode::practiceTest), Qt::LeftButton);
        TovanSpringAnimation* slide = rig.view->formatPicker()->selectionAnimation();
        QCOMPARE(slide->target(), 1.0);
        // The animation is moved on by hand, so the result does not hang on the clock. A value
        // strictly between 0 and 1 shows that the capsule has left the first card without jumping
        // to the second.
        slide->advanceTo(0.05);
        QVERIFY(slide->value() > 0 && slide->value() < 1);
    }

    // An id is the limit in seconds written as text. Text that is no number ends as untimed, the
    // same as the clear row, whereas an unreadable question count is ignored.
    void timeLimitChoices_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<qint64>>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("the clear row: untimed") << std::optional<QString>() << std::optional<qint64>() << QStringLiteral("Untimed");
        QTest::newRow("the last option") << std::optional<QString>(QStringLiteral("3600")) << std::optional<qint64>(3600)
                                         << QStringLiteral("60 minutes");
        QTest::newRow("ten minutes") << std::optional<QString>(QStringLiteral("600")) << std::optional<qint64>(600)
                                     << QStringLiteral("10 minutes");
        QTest::newRow("not a number: untimed") << std::optional<QString>(QStringLiteral("soon")) << std::optional<qint64>()
                                               << QStringLiteral("Untimed");
        QTest::newRow("empty: untimed") << std::optional<QString>(QString()) << std::optional<qint64>() << QStringLiteral("Untimed");
    }
    void timeLimitChoices()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<qint64>, stored);
        QFETCH(QString, title);
        BuilderRig rig;
        // The limit's row is shown for a practice test only, so the mode is switched before a
        // limit is chosen.
        QTest::mouseClick(rig.view->formatPicker()->card(QuizDeliveryMode::practiceTest), Qt::LeftButton);
        rig.choose(Row::timeLimit, id);
        // The limit starts at 1200 s, which no row expects, so even the untimed rows prove that
        // the choice was written.
        QCOMPARE(rig.model->configuration().timeLimitSeconds, stored);
        QCOMPARE(rig.trigger(Row::timeLimit), title);
    }

    // An id is read strictly as a signed 64-bit number: an optional sign, then digits and nothing
    // else. Whatever cannot be read leaves the default of 5, which is why the ignored rows expect
    // 5.
    void countChoices_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("eight") << std::optional<QString>(QStringLiteral("8")) << qint64(8);
        QTest::newRow("a plus sign") << std::optional<QString>(QStringLiteral("+10")) << qint64(10);
        // Written as given; the validation line then reports it.
        QTest::newRow("a minus sign") << std::optional<QString>(QStringLiteral("-3")) << qint64(-3);
        // The count has no untimed-like empty state, so an absent id changes nothing here, while
        // for the time limit it clears the value.
        QTest::newRow("absent: ignored") << std::optional<QString>() << qint64(5);
        QTest::newRow("empty: ignored") << std::optional<QString>(QString()) << qint64(5);
        QTest::newRow("a sign alone: ignored") << std::optional<QString>(QStringLiteral("+")) << qint64(5);
        QTest::newRow("letters: ignored") << std::optional<QString>(QStringLiteral("8a")) << qint64(5);
        QTest::newRow("a blank: ignored") << std::optional<QString>(QStringLiteral(" 8")) << qint64(5);
        // This is 2^63, one more than a qint64 can hold. It has to be refused, not wrapped round
        // to a negative count.
        QTest::newRow("too large: ignored") << std::optional<QString>(QStringLiteral("9223372036854775808")) << qint64(5);
        // Both ends of the qint64 range are still readable and reach the model unchanged. Clamping
        // to 3 through 12 happens later, when the request is made.
        QTest::newRow("the largest") << std::optional<QString>(QStringLiteral("9223372036854775807"))
                                     << std::numeric_limits<qint64>::max();
        QTest::newRow("the smallest") << std::optional<QString>(QStringLiteral("-9223372036854775808"))
                                      << std::numeric_limits<qint64>::min();
    }
    void countChoices()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(qint64, stored);
        BuilderRig rig;
        rig.choose(Row::questions, id);
        // Checks the raw value in the model, before validation or the request's clamp has had a
        // say.
        QCOMPARE(rig.model->configuration().count, stored);
    }

    // Ids are matched with their exact letter case. An unknown one keeps medium, the default, and
    // so its title stays "Connected understanding".
    void difficultyChoices_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QuizDifficulty>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("easy") << QStringLiteral("easy") << QuizDifficulty::easy << QStringLiteral("Foundations");
        QTest::newRow("hard") << QStringLiteral("hard") << QuizDifficulty::hard << QStringLiteral("Transfer and boundaries");
        QTest::newRow("another letter case: ignored") << QStringLiteral("Hard") << QuizDifficulty::medium
                                                      << QStringLiteral("Connected understanding");
        QTest::newRow("unknown: ignored") << QStringLiteral("expert") << QuizDifficulty::medium
                                          << QStringLiteral("Connected understanding");
    }
    void difficultyChoices()
    {
        QFETCH(QString, id);
        QFETCH(QuizDifficulty, stored);
        QFETCH(QString, title);
        BuilderRig rig;
        // The options are listed from easiest to hardest, with ids that differ from the titles
        // shown to the user.
        QCOMPARE(optionIDs(rig.view->dropdown(Row::difficulty)->configuration()),
                 (QStringList{QStringLiteral("easy"), QStringLiteral("medium"), QStringLiteral("hard")}));
        rig.choose(Row::difficulty, id);
        QCOMPARE(rig.model->configuration().difficulty, stored);
        QCOMPARE(rig.trigger(Row::difficulty), title);
    }

    // The scope has a meaning for an absent id, all notebooks, and an id that cannot be read ends
    // there as well. Compare the principles, where an unreadable id is ignored.
    void scopeChoices_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QUuid>>("stored");
        QTest::addColumn<QString>("title");
        QTest::newRow("a notebook") << std::optional<QString>(uuid::lower(kCanvas)) << std::optional<QUuid>(kCanvas)
                                    << QStringLiteral("Cells");
        // Letter case does not matter when the id is read, although the menu itself spells its ids
        // in lower case.
        QTest::newRow("upper case spells it too") << std::optional<QString>(uuid::upper(kOtherCanvas))
                                                  << std::optional<QUuid>(kOtherCanvas) << QStringLiteral("Genes");
        QTest::newRow("the clear row") << std::optional<QString>() << std::optional<QUuid>() << QStringLiteral("All notebooks");
        QTest::newRow("not an id: all notebooks") << std::optional<QString>(QStringLiteral("all-notebooks"))
                                                  << std::optional<QUuid>() << QStringLiteral("All notebooks");
        // QUuid::toString() puts braces round the id by default. That form is not accepted, so the
        // choice falls back to all notebooks.
        QTest::newRow("braces: all notebooks") << std::optional<QString>(kCanvas.toString()) << std::optional<QUuid>()
                                               << QStringLiteral("All notebooks");
    }
    void scopeChoices()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QUuid>, stored);
        QFETCH(QString, title);
        BuilderRig rig;
        // Starts from a chosen notebook, so the rows that end at all notebooks show that the scope
        // was really cleared and not just left at its default.
        rig.model->setScope(kOtherCanvas);
        rig.choose(Row::scope, id);
        if (!stored)
            QCOMPARE(rig.model->configuration().canvasId, std::optional<QUuid>());
        else
            QCOMPARE(rig.model->configuration().canvasId, stored);
        QCOMPARE(rig.trigger(Row::scope), title);
        const TovanDropdownMenuConfiguration c = rig.view->dropdown(Row::scope)->configuration();
        QCOMPARE(optionIDs(c), (QStringList{uuid::lower(kCanvas), uuid::lower(kOtherCanvas)}));
        // The selected id has to be spelled exactly like the option's id, in lower case, to match
        // it in the menu. With all notebooks in scope the set is empty.
        QCOMPARE(c.selectedIDs, stored ? QSet<QString>{uuid::lower(*stored)} : QSet<QString>{});
    }

    // Three outcomes: the notebook's own name when the overview lists it, a plain "Notebook" when
    // an id is set but cannot be looked up, and "All notebooks" when no id is set, with or without
    // an overview.
    void scopeTitleFallsBack_data()
    {
        QTest::addColumn<bool>("withSnapshot");
        QTest::addColumn<std::optional<QUuid>>("canvas");
        QTest::addColumn<QString>("title");
        QTest::newRow("listed") << true << std::optional<QUuid>(kCanvas) << QStringLiteral("Cells");
        QTest::newRow("not in the overview") << true << std::optional<QUuid>(uuidOf("e4e4e4e4-0000-4000-8000-0000000000ff"))
                                             << QStringLiteral("Notebook");
        QTest::newRow("no overview") << false << std::optional<QUuid>(kCanvas) << QStringLiteral("Notebook");
        QTest::newRow("no notebook") << false << std::optional<QUuid>() << QStringLiteral("All notebooks");
    }
    void scopeTitleFallsBack()
    {
        QFETCH(bool, withSnapshot);
        QFETCH(std::optional<QUuid>, canvas);
        QFETCH(QString, title);
        WorkspaceQuizBuilderConfiguration c;
        c.canvasId = canvas;
        // scopeTitle needs just the configuration and the optional snapshot, so it is called here
        // without a view or a model.
        QCOMPARE(QuizBuilderView::scopeTitle(c, withSnapshot ? std::optional(snapshotOf()) : std::nullopt), title);
    }

    // Only the noun changes with the number. One takes the singular, zero takes the plural like
    // three.
    void notebookCountWording_data()
    {
        QTest::addColumn<int>("canvases");
        QTest::addColumn<QString>("detail");
        QTest::newRow("none") << 0 << QStringLiteral("Draws from all 0 notebooks");
        QTest::newRow("one") << 1 << QStringLiteral("Draws from all 1 notebook");
        QTest::newRow("three") << 3 << QStringLiteral("Draws from all 3 notebooks");
    }
    void notebookCountWording()
    {
        QFETCH(int, canvases);
        QFETCH(QString, detail);
        BuilderRig rig(snapshotWithCanvases(canvases));
        const auto clear = rig.view->dropdown(Row::scope)->configuration().clearOption;
        // The clear row is optional, so its presence is verified before it is dereferenced.
        QVERIFY(clear);
        // This id is not a UUID. Choosing it by name therefore also ends at all notebooks, as a
        // row of scopeChoices shows.
        QCOMPARE(clear->id, QStringLiteral("all-notebooks"));
        QCOMPARE(clear->detail, std::optional<QString>(detail));
    }

    // Before the overview arrives the menus exist but have no options, and the notebook count
    // reads 0. The view has to cope with that state without a snapshot to draw from, while the
    // loading message keeps generation disabled.
    void withoutOverviewTheFormStaysUsable()
    {
        BuilderRig rig(std::nullopt);
        const TovanDropdownMenuConfiguration scope = rig.view->dropdown(Row::scope)->configuration();
        QVERIFY(scope.options.isEmpty());
        QCOMPARE(scope.clearOption->detail, std::optional<QString>(QStringLiteral("Draws from all 0 notebooks")));
        QVERIFY(rig.view->dropdown(Row::principles)->configuration().options.isEmpty());
        QVERIFY(rig.view->emptyPrinciplesLabel()->isVisible());
        QCOMPARE(rig.view->statusLabel()->text(), QStringLiteral("Assessment choices are still loading."));
        QVERIFY(!rig.view->generateButton()->isEnabled());
    }

    void principlesFollowTheScope()
    {
        BuilderRig rig;
        QVERIFY(!rig.view->emptyPrinciplesLabel()->isVisible());
        QCOMPARE(optionIDs(rig.view->dropdown(Row::principles)->configuration()),
                 (QStringList{uuid::lower(kMembranes), uuid::lower(kCodons), uuid::lower(kOsmosis)}));
        rig.choose(Row::scope, uuid::lower(kCanvas));
        // The second principle drops out because it does not belong to this notebook, and the
        // others keep their order.
        QCOMPARE(optionIDs(rig.view->dropdown(Row::principles)->configuration()),
                 (QStringList{uuid::lower(kMembranes), uuid::lower(kOsmosis)}));

        // The menu stays open while principles are toggled.
        TovanDropdownMenuButton* principles = rig.view->dropdown(Row::principles);
        principles->showMenu();
        QVERIFY(principles->isMenuOpen());
        // A choice in this menu adds to the set instead of replacing it, so two choices give two
        // ids and the title "2 selected".
        rig.choose(Row::principles, uuid::lower(kMembranes));
        rig.choose(Row::principles, uuid::lower(kOsmosis));
        QVERIFY(principles->isMenuOpen());
        QCOMPARE(rig.model->configuration().principleIds, (QSet<QUuid>{kMembranes, kOsmosis}));
        QCOMPARE(rig.trigger(Row::principles), QStringLiteral("2 selected"));
        // An unreadable id must not be taken for the clear row, or a bad id would wipe the two
        // principles already picked.
        rig.choose(Row::principles, QStringLiteral("not-an-id"));
        QCOMPARE(rig.model->configuration().principleIds.size(), 2);
        principles->closeMenu();

        // Another notebook empties the focus; "All principles" does too.
        rig.choose(Row::scope, uuid::lower(kOtherCanvas));
        QVERIFY(rig.model->configuration().principleIds.isEmpty());
        // Chosen after the change of scope, so the title counts from an empty set: 1, not 3.
        rig.choose(Row::principles, uuid::lower(kCodons));
        QCOMPARE(rig.trigger(Row::principles), QStringLiteral("1 selected"));
        // std::nullopt is the "All principles" row. An empty set stands for no restriction, which
        // is also what the form starts with.
        rig.choose(Row::principles, std::nullopt);
        QVERIFY(rig.model->configuration().principleIds.isEmpty());
        QCOMPARE(rig.trigger(Row::principles), QStringLiteral("All principles"));
    }

    // A loaded overview without principles shows the same label as a missing overview, but here
    // the rest of the form has its data.
    void emptyPrinciplesLine()
    {
        WorkspaceQuizSnapshot s = snapshotOf();
        s.principles.clear();
        BuilderRig rig(s);
        QVERIFY(rig.view->emptyPrinciplesLabel()->isVisible());
        QCOMPARE(rig.view->emptyPrinciplesLabel()->text(),
                 QStringLiteral("First-principles topics will appear after Tovan maps this scope."));
    }

    // The status line has three looks: orange while the sources are not ready, secondary for a
    // choice the user has to make, and red with a symbol for a failed generation.
    void statusLine_data()
    {
        QTest::addColumn<QuizSourceReadiness>("readiness");
        QTest::addColumn<bool>("noTypes");
        QTest::addColumn<bool>("failedGeneration");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SemanticColor>("ink");
        QTest::addColumn<bool>("symbol");
        const QString sources = QStringLiteral("Your sources are still getting ready. Try again in a moment.");
        const QString types = QStringLiteral("Choose at least one question type.");
        const QString failure = QStringLiteral("Couldn’t build this assessment.");
        QTest::newRow("sources preparing: orange") << QuizSourceReadiness::preparing << false << false << sources
                                                   << SemanticColor::orange << false;
        QTest::newRow("no sources: orange") << QuizSourceReadiness::empty << false << false << sources << SemanticColor::orange
                                            << false;
        QTest::newRow("no question type: secondary") << QuizSourceReadiness::ready << true << false << types
                                                     << SemanticColor::secondaryLabel << false;
        // The types are cleared after the failure, so both messages would apply. The red one has
        // to stay.
        QTest::newRow("a failure wins over validation") << QuizSourceReadiness::ready << true << true << failure
                                                        << SemanticColor::red << true;
    }
    void statusLine()
    {
        QFETCH(QuizSourceReadiness, readiness);
        QFETCH(bool, noTypes);
        QFETCH(bool, failedGeneration);
        QFETCH(QString, text);
        QFETCH(SemanticColor, ink);
        QFETCH(bool, symbol);
        WorkspaceQuizSnapshot s = snapshotOf();
        s.sourceReadiness = readiness;
        BuilderRig rig(s);
        // The failure has to come before the chips are switched off, since the generate button is
        // disabled once no type is left and the click would do nothing.
        if (failedGeneration) {
            rig.repository.fail(QStringLiteral("generate"), QuizModelError::generatedAssessmentMissing());
            QTest::mouseClick(rig.view->generateButton(), Qt::LeftButton);
            FakeQuizRepository::settle();
        }
        // The three chips start selected, so one click on each leaves no type.
        if (noTypes)
            for (QuizItemType type : {QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain})
                QTest::mouseClick(rig.view->typeChips()->chip(type), Qt::LeftButton);
        QVERIFY(rig.view->statusLine()->isVisible());
        QCOMPARE(rig.view->statusLabel()->text(), text);
        QCOMPARE(rig.view->statusLabel()->ink(), ink);
        QCOMPARE(rig.view->statusSymbol()->isVisible(), symbol);
        // In the failure row it is the missing types that disable the button. A failure alone
        // leaves it enabled, as aFailedGenerationKeepsTheKeyboardOnItsButton checks.
        QVERIFY(!rig.view->generateButton()->isEnabled());
        QCOMPARE(rig.view->generateButton()->fillOpacity(), QuizGenerateButton::kDisabledOpacity);
    }

    void chipsToggleTypes()
    {
        BuilderRig rig;
        QTest::mouseClick(rig.view->typeChips()->chip(QuizItemType::shortAnswer), Qt::LeftButton);
        // A click on a selected chip takes out its own type and leaves the other two in the set.
        QCOMPARE(rig.model->configuration().types, (QSet<QuizItemType>{QuizItemType::multipleChoice, QuizItemType::explain}));
        QVERIFY(!rig.view->typeChips()->chip(QuizItemType::shortAnswer)->isSelected());
        QCOMPARE(rig.view->typeChips()->chip(QuizItemType::shortAnswer)->inkColor(),
                 quizLook::role(SemanticColor::secondaryLabel, rig.view->typeChips()->chip(QuizItemType::shortAnswer)));
        QCOMPARE(rig.view->typeChips()->chip(QuizItemType::explain)->inkColor(), QuizTypeChip::kAccentGreen);
    }

    void disabledWhileGenerating()
    {
        BuilderRig rig;
        // The last argument holds the answer back, so the model stays in its generating phase for
        // as long as the test looks at it.
        rig.repository.answer(QStringLiteral("generate"), QuizGenerationResponse{}, true);
        QTest::mouseClick(rig.view->generateButton(), Qt::LeftButton);
        // Lets the request reach the repository. The held answer is still outstanding afterwards.
        FakeQuizRepository::settle();
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::generating));
        QVERIFY(rig.view->generateButton()->isGenerating());
        QVERIFY(!rig.view->generateButton()->showsArrow());
        QVERIFY(rig.view->generateButton()->spinner()->isVisible());
        QCOMPARE(rig.view->generateButton()->text(), QStringLiteral("Building from saved evidence…"));
        QVERIFY(!rig.view->generateButton()->isEnabled());
        // The format picker, the card and the chips are checked one by one, so that no choice can
        // change while the request made from it is under way.
        QVERIFY(!rig.view->formatPicker()->isEnabled());
        QVERIFY(!rig.view->configurationCard()->isEnabled());
        QVERIFY(!rig.view->chipsSection()->isEnabled());
        // One click makes one request.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("generate")).size(), 1);
    }

    // Pressed by the pointer, a generation that fails leaves the keyboard on its button, through the
    // wait and after: Return or Space asks again.
    void aFailedGenerationKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFailedGenerationKeepsTheKeyboardOnItsButton()
    {
        QFETCH(int, retryKey);
        KeyboardFocusRing::install();
        BuilderRig rig;
        // The application has a focus widget only while one of its windows is active, so the focus
        // checks below need this window to be active first.
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        QAbstractButton* generate = rig.view->generateButton();
        // The failure is held until release(), which gives the test a moment to look at the focus
        // during the wait.
        rig.repository.fail(QStringLiteral("generate"), QuizModelError::generatedAssessmentMissing(), true);
        QTest::mouseClick(generate, Qt::LeftButton);
        FakeQuizRepository::settle();
        QVERIFY(!generate->isEnabled());
        // Qt normally moves the focus away from a widget that becomes disabled. The button has to
        // keep it, or Return and Space would go elsewhere once the generation has failed.
        QCOMPARE(QApplication::focusWidget(), generate);
        // Lets the held failure through. The settle() after it delivers the failure to the model
        // and the view.
        rig.repository.release(QStringLiteral("generate"));
        FakeQuizRepository::settle();
        QVERIFY(!rig.model->phase().is(WorkspaceQuizzesPhase::Case::generating));
        // The choices are still valid after a failure, so the button is enabled again for another
        // try.
        QVERIFY(generate->isEnabled());
        QCOMPARE(QApplication::focusWidget(), generate);

        rig.repository.answer(QStringLiteral("generate"), QuizGenerationResponse{}, true);
        // The key goes to whatever widget has the focus, not straight to the button, so a focus
        // that has strayed makes the test fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        // Two calls in total: the first from the mouse click, the second from the key.
        QCOMPARE(rig.repository.callsOf(QStringLiteral("generate")).size(), 2);
    }

    void narrowChipsTakeTwoRows()
    {
        BuilderRig rig;
        QuizTypeChipGroup* chips = rig.view->typeChips();
        QVERIFY(!chips->isTwoRows());
        const int oneRow = chips->sizeHint().width();
        // The limit is exact: at the width of the size hint the chips still fit in one row, and
        // one less sends them to two.
        QVERIFY(!chips->needsTwoRows(oneRow));
        QVERIFY(chips->needsTwoRows(oneRow - 1));
        // The chips cannot be wider than the view, so a view narrower than their one-row width is
        // certain to force the second row.
        rig.view->resize(oneRow - 20, 900);
        // The new layout may arrive only after events have been processed, so the check is
        // repeated until it holds or times out.
        QTRY_VERIFY(chips->isTwoRows());
        // Two rows of 38 with a gap of 8 between them, 84 in total.
        QCOMPARE(chips->heightForWidth(chips->width()), 38 * 2 + 8);
        // The third chip opens the second row at the left edge, below one row and the gap: 38 + 8
        // = 46.
        QCOMPARE(chips->chip(QuizItemType::explain)->geometry().topLeft(), QPoint(0, 46));
    }

    // Widths are kept as whole points, rounded down. 300.2 followed by 300.9 stays at 300, so a
    // shift of less than a point does not change the menus, while 301.0 gives 301 and 250.5 gives
    // 250.
    void menusTakeTheCardWidth_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("kept");
        QTest::newRow("floored") << 300.7 << 300.7 << 300.0;
        QTest::newRow("under a point: kept") << 300.2 << 300.9 << 300.0;
        QTest::newRow("a whole point: taken") << 300.2 << 301.0 << 301.0;
        QTest::newRow("narrower") << 300.0 << 250.5 << 250.0;
    }
    void menusTakeTheCardWidth()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, kept);
        BuilderRig rig;
        // Showing the view has already recorded a measured width. These two calls replace it, and
        // the second is judged against the first.
        rig.view->noteConfigurationWidth(first);
        rig.view->noteConfigurationWidth(second);
        QCOMPARE(rig.view->configurationWidth(), kept);
        // The time limit's row is hidden for a quiz, but its menu takes the width as well, so it
        // is right as soon as the row appears.
        for (Row row : {Row::scope, Row::difficulty, Row::questions, Row::timeLimit, Row::principles})
            QCOMPARE(rig.view->dropdown(row)->configuration().preferredMenuWidth, std::optional<double>(kept));
    }

    // Covers the path that the previous test bypasses: the width comes from the card's own layout,
    // with no call to noteConfigurationWidth() by the test.
    void measuredCardWidthReachesTheMenus()
    {
        BuilderRig rig;
        const int cardWidth = rig.view->configurationCard()->width();
        QVERIFY(cardWidth > 0);
        QCOMPARE(rig.view->configurationWidth(), double(cardWidth));
        // A width of 0 gives no preferred width at all, so a card that has not been measured does
        // not ask for a menu zero points wide.
        const TovanDropdownMenuConfiguration c = QuizBuilderView::dropdownConfiguration(Row::scope, *rig.model, 0);
        QCOMPARE(c.preferredMenuWidth, std::optional<double>());
    }
};

TOVAN_TEST(QuizBuilderViewTest)

} // namespace quizbuilderview_tests

#include "tst_QuizBuilderView.moc"
