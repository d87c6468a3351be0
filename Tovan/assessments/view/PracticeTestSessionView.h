#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/ContinuousClock.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace tovan {

class ContentUnavailableView;
class LongTextNotice;
class PracticeTestFinishConfirmation;
class QuizChoiceFill;
class QuizButton;
class QuizLabel;
class QuizPlainSymbolButton;
class QuizScreenHeader;
class QuizSymbolMark;
class TovanActivitySpinner;
class WorkspaceQuizzesModel;

// One answer choice: its letter in a circle, the text, and a green check while it is the draft's
// choice. The whole rounded row takes the click.
class PracticeTestChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    PracticeTestChoiceRow(qint64 position, const QString& choice, QWidget* parent = nullptr);
    const QString& choice() const { return m_choice; }
    QString letter() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QuizSymbolMark* checkmark() const { return m_check; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_choice;
    QString m_letterText;
    bool m_selected = false;
    QWidget* m_letter = nullptr;
    QLabel* m_text = nullptr;
    QuizSymbolMark* m_check = nullptr;
};

// The screen on which the learner takes a practice test: one question at a time, drafts saved as
// they go, a countdown on the server's clock, free movement between questions, and a confirmation
// before a test with unanswered questions is graded. Every control calls one model operation; the
// screen's own state is the time it last read and the one-second tick that finishes a test whose
// time is up.
//
// The tick retries a failed automatic finish after a pause that starts at 5 s and doubles up to
// 60 s (back to 5 s after a finish the learner starts); after grading failed or took too long it
// stops retrying, and "Finish test" stays the way to try again.
class PracticeTestSessionView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTickInterval{1};
    static constexpr std::chrono::seconds kFirstRetryDelay{5};
    static constexpr std::chrono::seconds kLongestRetryDelay{60};
    static constexpr int kExplainEditorHeight = 190;
    static constexpr int kShortAnswerEditorHeight = 156;
    static constexpr int kColumnWidth = 780;

    // The tick sleeps on `clock`; without one, on the model's.
    PracticeTestSessionView(WorkspaceQuizzesModel* model, ContinuousClock* clock, QWidget* parent = nullptr);
    ~PracticeTestSessionView() override;

    // ---- Derived texts and values ------------------------------------------------------------------
    // "12:05", "0:59", "90:00"; "Untimed" without a deadline.
    static QString timerText(std::optional<qint64> remainingSeconds);
    static QString itemTypeLabel(QuizItemType type);
    static QString unansweredMessage(qint64 count);
    static double progressFraction(const WorkspaceQuizzesModel& model);
    enum class BadgeLook { saved, saving, unsaved, notSaved };

    QDateTime now() const { return m_now; }
    bool isTimeUp() const;
    bool isGrading() const;

    // ---- Actions -----------------------------------------------------------------------------------
    void requestFinish();
    void dismissFinishConfirmation();
    // One pass of the tick: reads the time and starts the automatic finish when it is due.
    void tick();
    // The pause before the next automatic finish may start, and whether retrying has stopped.
    std::chrono::nanoseconds retryDelay() const { return m_retryDelay; }
    std::optional<ContinuousClock::Duration> retryNotBefore() const { return m_retryNotBefore; }
    bool automaticFinishHalted() const { return m_autoHalted; }
    bool isTicking() const;

    // ---- Parts, for tests and pictures --------------------------------------------------------------
    QuizScreenHeader* header() const { return m_header; }
    QAbstractButton* saveAndExitButton() const;
    QuizLabel* badgeLabel() const { return m_badgeText; }
    QuizSymbolMark* badgeSymbol() const { return m_badgeSymbol; }
    TovanActivitySpinner* badgeSpinner() const { return m_badgeSpinner; }
    QuizLabel* countdownLabel() const { return m_countdown; }
    QWidget* progressBar() const { return m_progress; }
    ContentUnavailableView* emptyState() const { return m_empty; }
    QScrollArea* questionPage() const { return m_page; }
    QuizLabel* typeLabel() const { return m_typeLabel; }
    QLabel* questionLabel() const { return m_question; }
    QuizLabel* cutNoticeLabel() const { return m_cutNotice; }
    QWidget* gradingPanel() const { return m_gradingPanel; }
    QWidget* timeUpPanel() const { return m_timeUpPanel; }
    QPlainTextEdit* answerEditor() const { return m_editor; }
    QWidget* answerEditorFrame() const { return m_editorFrame; }
    // Beneath the editor: tells of an answer too long to show whole.
    LongTextNotice* answerLongTextNotice() const { return m_longText; }
    QList<PracticeTestChoiceRow*> choiceRows() const;
    // A long list of choices is made a batch a turn of the loop after the first screen; true until
    // every shown row is in.
    bool isMakingChoices() const;
    QuizLabel* errorLabel() const { return m_error; }
    QWidget* navigationRow() const { return m_navigation; }
    QuizButton* previousButton() const { return m_previous; }
    QuizButton* nextButton() const { return m_next; }
    QuizButton* finishButton() const { return m_finish; }
    QuizLabel* answeredLabel() const { return m_answered; }
    PracticeTestFinishConfirmation* confirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildCard();
    QWidget* buildNavigation();
    void scheduleTick();
    void runTick();
    void resetRetry();
    void finishingChanged();
    void sessionChanged();

    // Each redraws only what its model fields touch.
    void refreshAll();
    void refreshHeader();
    void refreshBadge();
    void refreshCountdown();
    void refreshProgress();
    void refreshContent();
    void refreshItem();
    void refreshAnswerArea();
    void refreshChoices();
    void refreshEditor();
    void refreshError();
    void tellError();
    void refreshNavigation();
    void refreshConfirmation();
    void refreshButtonStyles();

    QPointer<WorkspaceQuizzesModel> m_model;
    ContinuousClock* m_clock;
    QDateTime m_now;
    ClockTimer m_tick;
    bool m_tickRunning = false;
    std::chrono::nanoseconds m_retryDelay = kFirstRetryDelay;
    std::optional<ContinuousClock::Duration> m_retryNotBefore;
    bool m_autoHalted = false;
    std::optional<QUuid> m_attemptID;
    std::optional<QUuid> m_shownItemID;
    bool m_timeUpShown = false;
    int m_errorsTold = 0; // how often the error line was told
    bool m_syncingEditor = false;

    QuizScreenHeader* m_header = nullptr;
    QuizPlainSymbolButton* m_saveAndExit = nullptr;
    QuizSymbolMark* m_badgeSymbol = nullptr;
    TovanActivitySpinner* m_badgeSpinner = nullptr;
    QuizLabel* m_badgeText = nullptr;
    QuizSymbolMark* m_clockSymbol = nullptr;
    QuizLabel* m_countdown = nullptr;
    QWidget* m_progress = nullptr;
    ContentUnavailableView* m_empty = nullptr;
    QScrollArea* m_page = nullptr;
    QWidget* m_card = nullptr;
    QuizLabel* m_typeLabel = nullptr;
    QLabel* m_question = nullptr;
    QWidget* m_gradingPanel = nullptr;
    QWidget* m_timeUpPanel = nullptr;
    QWidget* m_editorFrame = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    LongTextNotice* m_longText = nullptr;
    QWidget* m_choices = nullptr;
    QuizLabel* m_cutNotice = nullptr;
    QuizChoiceFill* m_choiceFill = nullptr;
    QuizLabel* m_error = nullptr;
    QWidget* m_errorRow = nullptr;
    QWidget* m_navigation = nullptr;
    QuizButton* m_previous = nullptr;
    QuizButton* m_next = nullptr;
    QuizButton* m_finish = nullptr;
    QuizLabel* m_answered = nullptr;
    PracticeTestFinishConfirmation* m_confirmation = nullptr;
};

} // namespace tovan
