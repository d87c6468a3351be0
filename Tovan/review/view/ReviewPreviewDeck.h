#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"
#include "review/view/ReviewPanelSurface.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <tuple>

class QPainter;

namespace tovan {

class HoverProgress;
class NotesMarkdownView;
class TovanTextBlock;
class WorkspaceReviewModel;

// The look of a preview card: a faint rounded fill and outline that strengthen on hover, the card
// pressed in slightly while held. Hover eases out over 0.13 s, at once under reduce motion.
struct ReviewCardButtonStyle {
    static constexpr double cornerRadius = 12;
    static constexpr double pressedScale = 0.988;
    static constexpr int hoverMilliseconds = 130;
    // `hover` runs from 0 (not hovered) to 1 (hovered).
    static double fillOpacity(double hover) { return 0.035 + (0.075 - 0.035) * hover; }
    static double strokeOpacity(double hover) { return 0.12 + (0.22 - 0.12) * hover; }
    static void paint(QPainter& painter, const QRectF& rect, double hover, bool pressed, ColorScheme scheme);
};

// One due card of the preview: both faces laid out at once, the question or the answer shown; a
// click asks the model to flip it and nothing else.
class ReviewPreviewCard : public QAbstractButton {
    Q_OBJECT
public:
    ReviewPreviewCard(const WorkspaceReviewCard& card, QWidget* parent = nullptr);

    const WorkspaceReviewCard& card() const { return m_card; }
    void setCard(const WorkspaceReviewCard& card, const QDateTime& now);
    bool isFlipped() const { return m_flipped; }
    void setFlipped(bool flipped);
    // The natural height at `width`: the taller face, with the insets.
    double naturalHeight(double width) const;
    double hoverProgress() const;

    QWidget* questionFace() const { return m_question; }
    QWidget* answerFace() const { return m_answer; }
    TovanTextBlock* sideLabel(bool answerFace) const { return answerFace ? m_answerSide : m_questionSide; }
    TovanTextBlock* trailingNote(bool answerFace) const { return answerFace ? m_answerNote : m_questionNote; }
    TovanTextBlock* questionText() const { return m_questionText; }
    NotesMarkdownView* answerView() const { return m_answerView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fill(const QDateTime& now);
    void showFace();

    WorkspaceReviewCard m_card;
    bool m_flipped = false;
    HoverProgress* m_hover;
    QWidget* m_question;
    QWidget* m_answer;
    TovanTextBlock* m_questionSide;
    TovanTextBlock* m_questionTitle;
    TovanTextBlock* m_questionNote;
    TovanTextBlock* m_questionText;
    TovanTextBlock* m_answerSide;
    TovanTextBlock* m_answerTitle;
    TovanTextBlock* m_answerNote;
    NotesMarkdownView* m_answerView;
    // The natural height at the width last asked for; every relayout asks again at the same width.
    mutable double m_naturalWidth = -1;
    mutable double m_naturalHeight = 0;
    // The background as last drawn, and what it was drawn for.
    QPixmap m_background;
    std::tuple<QSize, double, bool, ColorScheme> m_backgroundKey;
};

// The "Up next" section: the first four due cards of the study scope in a grid of columns at
// least 240 points wide, every card as tall as the tallest.
class ReviewPreviewDeck : public ReviewPanel {
    Q_OBJECT
public:
    explicit ReviewPreviewDeck(WorkspaceReviewModel* model, QWidget* parent = nullptr);

    // The common card height; 0 until the cards were measured.
    double previewCardHeight() const { return m_previewCardHeight; }
    QList<ReviewPreviewCard*> cards() const { return m_cards; }
    TovanTextBlock* countLine() const { return m_count; }
    TovanTextBlock* emptyLine() const { return m_empty; }
    // none: the model's current time.
    void setNowForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }
    void refresh();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshFlips();
    void placeCards();
    // The grid's layout at a content width: cell width, height of every card and total height.
    struct Grid {
        int columns = 1;
        double cellWidth = 0;
        double cardHeight = 0;
        double height = 0;
    };
    Grid gridAt(double contentWidth) const;
    double headerHeight(double contentWidth) const;
    QDateTime now() const;

    QPointer<WorkspaceReviewModel> m_model;
    std::function<QDateTime()> m_now;
    QWidget* m_header;
    TovanTextBlock* m_title;
    TovanTextBlock* m_count;
    TovanTextBlock* m_hint;
    TovanTextBlock* m_empty;
    QList<ReviewPreviewCard*> m_cards;
    double m_previewCardHeight = 0;
};

} // namespace tovan
