/*
 * Drives a real saved-assessments panel against a model fed by a fake repository, and checks what
 * the panel paints, counts, announces and asks the repository for. Each test builds a rig that
 * loads a snapshot into the model before the panel is made, then presses chips, rows or keys and
 * reads the result back from the panel, its list, the model and the recorded repository calls.
 * Rows are painted inside one list widget, so pointer and key events go to the list and a row is
 * found by its id and geometry. Repository replies can be held back, which lets a test look at the
 * state between a press and its answer before releasing or cancelling it.
 */
#include "AnnouncementLog.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "foundation/TovanError.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAccessible>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace savedassessmentspanel_test {

// The number goes into both the first field and the last byte, so ids differ for different small n
// and can be recognised in failure output: idOf(2) is abab0002-0000-4000-8000-000000000002. The
// last byte holds n modulo 256.
QUuid idOf(int n) { return QUuid(0xabab0000 + n, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, quint8(n)); }

// Three quizzes and two practice tests, interleaved.
QList<SavedAssessment> fiveAssessments()
{
    QList<SavedAssessment> list;
    for (int i = 0; i < 5; ++i) {
        // Odd numbers are practice tests, so 0, 2 and 4 are quizzes and 1 and 3 are practice
        // tests. The tests below rely on this when they pick a row by number, and on list position
        // i holding idOf(i).
        SavedAssessment a = i % 2 == 1 ? practiceAssessment(idOf(i)) : quizAssessment(idOf(i));
        a.title = QStringLiteral("Assessment %1").arg(i);
        list.append(a);
    }
    return list;
}

// Holds the panel on top of the model and repository of the base rig. The panel is shown at a
// fixed size because the pointer and focus tests need real geometry and an active window.
struct PanelRig : Rig {
    std::unique_ptr<SavedAssessmentsPanel> panel;
    // Without an argument the five mixed assessments are loaded. An empty list still loads a
    // snapshot that has nothing in it, while nullopt loads no snapshot at all, so the two
    // first-use states can be told apart.
    explicit PanelRig(std::optional<QList<SavedAssessment>> assessments = fiveAssessments())
    {
        if (assessments)
            loadWith(snapshotOf(*assessments));
        panel = std::make_unique<SavedAssessmentsPanel>(model.get());
        panel->resize(900, 700);
        panel->show();
    }
    // The panel was handed a bare pointer to the model, so it goes first, while the base rig still
    // keeps the model alive.
    ~PanelRig() { panel.reset(); }

    // Titles in the order the panel lists its rows, so a comparison checks both the filtering and
    // the sorting.
    QList<QString> rowTitles() const
    {
        QList<QString> titles;
        for (SavedAssessmentRow* row : panel->rows())
            titles.append(row->assessment().title);
        return titles;
    }
    // A click at a point of the row, in the row's own coordinates.
    // The list with keyboard focus, reached by Tab from the last chip.
    void focusList()
    {
        panel->activateWindow();
        // Key focus needs an active window, so the wait comes before focus is given to the chip. A
        // failure here returns from this helper only, not from the test that called it.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        panel->chips().last()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->chips().last(), Qt::Key_Tab);
        QVERIFY(panel->list()->hasFocus());
    }
    // Takes the point in the row's own coordinates and adds the row's place in the list, because
    // the click is delivered to the list widget. It then lets the fake repository settle, so calls
    // caused by the click are already recorded when the caller looks.
    void click(SavedAssessmentRow* row, QPointF at)
    {
        const QRect place = panel->rowGeometry(row->assessment().id);
        QVERIFY(!place.isEmpty());
        QTest::mouseClick(panel->list(), Qt::LeftButton, {}, place.topLeft() + at.toPoint());
        FakeQuizRepository::settle();
    }
};

class SavedAssessmentsPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chipsCountTheirOwnKind_data()
    {
        // The filter travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("titles");
        using F = SavedAssessmentFilter;
        QTest::newRow("all") << int(F::all)
                             << QStringList{"Assessment 0", "Assessment 1", "Assessment 2", "Assessment 3", "Assessment 4"};
        QTest::newRow("quizzes") << int(F::quizzes) << QStringList{"Assessment 0", "Assessment 2", "Assessment 4"};
        QTest::newRow("practice tests") << int(F::practiceTests) << QStringList{"Assessment 1", "Assessment 3"};
    }
    void chipsCountTheirOwnKind()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, titles);
        PanelRig rig;
        // The panel starts on the full list, so the first data row presses a chip that is already
        // chosen and expects it to stay chosen.
        QCOMPARE(rig.panel->filter(), SavedAssessmentFilter::all);
        QTest::mouseClick(rig.panel->chip(SavedAssessmentFilter(filter)), Qt::LeftButton);
        QCOMPARE(rig.panel->filter(), SavedAssessmentFilter(filter));
        QCOMPARE(rig.rowTitles(), titles);
        // Counts are taken over the whole snapshot and not over the filtered rows: with the
        // practice filter on, two rows are listed but the chips still read 5, 3 and 2.
        QCOMPARE(rig.panel->chip(SavedAssessmentFilter::all)->count(), 5);
        QCOMPARE(rig.panel->chip(SavedAssessmentFilter::quizzes)->count(), 3);
        QCOMPARE(rig.panel->chip(SavedAssessmentFilter::practiceTests)->count(), 2);
        for (SavedAssessmentFilterChip* chip : rig.panel->chips()) {
            // Comparing for equality with the pressed filter checks both sides at once: the
            // pressed chip is selected and the other two are not.
            QCOMPARE(chip->isSelected(), int(chip->filter()) == filter);
            // The chosen chip is drawn in the label colour; every chip is read out as one choice of
            // three, the chosen one checked.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(chip);
            QCOMPARE(face->role(), QAccessible::RadioButton);
            QVERIFY(face->state().checkable);
            QCOMPARE(bool(face->state().checked), chip->isSelected());
            QCOMPARE(chip->fill() == quizLook::role(SemanticColor::label, chip), chip->isSelected());
        }
        QVERIFY(!rig.panel->footnote()->isHidden());
        QVERIFY(!rig.panel->emptyCard());
    }

    void emptyCards_data()
    {
        QTest::addColumn<bool>("onlyQuizzes");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("footnote");
        using F = SavedAssessmentFilter;
        // With two quizzes saved and the practice filter on, the card speaks of the kind that is
        // absent, is 120 high and leaves the footnote visible. With nothing saved, the first-use
        // text at 150 wins whatever the filter, and the footnote is hidden.
        QTest::newRow("only quizzes, practice filter") << true << false << int(F::practiceTests)
                                                       << "No saved practice tests yet." << 120 << true;
        QTest::newRow("nothing saved") << false << true << int(F::all)
                                       << "Your first saved assessment will appear here." << 150 << false;
        QTest::newRow("nothing saved, quizzes") << false << true << int(F::quizzes)
                                                << "Your first saved assessment will appear here." << 150 << false;
    }
    void emptyCards()
    {
        QFETCH(bool, onlyQuizzes);
        QFETCH(bool, empty);
        QFETCH(int, filter);
        QFETCH(QString, text);
        QFETCH(int, height);
        QFETCH(bool, footnote);
        QList<SavedAssessment> list;
        if (onlyQuizzes)
            list = {quizAssessment(idOf(1)), quizAssessment(idOf(2))};
        Q_UNUSED(empty);
        PanelRig rig(list);
        rig.panel->setFilter(SavedAssessmentFilter(filter));
        QVERIFY(rig.panel->emptyCard());
        QCOMPARE(rig.panel->emptyText(), text);
        QCOMPARE(rig.panel->emptyCard()->minimumHeight(), height);
        QVERIFY(rig.panel->rows().isEmpty());
        QCOMPARE(!rig.panel->footnote()->isHidden(), footnote);
    }

    // A model that has not loaded any snapshot must look like one that loaded an empty snapshot:
    // first-use card, chips at zero and no footnote. The note about opening is shown with its text
    // all the same.
    void withoutSnapshotIsFirstUse()
    {
        PanelRig rig(std::nullopt);
        QCOMPARE(rig.panel->emptyText(), QStringLiteral("Your first saved assessment will appear here."));
        for (SavedAssessmentFilterChip* chip : rig.panel->chips())
            QCOMPARE(chip->count(), 0);
        QVERIFY(rig.panel->footnote()->isHidden());
        QCOMPARE(rig.panel->note()->text(), QStringLiteral("Opening a saved assessment never calls AI again."));
    }

    void rowButtons_data()
    {
        QTest::addColumn<bool>("practice");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("redFill");
        // An active attempt outranks completed ones: this practice test has two completed attempts
        // and still reads Resume, not Retake. The counts are written as qint64 because a cell's
        // type has to match its column exactly.
        QTest::newRow("practice in progress") << true << qint64(2) << true << true << "Resume" << true << false;
        QTest::newRow("practice completed once") << true << qint64(1) << false << true << "Retake" << true << true;
        // Completed attempts do not turn a quiz into a retake. Three are set here and the button
        // still reads Open with the plain fill, while the latest completed attempt brings in the
        // results button.
        QTest::newRow("quiz completed, latest set") << false << qint64(3) << false << true << "Open" << true << false;
        QTest::newRow("quiz never taken") << false << qint64(0) << false << false << "Open" << false << false;
    }
    void rowButtons()
    {
        QFETCH(bool, practice);
        QFETCH(qint64, completed);
        QFETCH(bool, active);
        QFETCH(bool, latest);
        QFETCH(QString, action);
        QFETCH(bool, results);
        QFETCH(bool, redFill);
        SavedAssessment a = practice ? practiceAssessment(idOf(7)) : quizAssessment(idOf(7));
        a.completedAttemptCount = completed;
        // The two ids are left unset unless the data row asks for them. In these data rows the
        // results button is expected exactly where the latest completed attempt is set.
        if (active)
            a.activeAttemptId = kAttempt;
        if (latest)
            a.latestCompletedAttemptId = kOtherAttempt;
        PanelRig rig(QList<SavedAssessment>{a});
        SavedAssessmentRow* row = rig.panel->row(a.id);
        QVERIFY(row);
        QCOMPARE(row->accessibleName(), QStringLiteral("%1 %2").arg(action, a.title));
        QCOMPARE(row->resultsRect().has_value(), results);
        // Red fill and white label go together and belong to Retake alone; the other capsules are
        // filled with the label colour, resolved for the list that paints them.
        QCOMPARE(row->actionFill() == quizAccentRed(), redFill);
        QCOMPARE(row->actionLabelColor() == QColor(Qt::white), redFill);
        if (!redFill)
            QCOMPARE(row->actionFill(), quizLook::role(SemanticColor::label, rig.panel->list()));
        QVERIFY(row->actionRect().width() >= SavedAssessmentRow::kActionMinimumWidth);
        QCOMPARE(row->actionRect().height(), double(SavedAssessmentRow::kActionHeight));
        // The details are checked by their parts and not as a whole, which leaves the build date
        // after "built " out of the comparison.
        QVERIFY(row->detailsText().startsWith(QStringLiteral("3 questions")));
        QVERIFY(row->detailsText().contains(QStringLiteral("Connected understanding")));
        QVERIFY(row->detailsText().contains(QStringLiteral("built ")));
    }

    void hoveringTheCapsule()
    {
        // Under reduced motion the ease jumps to its end, which is what is checked here.
        TovanMotionPreference::shared().setOverride(true);
        PanelRig rig(QList<SavedAssessment>{quizAssessment(idOf(1))});
        SavedAssessmentRow* row = rig.panel->rows().first();
        const QColor label = quizLook::role(SemanticColor::label, rig.panel->list());
        QCOMPARE(row->arrowOffset(), 0.0);
        row->setActionHovered(true);
        QCOMPARE(row->arrowOffset(), SavedAssessmentRow::kArrowShift);
        // The hovered fill keeps the label colour's own alpha and scales it by the hover factor,
        // so the expected value is a product and not the factor alone.
        QCOMPARE(row->actionFill().alphaF(), label.alphaF() * float(SavedAssessmentRow::kHoveredActionFill));
        // Only the capsule changed: the row's own hover is apart.
        QCOMPARE(row->surface(), savedAssessments::RowSurface::plain);
        row->setActionHovered(false);
        QCOMPARE(row->arrowOffset(), 0.0);
        QCOMPARE(row->actionFill(), label);
        // The preference is a shared object that outlives the rig, so the override is dropped to
        // keep reduced motion out of the tests that run afterwards.
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    void hoverSurvivesANewSnapshot()
    {
        PanelRig rig;
        SavedAssessmentRow* row = rig.panel->row(idOf(2));
        row->setHovered(true);
        QCOMPARE(rig.panel->row(idOf(2))->surface(), savedAssessments::RowSurface::hovered);
        QList<SavedAssessment> next = fiveAssessments();
        // This edit has to come before the removal: position 2 is idOf(2) now, but would be
        // idOf(3) once the first entry is gone.
        next[2].completedAttemptCount = 1;
        next.removeAt(0);
        rig.loadWith(snapshotOf(next));
        // The same row object must come back, not an equal one. Rows are matched by id and updated
        // in place, which is how the hover outlives the reload while the completed count changes
        // to 1.
        QCOMPARE(rig.panel->row(idOf(2)), row);
        QVERIFY(row->isHovered());
        QCOMPARE(row->assessment().completedAttemptCount, 1);
        QVERIFY(!rig.panel->row(idOf(0)));
        QCOMPARE(rig.panel->rows().size(), 4);
    }

    void pointerHover()
    {
        PanelRig rig;
        SavedAssessmentRow* row = rig.panel->row(idOf(1));
        const QRect place = rig.panel->rowGeometry(idOf(1));
        // The point 60 by 30 into the row lies on the row but outside its capsule, so the row
        // hovers and the capsule does not. The move goes to the list, which has to work out the
        // row and the part beneath the pointer.
        QTest::mouseMove(rig.panel->list(), place.topLeft() + QPoint(60, 30));
        QVERIFY(row->isHovered());
        QVERIFY(!row->isActionHovered());
        QTest::mouseMove(rig.panel->list(), place.topLeft() + row->actionRect().center().toPoint());
        QVERIFY(row->isActionHovered());
        // Into the next row: this one lets go of both.
        QTest::mouseMove(rig.panel->list(), rig.panel->rowGeometry(idOf(2)).topLeft() + QPoint(60, 30));
        QVERIFY(!row->isHovered());
        QVERIFY(!row->isActionHovered());
        QVERIFY(rig.panel->row(idOf(2))->isHovered());
    }

    void filterChangeForgetsHover()
    {
        PanelRig rig;
        // Row 1 is a practice test, so the quizzes filter takes it out of the list and the full
        // filter brings it back. It is looked up afresh afterwards instead of keeping a pointer
        // across the two changes.
        rig.panel->row(idOf(1))->setHovered(true);
        rig.panel->setFilter(SavedAssessmentFilter::quizzes);
        rig.panel->setFilter(SavedAssessmentFilter::all);
        QVERIFY(!rig.panel->row(idOf(1))->isHovered());
    }

    void openClearsTheMarkFirst_data()
    {
        QTest::addColumn<bool>("onCapsule");
        QTest::newRow("the row") << false;
        QTest::newRow("the primary button") << true;
    }
    void openClearsTheMarkFirst()
    {
        QFETCH(bool, onCapsule);
        PanelRig rig;
        // The mark is set on the model after the panel exists, so the row has to pick it up from a
        // model change and not at construction.
        rig.model->setDeepLinkedAssessmentID(idOf(2));
        SavedAssessmentRow* row = rig.panel->row(idOf(2));
        QCOMPARE(row->surface(), savedAssessments::RowSurface::deepLinked);
        QCOMPARE(row->surfaceBorderWidth(), 2.0);
        QCOMPARE(row->surfaceBorder(), TovanPalette::withAlpha(row->accent(), 0.72));
        // The attempt is held, so the mark is seen cleared before anything comes back.
        rig.repository.answer(QStringLiteral("start"), sessionOf(idOf(2), kAttempt, QuizDeliveryMode::quiz), true);
        // Both targets must act alike: the centre of the capsule, and a point 60 from the left
        // edge at half height, which stands for the body of the row.
        rig.click(row, onCapsule ? row->actionRect().center() : QPointF(60, row->height() / 2.0));
        QCOMPARE(rig.model->deepLinkedAssessmentID(), std::nullopt);
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).size(), 1);
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).first().quizSetID, idOf(2));
        // The start has been asked for but not answered, so the model waits in its starting phase.
        // The route is checked after the release below.
        QCOMPARE(rig.model->phase(), WorkspaceQuizzesPhase::startingAttempt());
        rig.repository.release(QStringLiteral("start"));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
    }

    // A saved quiz whose attempt cannot start, or a practice test that cannot resume, says why on
    // the row that was pressed (in red, where its details were) and is told once, by keyboard as by
    // pointer; the next open takes it away.
    void aFailedOpenSaysWhyOnItsRow_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("a quiz, clicked") << false << false;
        QTest::newRow("a practice test resumed, clicked") << true << false;
        QTest::newRow("a quiz, by Return") << false << true;
    }
    void aFailedOpenSaysWhyOnItsRow()
    {
        QFETCH(bool, resume);
        QFETCH(bool, byKeyboard);
        QList<SavedAssessment> list = fiveAssessments();
        // The active attempt on number 1 turns its button into Resume. Quiz 2 is left as it is, so
        // one list serves both cases.
        list[1].activeAttemptId = kAttempt;
        PanelRig rig(list);
        const int pressed = resume ? 1 : 2;
        SavedAssessmentRow* row = rig.panel->row(idOf(pressed));
        QCOMPARE(savedAssessments::actionTitle(row->assessment()), resume ? QStringLiteral("Resume") : QStringLiteral("Open"));
        // Resuming goes through a fetch of the attempt and opening a quiz through a start, so the
        // failure is planted on the call that this press will make.
        rig.repository.fail(resume ? QStringLiteral("fetch") : QStringLiteral("start"),
                            TransportError(TransportError::Kind::notConnectedToInternet));
        // Created after the rig and just before the press, so that the texts compared below are
        // those of the failed open.
        AnnouncementLog said;
        if (byKeyboard) {
            rig.focusList();
            // Under the full filter the list position equals the assessment's number, so the same
            // value serves as index here and as id above.
            rig.panel->list()->setCurrentIndex(pressed);
            QTest::keyClick(rig.panel->list(), Qt::Key_Return);
            FakeQuizRepository::settle();
        } else {
            rig.click(row, QPointF(60, row->height() / 2.0));
        }
        // The failure arrives through the event loop, hence a retrying check. The later lines read
        // the error without waiting, so they depend on this one.
        QTRY_VERIFY(rig.model->sessionError());
        const QString why = *rig.model->sessionError();
        QVERIFY2(why.contains(QStringLiteral("offline")), qPrintable(why));
        QCOMPARE(row->failure(), std::optional(why));
        // The row that was pressed carries the failure and the other four must not.
        for (SavedAssessmentRow* other : rig.panel->rows())
            QCOMPARE(other->failure().has_value(), other == row);
        QCOMPARE(said.texts(), QStringList{why});
        // Joining the wrapped lines with spaces must give back the full message, which shows that
        // nothing was cut off or elided to fit the row.
        QCOMPARE(row->failureLines().join(QLatin1Char(' ')), why);
        // The row's fill can be translucent, so it is laid over the window background first; the
        // contrast is measured against the colour the eye gets.
        const QColor surface = TovanPalette::composited(row->surfaceFill(), quizWindowBackground(colorSchemeOf(rig.panel->list())));
        QVERIFY(TovanPalette::contrastRatio(row->failureColor(), surface) >= 4.5);
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(rig.panel->list());
        // For assistive technology the reason comes first in the description, in the place where
        // an ordinary row begins with its question count.
        QVERIFY(tree->child(pressed)->text(QAccessible::Description).startsWith(why));
        if (byKeyboard)
            QVERIFY(rig.panel->list()->hasFocus() && rig.panel->list()->currentIndex() == pressed);

        // The next start is held, so the old failure is seen gone at the press itself and not
        // because a good answer came in.
        rig.repository.answer(QStringLiteral("start"), sessionOf(idOf(0), kAttempt, QuizDeliveryMode::quiz), true);
        rig.click(rig.panel->row(idOf(0)), QPointF(60, row->height() / 2.0));
        QVERIFY(!row->failure());
        rig.repository.cancelWaiting();
    }

    // Each painted row is a button of the list for assistive technology: named as its open button,
    // described by its details and status, pressed to open; "Results" where the row offers it.
    void rowsInTheAccessibleTree()
    {
        QList<SavedAssessment> list = fiveAssessments();
        // A completed attempt on number 1 alone gives that row a results button, so the action
        // list can be checked for presence on one row and absence on the other four.
        list[1].completedAttemptCount = 1;
        list[1].latestCompletedAttemptId = kOtherAttempt;
        PanelRig rig(list);
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(rig.panel->list());
        QVERIFY(tree);
        QCOMPARE(tree->role(), QAccessible::List);
        QCOMPARE(tree->childCount(), 5);
        for (int i = 0; i < 5; ++i) {
            QAccessibleInterface* row = tree->child(i);
            QVERIFY(row);
            QCOMPARE(row->role(), QAccessible::Button);
            QCOMPARE(row->text(QAccessible::Name), rig.panel->rows().at(i)->accessibleName());
            QVERIFY(row->text(QAccessible::Description).startsWith(QStringLiteral("3 questions")));
            QVERIFY(row->state().focusable);
            QCOMPARE(row->parent(), tree);
            QCOMPARE(tree->indexOfChild(row), i);
            // Sizes are compared and not positions, because the accessible rectangle is in screen
            // coordinates while the row geometry is in the list's.
            QCOMPARE(row->rect().size(), rig.panel->rowGeometry(idOf(i)).size());
            QCOMPARE(row->actionInterface()->actionNames().contains(QStringLiteral("Results")), i == 1);
        }
        const QRect second = rig.panel->rowGeometry(idOf(2));
        // Hit testing takes screen coordinates, so the row's centre is mapped first. It must
        // return the same interface object that the index lookup gives.
        QCOMPARE(tree->childAt(rig.panel->list()->mapToGlobal(second.center()).x(),
                               rig.panel->list()->mapToGlobal(second.center()).y()),
                 tree->child(2));
        rig.repository.answer(QStringLiteral("start"), sessionOf(idOf(2), kAttempt, QuizDeliveryMode::quiz), true);
        // The accessible press has to take the same way as a click: one start call, for the
        // assessment of that row.
        tree->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        FakeQuizRepository::settle();
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).size(), 1);
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).first().quizSetID, idOf(2));
        rig.repository.release(QStringLiteral("start"));
    }

    // Tab enters the list on its first row with the ring; the arrows move the row, and Return or
    // Space opens the current one.
    void keyboardOpensARow_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keyboardOpensARow()
    {
        QFETCH(int, key);
        PanelRig rig;
        SavedAssessmentList* list = rig.panel->list();
        rig.focusList();
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(list->showsFocusRing());
        // A rectangle that equals its own intersection with the row lies wholly inside it, so the
        // ring of the first row cannot spill over its neighbour or be clipped by the list's edge.
        QCOMPARE(list->focusRingRect().toAlignedRect().intersected(rig.panel->rowGeometry(idOf(0))),
                 list->focusRingRect().toAlignedRect());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), 2);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex(), 1);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex(), 4);
        QTest::keyClick(list, Qt::Key_Down); // stays on the last
        QCOMPARE(list->currentIndex(), 4);
        // Home goes to 0 and two steps down lead to 2, so the key under test opens idOf(2) and not
        // the row that Tab first landed on.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list);
        QVERIFY(tree->child(2)->state().focused);
        QVERIFY(!tree->child(0)->state().focused);
        // Moving through the list must not open anything; the start counted below can then come
        // only from the key under test.
        QVERIFY(rig.repository.callsOf(QStringLiteral("start")).isEmpty());

        rig.repository.answer(QStringLiteral("start"), sessionOf(idOf(2), kAttempt, QuizDeliveryMode::quiz), true);
        QTest::keyClick(list, Qt::Key(key));
        FakeQuizRepository::settle();
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).size(), 1);
        QCOMPARE(rig.repository.callsOf(QStringLiteral("start")).first().quizSetID, idOf(2));
        rig.repository.release(QStringLiteral("start"));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
    }

    // Right moves onto a row's "Results", which Return opens as its click does; a row without
    // results stays on its open button.
    void keyboardReachesResults()
    {
        QList<SavedAssessment> list = {quizAssessment(idOf(0)), practiceAssessment(idOf(1))};
        list[1].completedAttemptCount = 1;
        list[1].latestCompletedAttemptId = kOtherAttempt;
        PanelRig rig(list);
        SavedAssessmentList* rows = rig.panel->list();
        rig.focusList();
        QTest::keyClick(rows, Qt::Key_Right);
        // The first row is a quiz without a completed attempt, so Right has nowhere to go and the
        // open button stays current.
        QVERIFY(!rows->isResultsCurrent());
        QTest::keyClick(rows, Qt::Key_Down);
        QTest::keyClick(rows, Qt::Key_Right);
        QVERIFY(rows->isResultsCurrent());
        // The results rectangle is in the row's coordinates and the ring in the list's, so it is
        // moved by the row's origin before the two are compared.
        const QRectF results = rig.panel->rows().at(1)->resultsRect()->translated(rig.panel->rowGeometry(idOf(1)).topLeft());
        QVERIFY(rows->focusRingRect().contains(results));
        QTest::keyClick(rows, Qt::Key_Left);
        QVERIFY(!rows->isResultsCurrent());
        QTest::keyClick(rows, Qt::Key_Right);
        rig.repository.answer(QStringLiteral("fetch"), sessionOf(idOf(1), kOtherAttempt, QuizDeliveryMode::practiceTest, 3, 0, 3, true), true);
        QTest::keyClick(rows, Qt::Key_Return);
        FakeQuizRepository::settle();
        const auto fetches = rig.repository.callsOf(QStringLiteral("fetch"));
        QCOMPARE(fetches.size(), 1);
        // The fetch must carry the latest completed attempt, and no start may be recorded: showing
        // results reads an old attempt and does not begin a new one.
        QCOMPARE(fetches.first().attemptID, std::optional<QUuid>(kOtherAttempt));
        QVERIFY(rig.repository.callsOf(QStringLiteral("start")).isEmpty());
        rig.repository.cancelWaiting();
    }

    // A new snapshot keeps the current row while it is listed, and its place when it goes.
    void currentRowSurvivesANewSnapshot()
    {
        PanelRig rig;
        SavedAssessmentList* list = rig.panel->list();
        rig.focusList();
        list->setCurrentIndex(2);
        QList<SavedAssessment> next = fiveAssessments();
        next.removeAt(0);
        rig.loadWith(snapshotOf(next));
        // With the first entry gone the list is 1, 2, 3, 4, so idOf(2) has moved from position 2
        // to 1. Looking through the current index shows that the selection followed the assessment
        // and not the number.
        QCOMPARE(list->rows().at(list->currentIndex())->assessment().id, idOf(2));
        next.removeAt(1); // idOf(2)
        rig.loadWith(snapshotOf(next));
        // Now the current assessment itself is removed and 1, 3, 4 remain. The index stays at 1,
        // which makes idOf(3), the one that moved up into the gap, current.
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(list->rows().at(1)->assessment().id, idOf(3));
    }

    // The counterpart of opening: a press on the results button leaves the deep-link mark on the
    // model, whereas a press on the row or its capsule clears it. The fetch is held, so the mark
    // is checked while the answer is still out.
    void resultsKeepsTheMark()
    {
        SavedAssessment a = practiceAssessment(idOf(3));
        a.completedAttemptCount = 1;
        a.latestCompletedAttemptId = kOtherAttempt;
        PanelRig rig(QList<SavedAssessment>{a});
        rig.model->setDeepLinkedAssessmentID(a.id);
        SavedAssessmentRow* row = rig.panel->row(a.id);
        rig.repository.answer(QStringLiteral("fetch"), sessionOf(a.id, kOtherAttempt, QuizDeliveryMode::practiceTest, 3, 0, 3, true), true);
        rig.click(row, row->resultsRect()->center());
        QCOMPARE(rig.model->deepLinkedAssessmentID(), std::optional<QUuid>(a.id));
        const auto fetches = rig.repository.callsOf(QStringLiteral("fetch"));
        QCOMPARE(fetches.size(), 1);
        QCOMPARE(fetches.first().attemptID, std::optional<QUuid>(kOtherAttempt));
        QVERIFY(rig.repository.callsOf(QStringLiteral("start")).isEmpty());
        rig.repository.cancelWaiting();
    }
};

TOVAN_TEST(SavedAssessmentsPanelTest)

} // namespace savedassessmentspanel_test

#include "tst_SavedAssessmentsPanel.moc"
