#pragma once

#include "review/model/WorkspaceOverviewRecallDeck.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QGraphicsEffect;
class QRandomGenerator;
class QScrollArea;
class QVariantAnimation;

namespace tovan {

class NotesMarkdownView;
class TovanTextBlock;
class WorkspaceReviewModel;
struct WorkspaceReviewCard;

// The overview's quick recall card: one flashcard at a time from the workspace's review, its answer
// on request, "I remember" to go on. A practice walk only: it reads the review model's cards and
// never rates, queues or reschedules anything. The order is a deck shuffled here, rebuilt only when
// the set of cards changes.
class WorkspaceReviewPreview : public OverviewCard {
    Q_OBJECT
public:
    enum class State { empty, question, answer };

    // `random` drives the shuffles (the global generator when none); it must outlive the view.
    WorkspaceReviewPreview(WorkspaceReviewModel* model, std::function<void()> openReview, QWidget* parent = nullptr,
                           QRandomGenerator* random = nullptr);
    ~WorkspaceReviewPreview() override;

    const WorkspaceOverviewRecallDeck& deck() const { return m_deck; }
    // The key the deck was last built for.
    std::optional<QString> deckKey() const { return m_deckKey; }
    State state() const;
    std::optional<WorkspaceReviewCard> currentCard() const;

    void revealAnswer();
    void advance();

    QAbstractButton* openReviewButton() const { return m_openReview; }
    QAbstractButton* rememberButton() const { return m_remember; }
    QAbstractButton* showAnswerButton() const { return m_showAnswer; }
    QString questionText() const;
    // How many lines the question takes at its current width (four at most).
    int questionLineCount() const;
    NotesMarkdownView* answerView() const { return m_answer; }
    QScrollArea* answerScrollArea() const { return m_answerScroll; }
    QWidget* answerBox() const { return m_answerBox; }
    // Empty when the line is not shown.
    QString sectionLineText() const;
    bool showsEmptyState() const;
    // True while the answer is still coming in.
    bool isRevealing() const;

    static constexpr int kAnswerMaximumHeight = 150;
    static constexpr int kRevealMilliseconds = 180;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reviewChanged();
    void rebuildDeck(const QString& key);
    void apply();
    void fitAnswerHeight();
    void animateReveal();

    QPointer<WorkspaceReviewModel> m_model;
    std::function<void()> m_openReviewAction;
    QRandomGenerator* m_random;
    WorkspaceOverviewRecallDeck m_deck;
    std::optional<QString> m_deckKey;

    QWidget* m_orb; // holds the orb's place; the card paints it
    QAbstractButton* m_openReview;
    QWidget* m_emptyState;
    QWidget* m_cardBlock;
    QWidget* m_question;
    QWidget* m_answerBox;
    QScrollArea* m_answerScroll;
    NotesMarkdownView* m_answer;
    TovanTextBlock* m_section;
    QAbstractButton* m_remember;
    QAbstractButton* m_showAnswer;
    QPointer<QGraphicsEffect> m_revealEffect; // only while the answer fades and slides in
    QVariantAnimation* m_reveal = nullptr;
};

} // namespace tovan
