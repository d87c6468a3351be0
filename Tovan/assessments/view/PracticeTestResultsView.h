#pragma once

#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "contracts/assessments/QuizGapAction.h"
#include "contracts/assessments/QuizGradedRecords.h"
#include "contracts/assessments/QuizSessionItem.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace tovan {

class ContentUnavailableView;
class QuizButton;
class QuizCard;
class QuizLabel;
class QuizPlainSymbolButton;
class QuizScoreHistoryView;
class QuizScreenHeader;
class QuizSourceTrailView;
class WorkspaceQuizzesModel;

// One question of the breakdown: its number and outcome, the question, the learner's answer and the
// expected one, the grader's feedback, what was missing, the cited sources and, where a principle
// stands behind it, "Explore this gap".
class PracticeTestResultCard : public QWidget {
    Q_OBJECT
public:
    PracticeTestResultCard(qint64 number, const PracticeTestResultItem& entry, const QuizSessionItem& item,
                           QWidget* parent = nullptr);

    QuizLabel* numberLabel() const { return m_number; }
    QuizLabel* outcomeLabel() const { return m_outcome; }
    QLabel* questionLabel() const { return m_question; }
    QLabel* submittedAnswer() const { return m_submitted; }
    QLabel* correctAnswer() const { return m_correct; }
    QuizLabel* feedbackLabel() const { return m_feedback; }
    // Null without missing concepts.
    QuizLabel* missingLabel() const { return m_missing; }
    QuizSourceTrailView* sourceTrail() const { return m_trail; }
    // Null when no principle stands behind the question.
    QAbstractButton* exploreButton() const { return m_explore; }

Q_SIGNALS:
    void exploreRequested();

private:
    QuizLabel* m_number = nullptr;
    QuizLabel* m_outcome = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_submitted = nullptr;
    QLabel* m_correct = nullptr;
    QuizLabel* m_feedback = nullptr;
    QuizLabel* m_missing = nullptr;
    QuizSourceTrailView* m_trail = nullptr;
    QAbstractButton* m_explore = nullptr;
};

// The screen of a graded practice test: the score, the four outcomes, the two retakes, the past
// scores and a card per question. Without a session or its result it shows a placeholder. Every
// action is one model call.
class PracticeTestResultsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 900;

    explicit PracticeTestResultsView(WorkspaceQuizzesModel* model, QWidget* parent = nullptr);
    ~PracticeTestResultsView() override;

    // ---- Pure parts --------------------------------------------------------------------------------
    static QString outcomeLabel(QuizResult result);
    static SemanticColor outcomeColor(QuizResult result);
    // The principle behind a question that was not answered correctly: the item's principle named
    // by the entry, else the item's target principle; none for a correct answer.
    static std::optional<QuizPrincipleProvenance> gapPrinciple(const PracticeTestResultItem& entry,
                                                               const QuizSessionItem& item);
    // "How does <principle> explain <up to three missing concepts joined by " and ">?", or without
    // missing concepts the prerequisite question about the item's own question.
    static QString proposedGapQuestion(const QuizPrincipleProvenance& principle, const PracticeTestResultItem& entry,
                                       const QuizSessionItem& item);
    static QuizGapAction gapAction(const QuizPrincipleProvenance& principle, const PracticeTestResultItem& entry,
                                   const PracticeTestResult& result, const QuizSessionItem& item);

    // ---- Actions -----------------------------------------------------------------------------------
    void startRetake(QuizRetakeMode mode);
    void openHistoryEntry(const QuizAttemptHistoryEntry& entry);
    void openGapExploration(const QuizPrincipleProvenance& principle, const PracticeTestResultItem& entry,
                            const PracticeTestResult& result, const QuizSessionItem& item);

    // ---- Parts, for tests and pictures --------------------------------------------------------------
    QuizScreenHeader* header() const { return m_header; }
    QAbstractButton* backButton() const;
    QuizLabel* supportedCountLabel() const { return m_headerCount; }
    ContentUnavailableView* placeholder() const { return m_placeholder; }
    QScrollArea* resultsPage() const { return m_page; }
    QLabel* scoreLabel() const { return m_score; }
    // The count shown in an outcome column.
    QuizLabel* outcomeCountLabel(QuizResult result) const;
    QuizButton* retakeMissedButton() const { return m_retakeMissed; }
    QuizButton* retakeFullButton() const { return m_retakeFull; }
    QuizLabel* retakeErrorLabel() const { return m_retakeError; }
    QuizScoreHistoryView* historyView() const { return m_history; }
    // One per result entry, null where the entry has no item of the session.
    QList<PracticeTestResultCard*> questionCards() const { return m_cards; }

private:
    void build();
    void rebuildResults();
    QWidget* buildSummary(const PracticeTestResult& result);
    QWidget* buildRetake(const PracticeTestResult& result);
    QWidget* buildBreakdown(const QuizAttemptSessionResponse& session);
    void refreshHeader();
    void refreshPlaceholder();
    void refreshError();

    QPointer<WorkspaceQuizzesModel> m_model;
    QuizScreenHeader* m_header = nullptr;
    QuizPlainSymbolButton* m_back = nullptr;
    QuizLabel* m_headerCount = nullptr;
    ContentUnavailableView* m_placeholder = nullptr;
    QScrollArea* m_page = nullptr;
    QLabel* m_score = nullptr;
    QList<QuizLabel*> m_outcomeCounts;
    QuizButton* m_retakeMissed = nullptr;
    QuizButton* m_retakeFull = nullptr;
    QuizLabel* m_retakeError = nullptr;
    QuizScoreHistoryView* m_history = nullptr;
    QList<PracticeTestResultCard*> m_cards;
};

} // namespace tovan
