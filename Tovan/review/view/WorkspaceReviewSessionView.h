#pragma once

#include "contracts/review/ReviewRating.h"
#include "contracts/workspaces/Workspace.h"
#include "foundation/ContinuousClock.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QGraphicsOpacityEffect;

namespace tovan {

class ReviewFlashCardView;
class ReviewSessionButton;
class WorkspaceReviewSessionModel;

// The full-size study screen of one session: a header with the exit button, the workspace, the
// scope and the progress; the current card with its rating row, error line and control bar; or
// the completion screen once the last card is rated. Keys without modifiers: 1–4 rate, Space and
// Return flip, S skips (study layout only); Escape ends the session as the header's button does.
// Tab walks the card and the controls; the keys work wherever focus is on the screen (Space and
// Return on a focused button press that button). Focus starts on the card, moves to it when the
// control that held it is locked, and to the completion button when the session is done.
class WorkspaceReviewSessionView : public QWidget {
    Q_OBJECT
public:
    using EndSession = std::function<QCoro::Task<void>(bool skipSync)>;

    WorkspaceReviewSessionView(WorkspaceReviewSessionModel* model, Workspace workspace, EndSession endSession,
                               QWidget* parent = nullptr, ContinuousClock* clock = nullptr);
    ~WorkspaceReviewSessionView() override;

    WorkspaceReviewSessionModel* model() const { return m_model.data(); }
    double flipRotation() const { return m_rotation; }
    // Shows the card turned by `degrees` (pictures of a flip in progress).
    void setFlipRotation(double degrees);

    // The texts the finish controls show for a finish state.
    static QString exitLabel(const WorkspaceReviewSessionModel& model);
    static QString finishLabel(const WorkspaceReviewSessionModel& model);
    static QString completionButtonLabel(const WorkspaceReviewSessionModel& model);
    static QString completionSummary(qint64 completedCount);
    static QString waitingNote(qint64 waiting);
    // What a screen reader says of a rating button: its title and the card's next interval for it.
    static QString ratingAccessibilityLabel(const QString& title, const QString& interval)
    {
        return title + QStringLiteral(", next interval ") + interval;
    }
    static QString ratingAccessibilityHint() { return QStringLiteral("Rates this card and immediately advances"); }

    // The parts, for tests and pictures.
    ReviewFlashCardView* card() const { return m_card; }
    ReviewSessionButton* exitButton() const { return m_exit; }
    ReviewSessionButton* flipButton() const { return m_flip; }
    ReviewSessionButton* skipButton() const { return m_skip; }
    ReviewSessionButton* finishButton() const { return m_finish; }
    ReviewSessionButton* completionButton() const { return m_completionButton; }
    ReviewSessionButton* ratingButton(ReviewRating rating) const { return m_ratings[size_t(rating)]; }
    QWidget* ratingBlock() const { return m_ratingBlock; }
    QLabel* errorLine() const { return m_error; }
    QLabel* counterLabel() const { return m_counter; }
    QLabel* waitingNoteLabel() const { return m_note; }
    QLabel* completionSummaryLabel() const { return m_summary; }
    bool isShowingCompletion() const;

    // The actions behind the buttons and keys.
    void flip();
    void skip();
    void rate(ReviewRating rating);
    void endAction();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void announceChange(const WorkspaceReviewSessionModel& model);
    void announceNotices(const WorkspaceReviewSessionModel& model);
    void restyle();
    void animateRotation(double from, double to, QEasingCurve curve);
    // Runs `fire` after `delay` on the clock, even if this screen closes first.
    void later(std::chrono::milliseconds delay, std::function<void()> fire);
    // The card as wide as the study area allows and, in a short window, as high as the page
    // leaves it above the rating row and the bar.
    void fitCard();
    // Moves focus off controls this refresh locks or hides, before Qt sends it down the chain.
    void keepFocusThrough(bool revealed, bool flipping, bool hasCard, bool complete, qsizetype queued);
    void restoreFocusAfterFlip(bool flipping);
    void focusKeepingRing(QWidget* target, bool ring);
    bool showsFocusRing(const QWidget* widget) const;

    QPointer<WorkspaceReviewSessionModel> m_model;
    Workspace m_workspace;
    EndSession m_endSession;
    ContinuousClock* m_clock;
    double m_rotation = 0;
    bool m_restyling = false;
    QPointer<QWidget> m_focusAfterFlip;
    QUuid m_shownCardID;
    QString m_announcedCard; // the card last read out ("end" once the summary was)
    bool m_announcedFlipping = false;
    std::optional<QString> m_announcedError;
    bool m_announcedUnsynced = false;
    QVariantAnimation m_rotationAnimation;

    ReviewSessionButton* m_exit = nullptr;
    QLabel* m_workspaceName = nullptr;
    QLabel* m_scope = nullptr;
    QList<QLabel*> m_tertiary;
    QList<QLabel*> m_secondary;
    QLabel* m_counter = nullptr;
    QWidget* m_progressBar = nullptr;
    QWidget* m_divider = nullptr;
    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_studyScroll = nullptr;
    QWidget* m_studyPage = nullptr;
    QWidget* m_studyBlock = nullptr;
    // The card column's margin above the card (its shadow room is part of the 28-point gap).
    static constexpr int cardColumnTop = 28 - 12;
    ReviewFlashCardView* m_card = nullptr;
    QWidget* m_ratingBlock = nullptr;
    QGraphicsOpacityEffect* m_ratingOpacity = nullptr;
    QLabel* m_ratingCaption = nullptr;
    std::array<ReviewSessionButton*, 4> m_ratings{};
    QLabel* m_error = nullptr;
    QWidget* m_controlBar = nullptr;
    ReviewSessionButton* m_flip = nullptr;
    ReviewSessionButton* m_skip = nullptr;
    ReviewSessionButton* m_finish = nullptr;
    QLabel* m_doneSymbol = nullptr;
    QLabel* m_doneTitle = nullptr;
    QLabel* m_summary = nullptr;
    ReviewSessionButton* m_completionButton = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace tovan
