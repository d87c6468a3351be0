#include "AnnouncementLog.h"
#include "ChoiceRowsByKeyboard.h"
#include "LongTextLayout.h"
#include "LongTextNoticeChecks.h"
#include "QuizModelRig.h"
#include "TestPatience.h"
#include "TestRegistry.h"

#include "assessments/model/QuizChoiceLetter.h"
#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizFeedbackPanel.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QAccessible>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizsessionview_test {

const QString kSubmit = QStringLiteral("submit");

QuizPrincipleProvenance principle(const QString& title, QuizPrincipleRole role)
{
    return {QUuid::createUuid(), title, kCanvas, std::nullopt, role};
}

// Four items: a multiple choice with a repeated choice, a short answer, an explanation, and one
// more multiple choice.
QuizAttemptSessionResponse fourItemQuiz()
{
    QuizAttemptSessionResponse s = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 4);
    s.quiz.title = QStringLiteral("Cell transport");
    s.items[0].type = QuizItemType::multipleChoice;
    s.items[0].question = QStringLiteral("What moves water across a membrane?");
    s.items[0].choices = {QStringLiteral("Osmosis"), QStringLiteral("Diffusion"), QStringLiteral("Osmosis")};
    s.items[0].principles = {principle(QStringLiteral("Membranes"), QuizPrincipleRole::target),
                             principle(QStringLiteral("Chemistry"), QuizPrincipleRole::prerequisite),
                             principle(QStringLiteral("Pressure"), QuizPrincipleRole::target)};
    s.items[0].citations = {{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Biology notes"), 4, QStringLiteral("Water…")}};
    s.items[1].type = QuizItemType::shortAnswer;
    s.items[2].type = QuizItemType::explain;
    s.items[3].type = QuizItemType::multipleChoice;
    s.items[3].choices = {QStringLiteral("Yes"), QStringLiteral("No")};
    return s;
}

QuizGapAction gapAction()
{
    return {QUuid::createUuid(), kCanvas, kCanvas, std::nullopt, QStringLiteral("What prerequisite idea am I missing?")};
}

struct SessionRig : Rig {
    std::unique_ptr<QuizSessionView> view;
    explicit SessionRig(std::optional<QuizAttemptSessionResponse> session = fourItemQuiz())
    {
        loadWith(snapshotOf());
        if (session)
            model->applySession(*session);
        view = std::make_unique<QuizSessionView>(model.get());
        view->resize(1200, 900);
        view->show();
        // The window lays itself out as it comes on screen.
        QCoreApplication::processEvents();
    }
    ~SessionRig() { view.reset(); }

    QuizItemCard* card() const { return view->itemCard(); }
    void clickChoice(int row)
    {
        QuizChoiceRow* choice = card()->choiceRows().at(row);
        QVERIFY2(choice->isVisible() && !choice->size().isEmpty(), "the choice row is laid out");
        QTest::mouseClick(choice, Qt::LeftButton);
    }
    void click(QAbstractButton* button)
    {
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        FakeQuizRepository::settle();
    }
    // Checks the shown item, its grade held until released.
    void checkHeld(const QuizResponseResult& grade)
    {
        repository.answer(kSubmit, grade, true);
        click(view->checkButton());
    }
};

class QuizSessionViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void header()
    {
        SessionRig rig;
        QCOMPARE(rig.view->titleText(), QStringLiteral("Cell transport"));
        QCOMPARE(rig.view->positionText(), QStringLiteral("1 of 4"));
        QCOMPARE(rig.view->progressBar()->progress(), 0.25);
        QCOMPARE(rig.view->progressBar()->size(), QSize(130, 4));
        QCOMPARE(rig.card()->typeLabel(), QStringLiteral("Multiple choice"));
        QCOMPARE(rig.card()->principleChips(), (QStringList{QStringLiteral("Membranes"), QStringLiteral("Pressure")}));
        QVERIFY(rig.card()->question()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(rig.card()->question()->textFormat(), Qt::PlainText);
        // At most 760 wide, with its shadow room on both sides; narrower on a narrow window.
        QCOMPARE(rig.card()->width(), QuizSessionView::kMaximumWidth + 2 * quizItemCardShadowRoom);
        rig.view->resize(600, 900);
        QTRY_VERIFY(rig.card()->width() - 2 * quizItemCardShadowRoom <= rig.view->scrollArea()->viewport()->width() - 48);
    }

    void unavailable_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("description");
        QTest::newRow("no session") << false << QString() << "Quiz" << "1 of 0" << "The saved quiz is unavailable.";
        QTest::newRow("no items") << true << QString() << "Cell transport" << "1 of 0" << "The saved quiz is unavailable.";
    }
    void unavailable()
    {
        QFETCH(bool, session);
        QFETCH(QString, title);
        QFETCH(QString, position);
        QFETCH(QString, description);
        std::optional<QuizAttemptSessionResponse> s;
        if (session) {
            s = fourItemQuiz();
            s->items.clear();
        }
        test::AnnouncementLog said;
        SessionRig rig(s);
        ContentUnavailableView* unavailable = rig.view->unavailableView();
        QVERIFY(unavailable);
        QCOMPARE(unavailable->title(), QStringLiteral("Couldn’t open this quiz"));
        QCOMPARE(unavailable->description(), description);
        // The failure shows where focus is not: it is told as it appears, once.
        QTRY_COMPARE(said.texts().count(unavailable->toldText()), 1);
        FakeQuizRepository::settle();
        QCOMPARE(said.texts().count(unavailable->toldText()), 1);
        QCOMPARE(rig.view->titleText(), title);
        QCOMPARE(rig.view->positionText(), position);
        QCOMPARE(rig.view->progressBar()->progress(), 0.0);
        // The header still leads back.
        rig.click(rig.view->endSessionButton());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
    }

    void answeringAChoice()
    {
        SessionRig rig;
        QCOMPARE(rig.card()->choiceRows().size(), 3);
        QCOMPARE(rig.card()->choiceRows().at(1)->letter(), QStringLiteral("B"));
        QVERIFY(!rig.view->checkButton()->isEnabled());
        QVERIFY(rig.view->skipButton()->isEnabled());
        QVERIFY(!rig.view->previousButton()->isEnabled());
        QVERIFY(!rig.view->nextButton()->isVisible());
        rig.clickChoice(2);
        QCOMPARE(rig.model->currentDraft().selectedChoice, QStringLiteral("Osmosis"));
        // Selected by exact text: both rows that read it.
        QVERIFY(rig.card()->choiceRows().at(0)->isSelected());
        QVERIFY(!rig.card()->choiceRows().at(1)->isSelected());
        QVERIFY(rig.card()->choiceRows().at(2)->isSelected());
        QVERIFY(rig.view->checkButton()->isEnabled());
    }

    void aQuestionTooLongForTheScreenShowsItsFirstPartAndSaysSo()
    {
        // A generated item of a megabyte and ten thousand choices: the card shows a bounded first
        // part with a line for each cut, and a choice is answered whole.
        QuizAttemptSessionResponse s = fourItemQuiz();
        s.items[0].question = QStringLiteral("Why ").repeated(256 * 1024);
        const QString longChoice = QStringLiteral("Because ").repeated(1000);
        QStringList choices{longChoice};
        for (int i = 1; i < 10000; ++i)
            choices.append(QStringLiteral("Choice %1").arg(i));
        s.items[0].choices = choices;
        SessionRig rig(s);
        QuizItemCard* card = rig.card();
        QCOMPARE(card->question()->text().size(), quizSession::shownQuestionLength + 1);
        QVERIFY(card->question()->text().endsWith(QChar(0x2026)));
        QTRY_VERIFY(!card->isMakingChoices());
        QCOMPARE(card->choiceRows().size(), quizSession::shownChoiceCount);
        QCOMPARE(card->cutNotices(), (QStringList{quizSession::questionCutNotice(s.items[0].question.size()),
                                                  quizSession::choicesCutNotice(10000),
                                                  quizSession::choiceTextCutNotice()}));
        QuizChoiceRow* first = card->choiceRows().at(0);
        QVERIFY(first->isCut());
        QCOMPARE(first->shownChoice().size(), quizSession::shownChoiceLength + 1);
        QCOMPARE(first->choice(), longChoice);
        QVERIFY(first->heightForWidth(600) < 2000);
        rig.clickChoice(0);
        QCOMPARE(rig.model->currentDraft().selectedChoice, longChoice);
        QVERIFY(first->isSelected());
        // A short choice shows whole.
        QCOMPARE(card->choiceRows().at(1)->shownChoice(), QStringLiteral("Choice 1"));
    }

    void aLongListOfChoicesFillsInAndAnswersLikeAShortOne()
    {
        // Past the first screen the rows are made a batch a turn of the loop; once all are in they
        // answer as a short list does.
        QuizAttemptSessionResponse s = fourItemQuiz();
        QStringList choices;
        for (int i = 0; i < 10000; ++i)
            choices.append(QStringLiteral("Choice %1").arg(i));
        s.items[0].choices = choices;
        SessionRig rig(s);
        QuizItemCard* card = rig.card();
        QVERIFY(card->choiceRows().size() < 151);
        // A part the window makes while the rows come in, which Tab must not reach amid them.
        auto* later = new QPushButton(QStringLiteral("Later"), rig.view.get());
        later->show();
        // A choice taken before its row is made shows on the row when it comes.
        rig.model->updateQuizChoice(choices.at(150));
        QTRY_VERIFY(!card->isMakingChoices());
        const QList<QuizChoiceRow*> rows = card->choiceRows();
        QCOMPARE(rows.size(), quizSession::shownChoiceCount);
        QCOMPARE(rows.at(150)->letter(), quizChoiceLetter(150));
        QVERIFY(rows.at(150)->isSelected());
        QCOMPARE(card->cutNotices(), QStringList{quizSession::choicesCutNotice(10000)});

        // Tab walks the rows in order across the batches, and back; Space answers the focused one.
        tabWalksTheRows(rig.view->window(), rows);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(rows.at(198), Qt::Key_Space);
        QCOMPARE(rig.model->currentDraft().selectedChoice, choices.at(198));
        QVERIFY(rows.at(198)->isSelected());
        QVERIFY(!rows.at(150)->isSelected());

        // Graded, the card is made again: the rows made late are locked too and keep the answer.
        rig.checkHeld(gradeOf(QuizResult::incorrect, QStringLiteral("Not that one.")));
        rig.repository.release(kSubmit);
        QVERIFY(rig.card()->feedbackPanel());
        QTRY_VERIFY(!rig.card()->isMakingChoices());
        QCOMPARE(rig.card()->choiceRows().size(), quizSession::shownChoiceCount);
        for (QuizChoiceRow* row : rig.card()->choiceRows()) {
            QVERIFY(!row->isEnabled());
            QCOMPARE(row->isSelected(), row->choice() == choices.at(198));
        }
    }

    void writtenAnswers_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("complete");
        QTest::newRow("short answer") << 1 << "water" << "Short answer" << 156 << true;
        QTest::newRow("blank short answer") << 1 << " \n \n\t" << "Short answer" << 156 << false;
        QTest::newRow("explanation") << 2 << "Because osmosis" << "Explain in your own words" << 170 << true;
    }
    void writtenAnswers()
    {
        QFETCH(int, item);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(int, height);
        QFETCH(bool, complete);
        SessionRig rig;
        rig.model->goToQuizItem(item);
        QCOMPARE(rig.card()->typeLabel(), label);
        QVERIFY(rig.card()->editor());
        // A screen reader names the field.
        QCOMPARE(QAccessible::queryAccessibleInterface(rig.card()->editor())->text(QAccessible::Name), QStringLiteral("Your answer"));
        QCOMPARE(rig.card()->editorFrame()->height(), height);
        rig.card()->editor()->insertPlainText(typed);
        // Each edit hands over the whole text.
        QCOMPARE(rig.model->currentDraft().responseText, rig.card()->editor()->toPlainText());
        QCOMPARE(rig.model->currentDraft().responseText, typed);
        QCOMPARE(rig.view->checkButton()->isEnabled(), complete);
    }

    // An unchecked answer too long to lay out at once (kept from an earlier start) comes back into
    // its card without all of it laid out: its beginning, read-only, and the notice; the answer
    // stays whole. A short one is an ordinary answer again.
    void aLongAnswerComesBackWithoutLayingItAllOut()
    {
        using namespace tovan;
        const QString kept = test::repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000);
        SessionRig rig;
        rig.model->goToQuizItem(1);
        rig.model->updateQuizResponse(kept);
        rig.model->goToQuizItem(2);
        rig.model->goToQuizItem(1); // the card is made anew with the kept answer
        QCoreApplication::processEvents();
        QPlainTextEdit* editor = rig.card()->editor();
        QVERIFY(editor);
        QVERIFY2(test::laidOutCharacters(editor->document()) <= LongTextNotice::longestParagraphShown,
                 qPrintable(QStringLiteral("%1 characters laid out").arg(test::laidOutCharacters(editor->document()))));
        QVERIFY(rig.model->currentDraft().responseText == kept);
        QVERIFY(editor->isReadOnly());
        QVERIFY(rig.card()->longTextNotice()->isVisible());
        rig.model->updateQuizResponse(QStringLiteral("water"));
        QCoreApplication::processEvents();
        QCOMPARE(editor->toPlainText(), QStringLiteral("water"));
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!rig.card()->longTextNotice()->isVisible());
        editor->insertPlainText(QStringLiteral("!"));
        QCOMPARE(rig.model->currentDraft().responseText, QStringLiteral("water!"));
    }

    // A paste or a drop that makes the answer too long to lay out at once goes to the model whole
    // and comes back as a kept one does: its beginning, read-only, beside the notice, which then
    // describes the field.
    void aLongPasteIsHeldBackAsAKeptAnswerIs_data() { tovan::test::addLongInsertionRows(); }
    void aLongPasteIsHeldBackAsAKeptAnswerIs()
    {
        using namespace tovan;
        QFETCH(QString, inserted);
        QFETCH(test::Insertion, how);
        SessionRig rig;
        rig.model->goToQuizItem(1);
        QCoreApplication::processEvents();
        QPlainTextEdit* editor = rig.card()->editor();
        QVERIFY(editor);
        test::insertAsALearnerDoes(editor, inserted, how);
        QCoreApplication::processEvents();
        QVERIFY(rig.model->currentDraft().responseText == inserted);
        const QString fault = test::heldBackFault(editor, rig.card()->longTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(editor->accessibleDescription(), rig.card()->longTextNotice()->message());
    }

    // The notice reads at 4.5:1 in the card as drawn, light and dark.
    void theLongTextNoticeReadsOnTheCard_data() { tovan::test::addSchemeRows(); }
    void theLongTextNoticeReadsOnTheCard()
    {
        using namespace tovan;
        QFETCH(ColorScheme, scheme);
        const tovan::test::DrawnIn drawn(scheme);
        SessionRig rig;
        rig.model->goToQuizItem(1);
        rig.model->updateQuizResponse(QString(20'000, u'x'));
        QCoreApplication::processEvents();
        QVERIFY(rig.card()->longTextNotice()->isVisible());
        const QString unreadable = test::noticeInkFault(rig.card()->longTextNotice());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }

    void checkingThenGraded()
    {
        SessionRig rig;
        rig.clickChoice(1);
        QuizResponseResult grade = gradeOf(QuizResult::incorrect, QStringLiteral("Diffusion moves solutes."));
        grade.missingConcepts = {QStringLiteral("semi-permeable membrane"), QStringLiteral("water potential")};
        grade.correctAnswer = QStringLiteral("Osmosis");
        grade.gap = gapAction();
        rig.checkHeld(grade);
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::submittingAnswer));
        QCOMPARE(rig.view->checkButton()->text(), QStringLiteral("Checking…"));
        QVERIFY(rig.view->checkButton()->isBusy());
        QVERIFY(!rig.view->checkButton()->isEnabled());
        // The inputs stay usable while the check runs; the edit stays in the draft only.
        QVERIFY(rig.card()->choiceRows().at(0)->isEnabled());
        rig.clickChoice(0);
        QCOMPARE(rig.model->currentDraft().selectedChoice, QStringLiteral("Osmosis"));
        // A second grading of this item cannot start while this one runs.
        QVERIFY(!rig.view->skipButton()->isEnabled());

        QSignalSpy said(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        rig.repository.release(kSubmit);
        QCOMPARE(rig.repository.callsOf(kSubmit).size(), 1);
        QCOMPARE(rig.repository.callsOf(kSubmit).first().response->selectedChoice, QStringLiteral("Diffusion"));
        // A screen reader hears the verdict as it arrives.
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().at(1).toString(), QStringLiteral("Needs another pass. Diffusion moves solutes."));
        QuizFeedbackPanel* panel = rig.card()->feedbackPanel();
        QVERIFY(panel);
        QCOMPARE(panel->verdictTitle(), QStringLiteral("Needs another pass"));
        QCOMPARE(panel->feedbackText(), QStringLiteral("Diffusion moves solutes."));
        QCOMPARE(panel->missingConcepts().size(), 2);
        QCOMPARE(panel->missingConcepts().at(1)->text(), QStringLiteral("water potential"));
        QVERIFY(!panel->isTrailOpen());
        QTest::mouseClick(panel->disclosureButton(), Qt::LeftButton);
        QVERIFY(panel->isTrailOpen());
        QCOMPARE(panel->correctAnswer()->text(), QStringLiteral("Osmosis"));
        QVERIFY(panel->citationRow());
        QCOMPARE(panel->citationRow()->chips().size(), 1);
        QVERIFY(panel->exploreButton());

        // Locked: no choice row takes a click, and the model keeps the answer as graded.
        for (QuizChoiceRow* row : rig.card()->choiceRows())
            QVERIFY(!row->isEnabled());
        rig.model->updateQuizChoice(QStringLiteral("Diffusion"));
        QCOMPARE(rig.model->currentDraft().selectedChoice, QStringLiteral("Osmosis"));
        QVERIFY(!rig.view->checkButton()->isVisible());
        QVERIFY(!rig.view->skipButton()->isVisible());
        QVERIFY(rig.view->nextButton()->isVisible());
        // The bar moves by position only.
        QCOMPARE(rig.view->progressBar()->progress(), 0.25);
        rig.click(rig.view->nextButton());
        QCOMPARE(rig.view->positionText(), QStringLiteral("2 of 4"));
        rig.click(rig.view->previousButton());
        QVERIFY(rig.card()->feedbackPanel());
        QVERIFY(!rig.card()->feedbackPanel()->isTrailOpen());
    }

    void exploreThisGap()
    {
        SessionRig rig;
        QuizResponseResult grade = gradeOf(QuizResult::skipped, QStringLiteral("Skipped."));
        grade.gap = gapAction();
        rig.repository.answer(kSubmit, grade);
        rig.click(rig.view->skipButton());
        QVERIFY(rig.card()->feedbackPanel()->exploreButton());
        rig.click(rig.card()->feedbackPanel()->exploreButton());
        QCOMPARE(rig.explored.size(), 1);
        QCOMPARE(rig.explored.first(), *grade.gap);
    }

    void supportedHasNoGapOffer()
    {
        SessionRig rig;
        rig.clickChoice(0);
        QuizResponseResult grade = gradeOf(QuizResult::correct, QStringLiteral("Yes."));
        grade.gap = gapAction();
        rig.repository.answer(kSubmit, grade);
        rig.click(rig.view->checkButton());
        QCOMPARE(rig.card()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        QVERIFY(!rig.card()->feedbackPanel()->exploreButton());
    }

    void failedCheckShowsOnUngradedItems()
    {
        SessionRig rig;
        // Item 2 graded first, then item 1's check fails.
        rig.model->goToQuizItem(1);
        rig.repository.answer(kSubmit, gradeOf(QuizResult::skipped, QStringLiteral("Skipped.")));
        rig.click(rig.view->skipButton());
        rig.model->goToQuizItem(0);
        rig.clickChoice(1);
        rig.repository.fail(kSubmit, RailwayClientError::server(QStringLiteral("grader"), QStringLiteral("Down"), true));
        test::AnnouncementLog said;
        rig.click(rig.view->checkButton());
        QVERIFY(rig.model->sessionError());
        QCOMPARE(rig.card()->errorText(), *rig.model->sessionError());
        // The line says itself: focus stays where the learner was.
        QVERIFY2(said.texts().contains(*rig.model->sessionError()), qPrintable(said.texts().join(u'|')));
        QVERIFY(!rig.card()->feedbackPanel());
        QVERIFY(rig.view->checkButton()->isEnabled());
        QCOMPARE(rig.view->checkButton()->text(), QStringLiteral("Check answer"));
        QVERIFY(rig.card()->choiceRows().at(0)->isEnabled());
        // Not on the graded item, but on another ungraded one.
        rig.model->goToQuizItem(1);
        QVERIFY(!rig.card()->errorLabel());
        rig.model->goToQuizItem(2);
        QCOMPARE(rig.card()->errorText(), *rig.model->sessionError());
        // The next check clears it.
        rig.card()->editor()->setPlainText(QStringLiteral("an answer"));
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Good.")), true);
        rig.click(rig.view->checkButton());
        QVERIFY(!rig.card()->errorLabel());
        rig.repository.cancelWaiting();
    }

    // The keyboard stays on the button that sent the answer while its check runs and after it
    // failed: nothing else on the screen ("End session") takes the next key, and the same key sends
    // the same answer again.
    // Pressed by the keyboard or by the pointer from the answer just typed, a failed check or skip
    // leaves the keyboard on its button: Return or Space sends the same answer again.
    void aFailedCheckKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("byPointer");
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Check answer") << false << false << int(Qt::Key_Space);
        QTest::newRow("Skip") << true << false << int(Qt::Key_Space);
        QTest::newRow("Check answer clicked, Return") << false << true << int(Qt::Key_Return);
        QTest::newRow("Check answer clicked, Space") << false << true << int(Qt::Key_Space);
        QTest::newRow("Skip clicked, Return") << true << true << int(Qt::Key_Return);
    }
    void aFailedCheckKeepsTheKeyboardOnItsButton()
    {
        QFETCH(bool, skip);
        QFETCH(bool, byPointer);
        QFETCH(int, retryKey);
        // As in the application: Return presses the focused button.
        KeyboardFocusRing::install();
        SessionRig rig;
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        rig.model->goToQuizItem(1);
        QAbstractButton* pressed = skip ? static_cast<QAbstractButton*>(rig.view->skipButton()) : rig.view->checkButton();
        rig.repository.fail(kSubmit, RailwayClientError::server(QStringLiteral("internal"), QStringLiteral("Boom"), true), true);
        if (byPointer) {
            rig.card()->editor()->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(rig.card()->editor(), QStringLiteral("water"));
            QTest::mouseClick(pressed, Qt::LeftButton);
        } else {
            rig.card()->editor()->setPlainText(QStringLiteral("water"));
            pressed->setFocus(Qt::TabFocusReason);
            QTest::keyClick(pressed, Qt::Key_Space);
        }
        FakeQuizRepository::settle();
        QVERIFY(rig.model->isChecking(rig.model->currentItem()->id));
        QCOMPARE(QApplication::focusWidget(), pressed);
        rig.repository.release(kSubmit);
        QVERIFY(rig.card()->errorLabel());
        QCOMPARE(QApplication::focusWidget(), pressed);
        QVERIFY(!rig.view->endSessionButton()->hasFocus());
        QCOMPARE(rig.card()->editor()->toPlainText(), QStringLiteral("water"));

        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        const QList<FakeQuizRepository::Call> sent = rig.repository.callsOf(kSubmit);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(*sent.at(1).response, *sent.at(0).response);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
    }

    void previousDuringACheck()
    {
        SessionRig rig;
        rig.model->goToQuizItem(1);
        rig.card()->editor()->setPlainText(QStringLiteral("water"));
        rig.checkHeld(gradeOf(QuizResult::correct, QStringLiteral("Yes.")));
        QVERIFY(rig.view->previousButton()->isEnabled());
        rig.click(rig.view->previousButton());
        QCOMPARE(rig.model->currentIndex(), 0);
        // Another item: its own Skip is free, the spinner belongs to the phase.
        QVERIFY(rig.view->skipButton()->isEnabled());
        QCOMPARE(rig.view->checkButton()->text(), QStringLiteral("Checking…"));
        QSignalSpy said(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        rig.repository.release(kSubmit);
        QVERIFY(!rig.card()->feedbackPanel());
        rig.model->goToQuizItem(1);
        QCOMPARE(rig.card()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        // A verdict found on going back is shown, not read out as news.
        QCOMPARE(said.size(), 0);
        QVERIFY(!rig.card()->editor()->isEnabled());
    }

    void finishReturnsToTheList()
    {
        QuizAttemptSessionResponse s = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 5);
        for (QuizSessionItem& item : s.items) {
            item.type = QuizItemType::multipleChoice;
            item.choices = {QStringLiteral("A"), QStringLiteral("B")};
        }
        SessionRig rig(s);
        const QList<QuizResult> results{QuizResult::correct, QuizResult::incorrect, QuizResult::correct,
                                        QuizResult::skipped, QuizResult::correct};
        for (int i = 0; i < 5; ++i) {
            rig.clickChoice(0);
            rig.repository.answer(kSubmit, gradeOf(results.at(i), QStringLiteral("Graded.")));
            rig.click(rig.view->checkButton());
            if (i < 4)
                rig.click(rig.view->nextButton());
        }
        QVERIFY(!rig.view->nextButton()->isVisible());
        QCOMPARE(rig.view->finishButton()->text(), QStringLiteral("Finish \u00B7 3/5 supported"));
        // The finish is told to the backend, so the attempt counts as completed, then the list shows.
        QuizAttemptSessionResponse finished = s;
        finished.attempt.status = QuizAttemptStatus::completed;
        rig.repository.answer(QStringLiteral("finish"), QuizFinishResponse(finished));
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.click(rig.view->finishButton());
        QCOMPARE(rig.repository.callsOf(QStringLiteral("finish")).size(), 1);
        QCOMPARE(rig.repository.callsOf(QStringLiteral("finish")).at(0).attemptID, std::optional(kAttempt));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
        QVERIFY(!rig.model->session());
    }

    // A finish the backend refuses stays on the last item, says why there and can be pressed again.
    void aRefusedFinishSaysWhyOnTheLastItem()
    {
        QuizAttemptSessionResponse s = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 1);
        s.items[0].type = QuizItemType::multipleChoice;
        s.items[0].choices = {QStringLiteral("A"), QStringLiteral("B")};
        SessionRig rig(s);
        rig.clickChoice(0);
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Graded.")));
        rig.click(rig.view->checkButton());
        rig.repository.fail(QStringLiteral("finish"), TransportError(TransportError::Kind::networkConnectionLost));
        rig.click(rig.view->finishButton());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
        QVERIFY(rig.model->sessionError());
        QVERIFY(rig.view->itemCard()->errorText().contains(*rig.model->sessionError()));
        QVERIFY(rig.view->finishButton()->isVisible() && rig.view->finishButton()->isEnabled());
    }

    // Pressed by the pointer, a finish that fails leaves the keyboard on its button, through the
    // wait and after: Return or Space finishes again, nothing else on the screen takes the key.
    void aFailedFinishKeepsTheKeyboardOnItsButton_data()
    {
        QTest::addColumn<int>("retryKey");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFailedFinishKeepsTheKeyboardOnItsButton()
    {
        QFETCH(int, retryKey);
        KeyboardFocusRing::install();
        QuizAttemptSessionResponse s = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 1);
        s.items[0].type = QuizItemType::multipleChoice;
        s.items[0].choices = {QStringLiteral("A"), QStringLiteral("B")};
        SessionRig rig(s);
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        rig.clickChoice(0);
        rig.repository.answer(kSubmit, gradeOf(QuizResult::correct, QStringLiteral("Graded.")));
        rig.click(rig.view->checkButton());
        QAbstractButton* finish = rig.view->finishButton();
        rig.repository.fail(QStringLiteral("finish"), TransportError(TransportError::Kind::networkConnectionLost), true);
        rig.click(finish);
        QVERIFY(!finish->isEnabled());
        QCOMPARE(QApplication::focusWidget(), finish);
        rig.repository.release(QStringLiteral("finish"));
        QVERIFY(rig.view->itemCard()->errorText().contains(*rig.model->sessionError()));
        QVERIFY(finish->isEnabled());
        QCOMPARE(QApplication::focusWidget(), finish);
        QVERIFY(!rig.view->endSessionButton()->hasFocus());

        QuizAttemptSessionResponse finished = s;
        finished.attempt.status = QuizAttemptStatus::completed;
        rig.repository.answer(QStringLiteral("finish"), QuizFinishResponse(finished));
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(retryKey));
        FakeQuizRepository::settle();
        QCOMPARE(rig.repository.callsOf(QStringLiteral("finish")).size(), 2);
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
    }

    // Skip pressed by the keyboard on the last item of a long question, in a short window: the
    // feedback pushes Finish below the window's bottom, and the view scrolls it into sight, ringed.
    void skippingTheLastItemBringsFinishIntoView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("980 x 680") << QSize(980, 680);
        QTest::newRow("800 x 600") << QSize(800, 600);
    }
    void skippingTheLastItemBringsFinishIntoView()
    {
        QFETCH(QSize, size);
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        QuizAttemptSessionResponse s = sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz, 1);
        s.items[0].type = QuizItemType::multipleChoice;
        s.items[0].question = QStringLiteral("Which of these moves water across a membrane when the pressure on each side differs? ")
                                  .repeated(6);
        s.items[0].choices = {QStringLiteral("Osmosis"), QStringLiteral("Diffusion"), QStringLiteral("Active transport"),
                              QStringLiteral("Endocytosis")};
        SessionRig rig(s);
        rig.view->resize(size);
        QApplication::setActiveWindow(rig.view.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.view.get()));
        QCoreApplication::processEvents();
        QuizResponseResult grade = gradeOf(QuizResult::skipped, QStringLiteral("Skipped. ").repeated(60));
        rig.repository.answer(kSubmit, grade);
        KeyboardFocusRing::giveKeyboardFocus(rig.view->skipButton());
        QTest::keyClick(rig.view->skipButton(), Qt::Key_Space);
        FakeQuizRepository::settle();
        QAbstractButton* finish = rig.view->finishButton();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == finish; }, test::tryPatienceMs));
        QCoreApplication::processEvents();
        QVERIFY(finish->isVisible());
        QVERIFY(!finish->accessibleName().isEmpty() || !finish->text().isEmpty());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(finish);
        QVERIFY(face && !face->text(QAccessible::Name).isEmpty());
        const QRect inWindow(finish->mapTo(rig.view.get(), QPoint(0, 0)), finish->size());
        QScrollArea* area = rig.view->findChild<QScrollArea*>();
        const QRect shown(area->viewport()->mapTo(rig.view.get(), QPoint(0, 0)), area->viewport()->size());
        QVERIFY2(shown.contains(inWindow) && rig.view->rect().contains(inWindow),
                 qPrintable(QStringLiteral("Finish at y %1-%2, the view shows y %3-%4")
                                .arg(inWindow.top())
                                .arg(inWindow.bottom())
                                .arg(shown.top())
                                .arg(shown.bottom())));
        QCOMPARE(ring.ringedWidget(), finish);
    }

    void endSessionAtOnce()
    {
        SessionRig rig;
        rig.clickChoice(0);
        rig.repository.answer(QStringLiteral("snapshot"), snapshotOf());
        rig.click(rig.view->endSessionButton());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
        QVERIFY(rig.view->unavailableView());
        QCOMPARE(rig.view->titleText(), QStringLiteral("Quiz"));
    }
};

TOVAN_TEST(QuizSessionViewTest)

} // namespace quizsessionview_test

#include "tst_QuizSessionView.moc"
