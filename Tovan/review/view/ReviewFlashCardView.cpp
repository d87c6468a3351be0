/*
 * Draws a two-sided study card with a top bar, a question face and an answer face, plus the small
 * provenance note at the foot of the answer. At rest the real child widgets show over a frame
 * painted by the card. Once setFlipRotation gets a non-zero angle they are hidden, and a picture
 * of them is drawn in perspective on a separate layer above the card. setCard fills both faces,
 * setAnswerVisible picks the one that shows, and setCardWidth fixes all sizes. Colours are set by
 * restyle, which runs again on each palette change.
 */
#include "review/view/ReviewFlashCardView.h"

#include "review/view/ReviewPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace tovan {

namespace reviewflashcard {
// Room around the card for its shadow.
constexpr int sideMargin = 16;
// The margins enter three sums that must agree: the widget's fixed size, the place of the content
// and painted frame, and the room left for a face.
constexpr int topMargin = 12;
constexpr int bottomMargin = 22;
constexpr int topBarHeight = 48;
// The card turns with about half the usual perspective.
constexpr double perspectiveStrength = 0.52;
// QTransform::rotate in this Qt puts the eye 1024 units from the plane.
constexpr double qtEyeDistance = 1024;

// Card text is shown literally: with PlainText, a question containing "<b>" shows those characters
// instead of turning bold.
QLabel* cardLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont spacedFont(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Colours set here no longer follow the parent's palette, which is why both restyle methods must
// run again after a palette change.
void setCardTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}
// A turn at a right angle makes the near edge about a third taller than the card.
constexpr int turnReach = 90;
} // namespace reviewflashcard
using namespace reviewflashcard;

// The layer the turning card is drawn on: as wide as the card, taller, and deaf to the pointer.
class ReviewFlashCardView::TurnLayer : public QWidget {
public:
    // The layer is a child of the card's parent, not of the card, so it can reach beyond the
    // card's bounds.
    TurnLayer(const ReviewFlashCardView* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The layer starts turnReach above the card's top edge, so the card's own origin lies that
        // far down in it.
        m_card->paintTurn(p, QPointF(0, turnReach));
    }

private:
    // Not owned; the card deletes the layer in its destructor, so this pointer never outlives the
    // card.
    const ReviewFlashCardView* m_card;
};

// MARK: - Provenance note

ReviewProvenanceNote::ReviewProvenanceNote(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 12, 15, 12);
    column->setSpacing(5);
    m_heading = cardLabel(this);
    m_heading->setFont(spacedFont(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 1.05));
    m_heading->setWordWrap(true);
    m_caption = cardLabel(this);
    m_caption->setText(QStringLiteral("Organized notes"));
    m_caption->setFont(TovanFonts::font(TextStyle::caption));
    column->addWidget(m_heading);
    column->addWidget(m_caption);
    // Gives the heading and the accessible name their text for a note without a section.
    setSectionTitle(std::nullopt);
    restyle();
}

QString ReviewProvenanceNote::heading(const std::optional<QString>& sectionTitle)
{
    if (!sectionTitle)
        return QStringLiteral("FROM YOUR NOTES");
    return QStringLiteral("FROM YOUR NOTES · %1").arg(*sectionTitle);
}

QString ReviewProvenanceNote::accessibleLabel(const std::optional<QString>& sectionTitle)
{
    if (!sectionTitle)
        return QStringLiteral("From your notes, organized notes");
    return QStringLiteral("From your notes, organized notes, %1").arg(*sectionTitle);
}

QColor ReviewProvenanceNote::headingColor(bool dark)
{
    return dark ? ReviewPalette::lightGreen() : ReviewPalette::green();
}

QColor ReviewProvenanceNote::accentColor(bool dark)
{
    return dark ? ReviewPalette::lightGreen() : TovanPalette::withAlpha(ReviewPalette::green(), 0.66);
}

void ReviewProvenanceNote::setSectionTitle(const std::optional<QString>& sectionTitle)
{
    // The visible heading and the spoken name are set together so that they can't drift apart.
    m_heading->setText(heading(sectionTitle));
    setAccessibleName(accessibleLabel(sectionTitle));
}

void ReviewProvenanceNote::restyle()
{
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    setCardTextColor(m_heading, headingColor(dark));
    setCardTextColor(m_caption, TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
    // The tint and accent bar are painted from the colour scheme, not from a label's palette, so
    // they need a repaint of their own.
    update();
}

void ReviewProvenanceNote::changeEvent(QEvent* event)
{
    // restyle changes only the labels' palettes, not this widget's, so it doesn't bring this event
    // back here.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void ReviewProvenanceNote::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(this) == ColorScheme::dark;
    // As a QRectF the right edge is x + width; QRect::right() would be one less and leave a strip
    // uncovered.
    const QRectF r = QRectF(rect());
    // Square on the left, where the accent bar sits; rounded on the right.
    QPainterPath shape;
    const double radius = 10;
    shape.moveTo(r.topLeft());
    shape.lineTo(r.right() - radius, r.top());
    shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    shape.lineTo(r.right(), r.bottom() - radius);
    shape.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    shape.lineTo(r.bottomLeft());
    shape.closeSubpath();
    p.fillPath(shape, TovanPalette::withAlpha(ReviewPalette::green(), dark ? 0.16 : 0.065));
    p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), accentColor(dark));
}

// MARK: - Card

ReviewFlashCardView::ReviewFlashCardView(QWidget* parent) : QWidget(parent)
{
    // The content sits in no layout: setCardWidth sizes and places it so that it covers exactly
    // the frame drawn in paintEvent.
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new QWidget(m_content);
    m_topBar->setFixedHeight(topBarHeight);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(20, 0, 20, 0);
    bar->setSpacing(8);
    m_badge = cardLabel(m_topBar);
    m_badge->setFont(TovanFonts::font(TextStyle::caption2, FontWeight::bold));
    m_notebook = cardLabel(m_topBar);
    m_notebook->setFont(TovanFonts::font(TextStyle::caption));
    m_side = cardLabel(m_topBar);
    m_side->setFont(TovanFonts::font(TextStyle::caption2, FontWeight::bold));
    bar->addWidget(m_badge);
    bar->addWidget(m_notebook, 1); // the artwork goes in front of it per card
    bar->addWidget(m_side);
    column->addWidget(m_topBar);

    auto* divider = new QWidget(m_content);
    // restyle finds the separator lines by this object name, and their colour shows only because
    // they fill their own background.
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    column->addWidget(divider);

    // The two faces lie on top of each other in this holder, which has no layout; setCardWidth
    // gives both the same geometry.
    m_faces = new QWidget(m_content);
    column->addWidget(m_faces);

    // Question face.
    m_questionFace = new QWidget(m_faces);
    auto* q = new QVBoxLayout(m_questionFace);
    q->setContentsMargins(28, 28, 28, 28);
    q->setSpacing(18);
    auto* caption = cardLabel(m_questionFace);
    caption->setText(QStringLiteral("QUESTION"));
    caption->setFont(spacedFont(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 1.1));
    // Both small captions are collected so that restyle can recolour them.
    m_questionCaptions << caption;
    m_question = cardLabel(m_questionFace);
    m_question->setFont(TovanFonts::font(29, FontWeight::semibold, FontDesign::rounded));
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    q->addWidget(caption);
    q->addWidget(m_question);
    q->addStretch(1);

    // Answer face.
    m_answerFace = new QWidget(m_faces);
    auto* a = new QVBoxLayout(m_answerFace);
    a->setContentsMargins(24, 24, 24, 24);
    a->setSpacing(15);
    auto* recapBox = new QVBoxLayout;
    recapBox->setSpacing(6);
    auto* recapCaption = cardLabel(m_answerFace);
    recapCaption->setText(QStringLiteral("QUESTION"));
    recapCaption->setFont(caption->font());
    m_questionCaptions << recapCaption;
    m_recap = cardLabel(m_answerFace);
    m_recap->setFont(TovanFonts::font(TextStyle::headline));
    m_recap->setWordWrap(true);
    recapBox->addWidget(recapCaption);
    recapBox->addWidget(m_recap);
    a->addLayout(recapBox);
    auto* answerDivider = new QWidget(m_answerFace);
    answerDivider->setObjectName(QStringLiteral("divider"));
    answerDivider->setFixedHeight(1);
    answerDivider->setAutoFillBackground(true);
    a->addWidget(answerDivider);
    m_answerScroll = new QScrollArea(m_answerFace);
    m_answerScroll->setFrameShape(QFrame::NoFrame);
    m_answerScroll->setWidgetResizable(true);
    m_answerScroll->setFocusPolicy(Qt::NoFocus); // Space belongs to the flip
    m_answerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_answerScroll->viewport()->setAutoFillBackground(false);
    auto* answerHolder = new QWidget;
    answerHolder->setAutoFillBackground(false);
    auto* holder = new QVBoxLayout(answerHolder);
    holder->setContentsMargins(0, 0, 0, 8);
    m_answer = new NotesMarkdownView(QString(), true, TovanFonts::font(TextStyle::body), answerHolder);
    holder->addWidget(m_answer);
    holder->addStretch(1);
    m_answerScroll->setWidget(answerHolder);
    answerHolder->setAutoFillBackground(false); // setWidget turns it on
    a->addWidget(m_answerScroll, 1);
    m_provenance = new ReviewProvenanceNote(m_answerFace);
    a->addWidget(m_provenance);

    setAccessibleName(QStringLiteral("Flash card"));
    setFocusPolicy(Qt::TabFocus);
    setProperty(KeyboardFocusRing::ownFocusProperty, true);
    // These calls need every child built above: the face switch touches both faces and the side
    // label, and restyle colours all labels and dividers.
    setAnswerVisible(false);
    setCardWidth(680);
    restyle();
}

ReviewFlashCardView::~ReviewFlashCardView()
{
    // The layer belongs to the card's parent, so Qt's cleanup of the card's children would miss it
    // and leave it with a dangling card pointer. Deleting null is harmless if the card never
    // turned.
    delete m_turnLayer.data();
}

double ReviewFlashCardView::cardWidth(double areaWidth)
{
    // The 48 units kept free exceed the two side margins of 16: an area of 600 gives a card of 552
    // and a widget of 584. An area of 800 gives the cap of 680, and one below 48 gives 0.
    return std::min(680.0, std::max(areaWidth - 48, 0.0));
}

double ReviewFlashCardView::faceHeight(double cardWidth)
{
    // A 680 wide card gets 353.6; a 600 wide one would get 312 and is raised to 330.
    return std::min(std::max(cardWidth * 0.52, 330.0), 430.0);
}

QString ReviewFlashCardView::badgeText(const WorkspaceReviewCard& card)
{
    // Being new wins over the schedule state, so a new card never reads "Learning" here.
    if (card.isNew)
        return QStringLiteral("New");
    if (card.schedule.state == 1 || card.schedule.state == 3)
        return QStringLiteral("Learning");
    return QStringLiteral("Review");
}

// Changes only the contents: the visible face, the angle and a snapshot already taken stay as they
// are, so a caller that changes cards during a turn must also call retakeSnapshot.
void ReviewFlashCardView::setCard(const WorkspaceReviewCard& card)
{
    m_badge->setText(badgeText(card));
    // Deleting the old artwork also takes it out of the layout, so index 1 is again the place
    // between the badge and the notebook title.
    delete m_artwork;
    m_artwork = new NotebookArtwork(card.canvasID, 18, m_topBar);
    static_cast<QHBoxLayout*>(m_topBar->layout())->insertWidget(1, m_artwork);
    m_notebook->setText(card.notebookTitle);
    m_question->setText(card.questionText);
    m_recap->setText(card.questionText);
    m_answer->setMarkdown(card.answerMarkdown);
    m_provenance->setSectionTitle(card.sectionTitle);
}

// Doesn't renew the snapshot. When the face changes in the middle of a turn, the layer goes on
// drawing the old face until retakeSnapshot is called.
void ReviewFlashCardView::setAnswerVisible(bool visible)
{
    m_answerVisible = visible;
    m_questionFace->setVisible(!visible);
    m_answerFace->setVisible(visible);
    m_side->setText(visible ? QStringLiteral("Answer") : QStringLiteral("Question"));
}

double ReviewFlashCardView::faceHeight(double cardWidth, double roomHeight)
{
    // What is left for a face once the bar, the divider and both vertical margins are taken off,
    // 83 in all: a room of 400 leaves 317.
    const double room = roomHeight - topBarHeight - 1 - topMargin - bottomMargin;
    // The room can only shrink the face below its usual height, never stretch it. Below
    // minimumFaceHeight the shrinking stops, and the card may then be taller than its room.
    return std::min(faceHeight(cardWidth), std::max(room, minimumFaceHeight));
}

// The card without its shadow margins, in this widget's coordinates.
QRect ReviewFlashCardView::frameRect() const
{
    return QRect(QPoint(sideMargin, topMargin), m_content->size());
}

void ReviewFlashCardView::setCardWidth(double width, double roomHeight)
{
    // Fractions are cut off once, here, so all the sizes below agree. With enough room a width of
    // 680 gives faces of 353, a content of 680 by 402 and a widget of 712 by 436.
    const int w = int(width);
    const int faces = int(faceHeight(width, roomHeight));
    m_faces->setFixedSize(w, faces);
    // The hidden face is sized too, so it is ready when it is shown or grabbed.
    m_questionFace->setGeometry(0, 0, w, faces);
    m_answerFace->setGeometry(0, 0, w, faces);
    m_content->setFixedSize(w, topBarHeight + 1 + faces);
    setFixedSize(w + 2 * sideMargin, topBarHeight + 1 + faces + topMargin + bottomMargin);
    m_content->move(sideMargin, topMargin);
}

void ReviewFlashCardView::setFlipRotation(double degrees)
{
    // The picture is taken only when a turn starts: going from 0 to 30 degrees takes one, going
    // from 30 to 60 reuses it.
    if (degrees != 0 && m_rotation == 0)
        retakeSnapshot();
    m_rotation = degrees;
    // The live widgets can't be drawn in perspective, so they give way to the picture until the
    // angle is exactly 0 again.
    m_content->setVisible(degrees == 0);
    // Turning, the near edge grows past the card's own bounds: it is drawn on a taller layer above.
    if (degrees != 0 && parentWidget()) {
        if (!m_turnLayer)
            m_turnLayer = new TurnLayer(this, parentWidget());
        // geometry() is in the parent's coordinates, as the layer's must be. It is read again at
        // each step, so the layer catches up if the card has moved.
        m_turnLayer->setGeometry(geometry().adjusted(0, -turnReach, 0, turnReach));
        m_turnLayer->show();
        m_turnLayer->raise();
        // From one angle to the next the geometry is usually unchanged and causes no repaint, so
        // one is asked for here.
        m_turnLayer->update();
    } else if (m_turnLayer) {
        m_turnLayer->hide();
    }
    update();
}

void ReviewFlashCardView::paintTurn(QPainter& p, const QPointF& origin) const
{
    // The card's picture about its vertical centre line, foreshortened by the perspective.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = colorSchemeOf(this);
    const QRectF card(origin.x() + sideMargin, origin.y() + topMargin, m_content->width(), m_content->height());
    // Sets the eye distance in proportion to the card. A 680 wide card gets 532.48 / 680, about
    // 0.78, which puts the eye about 1308 units away, or 680 / 0.52. At a right angle the near
    // edge, 340 units closer, is then magnified by 1 / (1 - 0.26), about 1.35.
    const double scale = qtEyeDistance * perspectiveStrength / std::max(card.width(), card.height());
    QTransform turn;
    // QTransform applies the last call to a point first. Read from the bottom: the card's centre
    // moves to the origin, the card shrinks by scale, turns, grows back and moves to its place.
    // The two scalings cancel out in size and leave only the changed perspective.
    turn.translate(card.center().x(), card.center().y());
    turn.scale(1 / scale, 1 / scale);
    // The same snapshot is drawn at any angle, and past 90 degrees it comes out mirrored.
    turn.rotate(m_rotation, Qt::YAxis);
    turn.scale(scale, scale);
    turn.translate(-card.width() / 2, -card.height() / 2);
    // This replaces the painter's transform, so from here on everything is drawn in card
    // coordinates starting at 0, 0.
    p.setTransform(turn);
    const QRectF local(0, 0, card.width(), card.height());
    const QPainterPath shape = kit::continuousRoundedRect(local, 18);
    p.fillPath(shape, TovanPalette::color(SemanticColor::controlBackground, scheme));
    // Keeps the square picture inside the rounded corners.
    p.setClipPath(shape);
    // The source rectangle is in the pixmap's own pixels, which on a high-density screen outnumber
    // the card's units: at a ratio of 2, 1360 pixels are fitted into 680 units.
    p.drawPixmap(local, m_snapshot, QRectF(m_snapshot.rect()));
    // The outline is centred on the clip path, so its outer half would be cut off if clipping
    // stayed on.
    p.setClipping(false);
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.16), 1));
    p.drawPath(shape);
}

void ReviewFlashCardView::retakeSnapshot()
{
    // New text or a face just switched in may still have a layout pass pending; it is forced now
    // so that the picture doesn't show old positions.
    m_questionFace->layout()->activate();
    m_answerFace->layout()->activate();
    m_snapshot = m_content->grab();
}

void ReviewFlashCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void ReviewFlashCardView::restyle()
{
    const ColorScheme scheme = colorSchemeOf(this);
    setCardTextColor(m_badge, ReviewPalette::green());
    setCardTextColor(m_notebook, TovanPalette::color(SemanticColor::secondaryLabel, scheme));
    setCardTextColor(m_side, TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    for (QLabel* caption : std::as_const(m_questionCaptions))
        setCardTextColor(caption, TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
    setCardTextColor(m_question, TovanPalette::color(SemanticColor::label, scheme));
    setCardTextColor(m_recap, TovanPalette::color(SemanticColor::label, scheme));
    // The search goes through all levels, so it finds both the line under the top bar and the one
    // inside the answer face.
    for (QWidget* divider : findChildren<QWidget*>(QStringLiteral("divider"))) {
        QPalette p = divider->palette();
        p.setColor(QPalette::Window, TovanPalette::color(SemanticColor::separator, scheme));
        divider->setPalette(p);
    }
    update();
}

void ReviewFlashCardView::changeEvent(QEvent* event)
{
    // Only child palettes are changed by restyle, so the card doesn't trigger itself again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void ReviewFlashCardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = colorSchemeOf(this);
    const QRectF card(sideMargin, topMargin, m_content->width(), m_content->height());

    if (m_rotation != 0)
        return; // the overlay draws the turning card
    // The frame is painted beneath the content, which as a child widget is drawn afterwards.
    TovanShadow::paintRoundedRect(p, card, 18, QColor::fromRgbF(0, 0, 0, 0.045f), 12, QPointF(0, 5));
    const QPainterPath shape = kit::continuousRoundedRect(card, 18);
    p.fillPath(shape, TovanPalette::color(SemanticColor::controlBackground, scheme));
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.16), 1));
    p.drawPath(shape.translated(0, 0));
    if (m_focusRing) {
        // A pen is centred on its path, so half its width is added to keep the full gap clear
        // between the card and the ring's inner edge.
        const double outset = KeyboardFocusRing::gap + KeyboardFocusRing::width / 2.0;
        p.setPen(QPen(KeyboardFocusRing::ringColor(), KeyboardFocusRing::width));
        p.setBrush(Qt::NoBrush);
        // The corner radius grows by the same outset, so the ring stays at an even distance around
        // the corners.
        p.drawPath(kit::continuousRoundedRect(card.adjusted(-outset, -outset, outset, outset), 18 + outset));
    }
}

void ReviewFlashCardView::focusInEvent(QFocusEvent* event)
{
    // As the application's ring: shown for focus that came from the keyboard.
    m_focusRing = KeyboardFocusRing::showsRingFor(event->reason());
    update();
    QWidget::focusInEvent(event);
}

void ReviewFlashCardView::focusOutEvent(QFocusEvent* event)
{
    // Cleared whatever the reason, so the ring never stays on a card that has lost focus.
    m_focusRing = false;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tovan
