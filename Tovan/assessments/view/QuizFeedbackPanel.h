#pragma once

#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizSessionItem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tovan {

class QuizCitationView;

// "SAVED SOURCES" over one row of citation chips, in list order, without an open-source action.
class FlowCitationRow : public QWidget {
    Q_OBJECT
public:
    explicit FlowCitationRow(const QList<QuizCitation>& citations, QWidget* parent = nullptr);
    QList<QuizCitationView*> chips() const { return m_chips; }

private:
    QList<QuizCitationView*> m_chips;
};

// One missing concept: a small orange dot beside the concept in the secondary colour.
class QuizMissingConceptLabel : public QWidget {
    Q_OBJECT
public:
    explicit QuizMissingConceptLabel(const QString& missingConcept, QWidget* parent = nullptr);
    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_dot;
    QLabel* m_text;
};

// The verdict of a graded item: its result with the grader's feedback, the missing concepts, the
// closed "Answer and source trail" group and, for a missed item with a gap, "Explore this gap".
class QuizFeedbackPanel : public QWidget {
    Q_OBJECT
public:
    QuizFeedbackPanel(const QuizResponseResult& result, const QList<QuizCitation>& citations,
                      std::function<void(const QuizGapAction&)> exploreGap, QWidget* parent = nullptr);

    QString verdictTitle() const;
    QString feedbackText() const;
    QList<QuizMissingConceptLabel*> missingConcepts() const { return m_concepts; }
    QPushButton* disclosureButton() const { return m_disclosure; }
    bool isTrailOpen() const;
    void setTrailOpen(bool open);
    QWidget* trail() const { return m_trail; }
    QLabel* correctAnswer() const { return m_answer; }
    FlowCitationRow* citationRow() const { return m_citations; }
    // Null unless offered.
    QPushButton* exploreButton() const { return m_explore; }
    QColor tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The symbols and the two buttons' ink, in the scheme the panel is drawn in.
    void refreshLook();

    QuizResponseResult m_result;
    QLabel* m_symbol;
    QLabel* m_verdict;
    QLabel* m_feedback;
    QList<QuizMissingConceptLabel*> m_concepts;
    QPushButton* m_disclosure;
    QWidget* m_trail;
    QLabel* m_answer;
    FlowCitationRow* m_citations = nullptr;
    QPushButton* m_explore = nullptr;
};

} // namespace tovan
