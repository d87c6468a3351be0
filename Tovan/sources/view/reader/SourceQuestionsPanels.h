#pragma once

#include "contracts/sources/SourceReaderContent.h"
#include "sources/view/reader/SourceSidebarParts.h"

#include <QWidget>

class QStackedWidget;

namespace tovan {

class ContentUnavailableView;
class SourceReaderView;

// A question asked from the file: place label, answer status badge, question and quote.
class QuestionCard : public SidebarCard {
    Q_OBJECT
public:
    QuestionCard(const SourceQuestionAnchor& question, QWidget* parent = nullptr);
    const SourceQuestionAnchor& question() const { return m_question; }
    QString placeLabel() const { return m_place.text(); }
    QString statusLabel() const { return m_status; }
    QColor statusColor() const;
    bool showsQuote() const { return !m_question.quoteText.isEmpty(); }

protected:
    double contentHeight(double width) const override;
    void paintContent(QPainter& painter) override;

private:
    SourceQuestionAnchor m_question;
    SidebarParagraph m_place;
    SidebarParagraph m_text;
    SidebarParagraph m_quote;
    QString m_status;
};

// A cited passage: place label and quote above a divider, then "Cited in" and the question.
class CitationCard : public SidebarCard {
    Q_OBJECT
public:
    CitationCard(const SourceAnswerCitation& citation, QWidget* parent = nullptr);
    const SourceAnswerCitation& citation() const { return m_citation; }
    QString placeLabel() const { return m_place.text(); }
    // The "Cited in" line's part of the card, in card coordinates (it clicks as the passage does).
    QRect citedInRect() const;

protected:
    double contentHeight(double width) const override;
    void paintContent(QPainter& painter) override;

private:
    double passageHeight(double width) const;

    SourceAnswerCitation m_citation;
    SidebarParagraph m_place;
    SidebarParagraph m_quote;
};

// The questions mode and the citations mode: each its own empty state, or a header and cards
// built near the viewport; a click focuses the passage and opens the linked question when it can.
class SourceQuestionsPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { questions, citations };
    SourceQuestionsPanel(SourceReaderView& view, Kind kind, QWidget* parent = nullptr);
    void refresh();
    void syncPresentation();

    ContentUnavailableView* emptyHint() const { return m_empty; }
    SidebarScrollArea* list() const { return m_list; }
    QWidget* currentFace() const;
    QString headerText() const;
    QString hintText() const;
    QList<SidebarCard*> builtCards() const;

private:
    QWidget* build(qsizetype index, QWidget* parent);
    void activate(qsizetype index);

    SourceReaderView& m_view;
    Kind m_kind;
    QStackedWidget* m_faces = nullptr;
    ContentUnavailableView* m_empty = nullptr;
    SidebarScrollArea* m_list = nullptr;
    QList<SourceQuestionAnchor> m_questions;
    QList<SourceAnswerCitation> m_citations;
    bool m_opens = false;
};

} // namespace tovan
