#pragma once

#include <limits>

#include "contracts/review/WorkspaceReviewDashboard.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPainter;
class QScrollArea;

namespace tovan {

class NotesMarkdownView;
class NotebookArtwork;

// The provenance note at the foot of an answer: where the card came from in the learner's notes.
class ReviewProvenanceNote : public QWidget {
    Q_OBJECT
public:
    explicit ReviewProvenanceNote(QWidget* parent = nullptr);
    void setSectionTitle(const std::optional<QString>& sectionTitle);
    static QString heading(const std::optional<QString>& sectionTitle);
    static QString accessibleLabel(const std::optional<QString>& sectionTitle);
    // The heading's and the accent bar's colours in a scheme.
    static QColor headingColor(bool dark);
    static QColor accentColor(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    QLabel* m_heading;
    QLabel* m_caption;
};

// One flash card: its top bar, and the question and answer faces on top of each other in a
// clipped area. While it turns, a picture of the card is drawn rotated about its vertical axis in
// place of the live widgets. Tab reaches it (Space and Return on it flip, through the screen); it
// draws its focus ring around the card itself, inside its shadow room.
class ReviewFlashCardView : public QWidget {
    Q_OBJECT
public:
    explicit ReviewFlashCardView(QWidget* parent = nullptr);
    ~ReviewFlashCardView() override;

    // The card's width for a study area `areaWidth` wide, and its faces' height for a card width.
    static double cardWidth(double areaWidth);
    static double faceHeight(double cardWidth);
    // The faces' height when the whole card, shadow room included, has `roomHeight` points: the
    // height above, or less where the room is shorter, down to minimumFaceHeight (then the card
    // scrolls). A card cut flat at the edge of a small window read as broken.
    static constexpr double minimumFaceHeight = 200;
    static double faceHeight(double cardWidth, double roomHeight);
    // The card's rounded frame, in its own coordinates (inside its shadow room).
    QRect frameRect() const;
    // "New", "Learning" or "Review".
    static QString badgeText(const WorkspaceReviewCard& card);

    void setCard(const WorkspaceReviewCard& card);
    void setAnswerVisible(bool visible);
    bool isAnswerVisible() const { return m_answerVisible; }
    // `roomHeight`: the height the whole card may take; unbounded by default.
    void setCardWidth(double width, double roomHeight = std::numeric_limits<double>::infinity());
    double flipRotation() const { return m_rotation; }
    // A non-zero angle shows the turning picture, taken now; zero brings the live card back.
    void setFlipRotation(double degrees);
    // A fresh picture of the card as it is now (after a face swap, mid-turn).
    void retakeSnapshot();
    // Draws the turning card with the card's top-left corner at `origin`.
    void paintTurn(QPainter& painter, const QPointF& origin) const;

    QLabel* badgeLabel() const { return m_badge; }
    QLabel* sideLabel() const { return m_side; }
    QLabel* questionLabel() const { return m_question; }
    NotesMarkdownView* answerView() const { return m_answer; }
    ReviewProvenanceNote* provenanceNote() const { return m_provenance; }
    QWidget* questionFace() const { return m_questionFace; }
    QWidget* answerFace() const { return m_answerFace; }
    bool showsFocusRing() const { return m_focusRing; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TurnLayer;
    void restyle();
    QPointer<QWidget> m_turnLayer; // a sibling, so it may go first
    QWidget* m_content;
    QLabel* m_badge;
    NotebookArtwork* m_artwork = nullptr;
    QLabel* m_notebook;
    QLabel* m_side;
    QWidget* m_faces;
    QWidget* m_questionFace;
    QWidget* m_answerFace;
    QLabel* m_question;
    QLabel* m_recap;
    QScrollArea* m_answerScroll;
    NotesMarkdownView* m_answer;
    ReviewProvenanceNote* m_provenance;
    QList<QLabel*> m_questionCaptions;
    QWidget* m_topBar;
    bool m_answerVisible = false;
    bool m_focusRing = false;
    double m_rotation = 0;
    QPixmap m_snapshot;
};

} // namespace tovan
