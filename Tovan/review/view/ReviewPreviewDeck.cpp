/*
 * Shows the first due cards of a review scope as a grid of buttons that flip between question and
 * answer. The deck matches the model's due cards to widgets by id, and a click only asks the model
 * to toggle a flip; the face turns when the model's signal comes back. For the layout, each card
 * reports the height of its taller face and the deck gives one height to the whole grid. Measuring
 * and placing go through the same grid calculation, so the height the deck reports agrees with
 * where the cards end up.
 */
#include "review/view/ReviewPreviewDeck.h"

#include "review/model/ReviewTabRules.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/view/ReviewPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace reviewpreviewdeck {
// Keep cardInset a whole number: resizeEvent() casts it to int while naturalHeight() does not, so
// a fraction would make the measured and the placed face widths differ.
constexpr double cardInset = 16, faceGap = 14, headerGap = 8, bodyMinimum = 74;
constexpr double panelInset = 20, sectionGap = 16, cellGap = 12, emptyMinimum = 120;

TextBlockStyle oneLine(TextStyle textStyle, SemanticColor role, FontWeight weight = FontWeight::regular)
{
    TextBlockStyle style;
    style.font = TovanFonts::font(textStyle, weight);
    style.role = role;
    style.wraps = false;
    return style;
}

TextBlockStyle wrapped(TextStyle textStyle, SemanticColor role, FontWeight weight = FontWeight::regular)
{
    TextBlockStyle style = oneLine(textStyle, role, weight);
    style.wraps = true;
    return style;
}

// Builds a new style on each call, so a card that stops being accented gets one without the fixed
// green.
TextBlockStyle sideStyle(bool accented)
{
    TextBlockStyle style = oneLine(TextStyle::caption2, SemanticColor::secondaryLabel, FontWeight::bold);
    if (accented)
        style.fixedColor = ReviewPalette::green();
    return style;
}

// Rounded up so that a fractional width does not cut the text: 41.2 becomes 42.
double naturalWidth(const TovanTextBlock* block)
{
    return std::ceil(block->naturalSize().width());
}

double oneLineHeight(const TovanTextBlock* block)
{
    return std::ceil(block->naturalSize().height());
}

// Borrowed pointers to the widgets of one face, so that both faces are measured and placed by the
// same code. The body is a plain QWidget because it is a text block on one face and a markdown
// view on the other.
struct FaceParts {
    TovanTextBlock* side;
    TovanTextBlock* title;
    TovanTextBlock* note;
    QWidget* body;
};

double headerRowHeight(const FaceParts& parts)
{
    return std::max({oneLineHeight(parts.side), oneLineHeight(parts.title), oneLineHeight(parts.note)});
}

// Must add up the same way as placeFace(). A header row of 16 and a body that needs 50 give 16 +
// 14 + 74 = 104, as the body minimum applies; a body that needs 120 gives 150.
double faceHeight(const FaceParts& parts, double width)
{
    return headerRowHeight(parts) + faceGap + std::max(bodyMinimum, double(parts.body->heightForWidth(int(width))));
}

// Side label, notebook title, a flexible space and the note on one line; the body below.
void placeFace(const FaceParts& parts, double width)
{
    const double rowHeight = headerRowHeight(parts);
    const auto centred = [&](TovanTextBlock* block, double x, double w) {
        const double h = oneLineHeight(block);
        // toAlignedRect() grows the rectangle to whole pixels around it, so a half-pixel offset
        // from the centring does not clip the text.
        block->setGeometry(QRectF(x, (rowHeight - h) / 2, std::max(0.0, w), h).toAlignedRect());
    };
    const double sideWidth = naturalWidth(parts.side);
    // The note gives way to the side label but not to the title: in a width of 200 with a side
    // label of 60 it gets at most 200 - 60 - 8 = 132.
    const double noteWidth = std::min(naturalWidth(parts.note), std::max(0.0, width - sideWidth - headerGap));
    centred(parts.side, 0, sideWidth);
    centred(parts.note, width - noteWidth, noteWidth);
    const double titleLeft = sideWidth + headerGap;
    // The title has what remains: with the same 200 and 60 and a note of 50, at most 200 - 50 - 8
    // - 68 = 74. On a narrow card this can go negative, which centred() turns into a width of
    // zero.
    const double titleWidth = std::min(naturalWidth(parts.title), width - noteWidth - headerGap - titleLeft);
    centred(parts.title, titleLeft, titleWidth);
    const double bodyTop = rowHeight + faceGap;
    parts.body->setGeometry(QRectF(0, bodyTop, width, std::max(bodyMinimum, double(parts.body->heightForWidth(int(width)))))
                                .toAlignedRect());
}
} // namespace reviewpreviewdeck

using namespace reviewpreviewdeck;

void ReviewCardButtonStyle::paint(QPainter& painter, const QRectF& rect, double hover, bool pressed, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (pressed) {
        // Moving the origin to the centre and back makes the scaling happen about the middle of
        // the card; scaling alone would also shift the card towards or away from the painter's
        // origin.
        painter.translate(rect.center());
        painter.scale(pressedScale, pressedScale);
        painter.translate(-rect.center());
    }
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    painter.fillPath(kit::continuousRoundedRect(rect, cornerRadius), TovanPalette::withAlpha(secondary, fillOpacity(hover)));
    painter.setPen(QPen(TovanPalette::withAlpha(secondary, strokeOpacity(hover)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(kit::continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

// The child widgets must all exist before fill() and showFace() run at the end, since those use
// both faces. The card starts on its question face.
ReviewPreviewCard::ReviewPreviewCard(const WorkspaceReviewCard& card, QWidget* parent)
    : QAbstractButton(parent), m_card(card), m_hover(new HoverProgress(this, ReviewCardButtonStyle::hoverMilliseconds,
                                                                       QEasingCurve::OutQuad))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("Flips this preview without recording a review"));
    m_question = new QWidget(this);
    m_answer = new QWidget(this);
    // Mouse events pass through both faces and everything on them to the button, so the answer's
    // markdown view cannot take the click that should flip the card.
    for (QWidget* face : {m_question, m_answer})
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_questionSide = new TovanTextBlock({}, sideStyle(false), m_question);
    m_questionTitle = new TovanTextBlock({}, oneLine(TextStyle::caption, SemanticColor::secondaryLabel), m_question);
    m_questionNote = new TovanTextBlock({}, oneLine(TextStyle::caption2, SemanticColor::tertiaryLabel), m_question);
    m_questionText = new TovanTextBlock({}, wrapped(TextStyle::headline, SemanticColor::label), m_question);
    m_answerSide = new TovanTextBlock(QStringLiteral("Answer"), sideStyle(false), m_answer);
    m_answerTitle = new TovanTextBlock({}, oneLine(TextStyle::caption, SemanticColor::secondaryLabel), m_answer);
    m_answerNote = new TovanTextBlock(QStringLiteral("question"),
                                      oneLine(TextStyle::caption2, SemanticColor::tertiaryLabel), m_answer);
    m_answerView = new NotesMarkdownView(card.answerMarkdown, true, TovanFonts::font(TextStyle::subheadline), m_answer);
    // The pressed look is drawn from isDown() in paintEvent(), so a press and a release each ask
    // for a repaint.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    fill(QDateTime::currentDateTimeUtc());
    showFace();
}

void ReviewPreviewCard::setCard(const WorkspaceReviewCard& card, const QDateTime& now)
{
    m_card = card;
    // The markdown is handed over only when it differs, which spares the view from rebuilding an
    // unchanged answer when another field of the card has changed.
    if (m_answerView->markdown() != card.answerMarkdown)
        m_answerView->setMarkdown(card.answerMarkdown);
    fill(now);
}

// Copies the card's texts and accent into both faces. The accessible name depends on the flip
// state as well, so setFlipped() sets it too.
void ReviewPreviewCard::fill(const QDateTime& now)
{
    m_naturalWidth = -1; // the texts may change the height
    const bool accented = ReviewTabRules::sideLabelAccented(m_card);
    m_questionSide->setText(ReviewTabRules::sideLabel(m_card, false));
    m_questionSide->setStyle(sideStyle(accented));
    m_answerSide->setStyle(sideStyle(accented));
    m_questionTitle->setText(m_card.notebookTitle);
    m_answerTitle->setText(m_card.notebookTitle);
    m_questionNote->setText(ReviewTabRules::trailingNote(m_card, false, now));
    m_questionText->setText(m_card.questionText);
    setAccessibleName(ReviewTabRules::previewAccessibleLabel(m_card, m_flipped));
    // New texts change the natural widths in the header row, but no resize event follows when the
    // card keeps its size, so the parts are placed again here.
    if (width() > 0) {
        placeFace({m_questionSide, m_questionTitle, m_questionNote, m_questionText}, width() - 2 * cardInset);
        placeFace({m_answerSide, m_answerTitle, m_answerNote, m_answerView}, width() - 2 * cardInset);
    }
}

// The deck calls this with the model's state; the card never flips itself on a click.
void ReviewPreviewCard::setFlipped(bool flipped)
{
    if (m_flipped == flipped)
        return;
    m_flipped = flipped;
    setAccessibleName(ReviewTabRules::previewAccessibleLabel(m_card, m_flipped));
    showFace();
}

void ReviewPreviewCard::showFace()
{
    // The face not shown is hidden, which also takes it out of the accessibility tree; both keep
    // their geometry, so a flip never changes the card's size.
    m_question->setVisible(!m_flipped);
    m_answer->setVisible(m_flipped);
}

// Takes the taller of the two faces, shown or not: faces of 104 and 150 give 2 * 16 + 150 = 182.
// The result is kept for the last width asked, as the deck measures the same width when reporting
// its height and again when placing. fill() resets the kept width to -1, which no clamped cell
// width can equal.
double ReviewPreviewCard::naturalHeight(double width) const
{
    if (width == m_naturalWidth)
        return m_naturalHeight;
    const double faceWidth = std::max(0.0, width - 2 * cardInset);
    m_naturalHeight = 2 * cardInset
        + std::max(faceHeight({m_questionSide, m_questionTitle, m_questionNote, m_questionText}, faceWidth),
                   faceHeight({m_answerSide, m_answerTitle, m_answerNote, m_answerView}, faceWidth));
    m_naturalWidth = width;
    return m_naturalHeight;
}

double ReviewPreviewCard::hoverProgress() const
{
    return m_hover->progress();
}

void ReviewPreviewCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QRect inner = rect().adjusted(int(cardInset), int(cardInset), -int(cardInset), -int(cardInset));
    // The hidden face is sized and placed along with the visible one, so a flip only has to swap
    // visibility.
    for (QWidget* face : {m_question, m_answer})
        face->setGeometry(inner);
    placeFace({m_questionSide, m_questionTitle, m_questionNote, m_questionText}, inner.width());
    placeFace({m_answerSide, m_answerTitle, m_answerNote, m_answerView}, inner.width());
}

void ReviewPreviewCard::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The key holds pixel size, hover progress, pressed state and scheme, and the std::get calls
    // below rely on that order. While the hover animates the progress changes and the background
    // is redrawn; at rest the picture is reused.
    const auto key = std::make_tuple((QSizeF(size()) * ratio).toSize(), m_hover->progress(), isDown(), colorSchemeOf(this));
    if (m_background.isNull() || key != m_backgroundKey) {
        m_background = QPixmap(std::get<0>(key));
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter background(&m_background);
        ReviewCardButtonStyle::paint(background, QRectF(rect()), std::get<1>(key), std::get<2>(key), std::get<3>(key));
        m_backgroundKey = key;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void ReviewPreviewCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hover->setHovered(true);
}

void ReviewPreviewCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hover->setHovered(false);
}

// MARK: - Deck

ReviewPreviewDeck::ReviewPreviewDeck(WorkspaceReviewModel* model, QWidget* parent) : ReviewPanel(parent), m_model(model)
{
    // Layouts ask a widget without a layout of its own for heightForWidth() only if its size
    // policy says so.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_header = new QWidget(this);
    m_title = new TovanTextBlock(QStringLiteral("Up next"), oneLine(TextStyle::title2, SemanticColor::label, FontWeight::bold),
                                 m_header);
    m_count = new TovanTextBlock({}, oneLine(TextStyle::caption, SemanticColor::secondaryLabel), m_header);
    m_hint = new TovanTextBlock(QStringLiteral("Click a card to flip it"),
                                oneLine(TextStyle::caption, SemanticColor::tertiaryLabel), m_header);
    TextBlockStyle emptyStyle = wrapped(TextStyle::body, SemanticColor::secondaryLabel);
    emptyStyle.alignment = Qt::AlignHCenter;
    m_empty = new TovanTextBlock(QStringLiteral("No cards are due in this scope right now."), emptyStyle, this);
    // The first two signals can change which cards are due, so they rebuild the deck, while a flip
    // only turns cards that are already there. Without a model the deck stays on its empty note.
    if (m_model) {
        connect(m_model, &WorkspaceReviewModel::effectiveChanged, this, &ReviewPreviewDeck::refresh);
        connect(m_model, &WorkspaceReviewModel::selectedCanvasIDChanged, this, &ReviewPreviewDeck::refresh);
        connect(m_model, &WorkspaceReviewModel::flippedPreviewIDsChanged, this, &ReviewPreviewDeck::refreshFlips);
    }
    refresh();
}

QDateTime ReviewPreviewDeck::now() const
{
    // A clock set in m_now goes before the model's time, and the system clock is used only when
    // there is neither.
    if (m_now)
        return m_now();
    return m_model ? m_model->currentTime() : QDateTime::currentDateTimeUtc();
}

void ReviewPreviewDeck::refresh()
{
    const QList<WorkspaceReviewCard> due = m_model ? m_model->scopedDueCards() : QList<WorkspaceReviewCard>{};
    const int shown = int(std::min<qsizetype>(due.size(), ReviewTabRules::previewLimit));
    m_count->setText(QStringLiteral("%1 of %2 shown").arg(QString::number(shown), QString::number(due.size())));
    // Cards are kept by id, so one that stays in the preview keeps its widget.
    QList<ReviewPreviewCard*> kept;
    // Starts with all the current widgets, and each match is taken out, so what remains after the
    // loop belongs to cards that left the preview. Taking matches out also keeps one widget from
    // being used for two entries.
    QList<ReviewPreviewCard*> spare = m_cards;
    const QDateTime moment = now();
    for (int i = 0; i < shown; ++i) {
        const WorkspaceReviewCard& card = due[i];
        auto found = std::find_if(spare.begin(), spare.end(), [&](ReviewPreviewCard* c) { return c->card().id == card.id; });
        ReviewPreviewCard* widget = nullptr;
        if (found != spare.end()) {
            widget = *found;
            spare.erase(found);
            if (!(widget->card() == card))
                widget->setCard(card, moment);
        } else {
            widget = new ReviewPreviewCard(card, this);
            // The constructor filled the card by the system clock; this fills it again with the
            // deck's own time, the same moment for the whole pass.
            widget->setCard(card, moment);
            // Copied for the lambda, because card refers into the local due list, which is gone by
            // the time of a click. The click changes only the model, and refreshFlips() then turns
            // the face.
            const QUuid id = card.id;
            connect(widget, &QAbstractButton::clicked, this, [this, id] {
                if (m_model)
                    m_model->togglePreviewFlip(id);
            });
            // A child created after its parent became visible stays hidden until it is shown
            // explicitly.
            widget->show();
        }
        kept << widget;
    }
    // Deletion waits for the event loop, so a widget that is still handling an event when
    // refresh() runs is not destroyed under it.
    for (ReviewPreviewCard* unused : spare)
        unused->deleteLater();
    // Hidden at once, or the old cards would stay painted over the new grid until they are
    // deleted.
    for (ReviewPreviewCard* unused : spare)
        unused->hide();
    m_cards = kept;
    m_empty->setVisible(m_cards.isEmpty());
    // New widgets start on the question face, so the model's flips are applied here.
    // updateGeometry() reports a possibly different height to the layout, and placeCards() is
    // called directly because no resize event comes if the deck keeps its size.
    refreshFlips();
    updateGeometry();
    placeCards();
}

void ReviewPreviewDeck::refreshFlips()
{
    const QSet<QUuid> flipped = m_model ? m_model->flippedPreviewIDs() : QSet<QUuid>{};
    for (ReviewPreviewCard* card : m_cards)
        card->setFlipped(flipped.contains(card->card().id));
}

// The width plays no part, since the title and the count are single lines with 3 between them.
double ReviewPreviewDeck::headerHeight(double) const
{
    return oneLineHeight(m_title) + 3 + oneLineHeight(m_count);
}

// Works out the grid without storing anything, so that heightForWidth() can try widths freely;
// only placeCards() remembers the card height.
ReviewPreviewDeck::Grid ReviewPreviewDeck::gridAt(double contentWidth) const
{
    Grid grid;
    if (m_cards.isEmpty()) {
        grid.height = std::max(emptyMinimum, double(m_empty->heightForWidth(int(contentWidth))));
        return grid;
    }
    grid.columns = ReviewTabRules::deckColumns(contentWidth);
    // Gaps lie only between columns: a content width of 620 in two columns gives (620 - 12) / 2 =
    // 304 per cell. The column count must be at least 1, as it divides here and below.
    grid.cellWidth = std::max(0.0, (contentWidth - cellGap * (grid.columns - 1)) / grid.columns);
    double tallest = 0;
    for (const ReviewPreviewCard* card : m_cards)
        tallest = std::max(tallest, card->naturalHeight(grid.cellWidth));
    // The height last placed goes in along with the tallest card, so the result may depend on
    // both.
    grid.cardHeight = ReviewTabRules::nextPreviewHeight(m_previewCardHeight, tallest);
    // Rounds up to whole rows: five cards in two columns need (5 + 1) / 2 = 3 rows, and at a
    // height of 150 the grid takes 3 * 150 + 2 * 12 = 474.
    const int rows = int((m_cards.size() + grid.columns - 1) / grid.columns);
    grid.height = rows * grid.cardHeight + (rows - 1) * cellGap;
    return grid;
}

// Must add up the same parts as placeCards(): a header of 50 and a grid of 474 give 40 + 50 + 16 +
// 474 = 580. Rounding up keeps a fraction of the last row from being cut.
int ReviewPreviewDeck::heightForWidth(int width) const
{
    const double content = std::max(0.0, width - 2 * panelInset);
    return int(std::ceil(2 * panelInset + headerHeight(content) + sectionGap + gridAt(content).height));
}

QSize ReviewPreviewDeck::sizeHint() const
{
    return QSize(600, heightForWidth(600));
}

QSize ReviewPreviewDeck::minimumSizeHint() const
{
    // The height follows the width (heightForWidth); a minimum taken at some other width would
    // only make the scroll area taller than its content.
    return QSize(0, 0);
}

void ReviewPreviewDeck::resizeEvent(QResizeEvent* event)
{
    ReviewPanel::resizeEvent(event);
    placeCards();
}

void ReviewPreviewDeck::placeCards()
{
    if (width() <= 0)
        return;
    const double content = std::max(0.0, width() - 2 * panelInset);
    // Header: "Up next" over the count on the left, the hint on the right on the title's baseline.
    const double header = headerHeight(content);
    m_header->setGeometry(QRectF(panelInset, panelInset, content, header).toAlignedRect());
    const double titleHeight = oneLineHeight(m_title);
    m_title->setGeometry(QRectF(0, 0, naturalWidth(m_title), titleHeight).toAlignedRect());
    m_count->setGeometry(QRectF(0, titleHeight + 3, naturalWidth(m_count), oneLineHeight(m_count)).toAlignedRect());
    const double hintWidth = naturalWidth(m_hint);
    const double baseline = QFontMetricsF(m_title->style().font).ascent();
    // Lowers the hint by the difference between the two ascents: 22 for the title and 12 for the
    // hint put its top at 10.
    const double hintTop = std::max(0.0, baseline - QFontMetricsF(m_hint->style().font).ascent());
    m_hint->setGeometry(QRectF(content - hintWidth, hintTop, hintWidth, oneLineHeight(m_hint)).toAlignedRect());

    const double top = panelInset + header + sectionGap;
    const Grid grid = gridAt(content);
    if (m_cards.isEmpty()) {
        const double h = m_empty->heightForWidth(int(content));
        // Centres the note in the room kept for it: a note 20 high in the minimum of 120 starts 50
        // below the top.
        m_empty->setGeometry(QRectF(panelInset, top + (grid.height - h) / 2, content, h).toAlignedRect());
        return;
    }
    // The stored height feeds the next gridAt(), so a change may alter heightForWidth() and the
    // layout has to ask again. Doing this only on a change lets the layout settle instead of
    // requesting another pass after every placement.
    if (grid.cardHeight != m_previewCardHeight) {
        m_previewCardHeight = grid.cardHeight;
        updateGeometry();
    }
    for (int i = 0; i < m_cards.size(); ++i) {
        // Fills row by row: with three columns, index 4 lands in row 1, column 1.
        const int row = i / grid.columns, column = i % grid.columns;
        const QRectF cell(panelInset + column * (grid.cellWidth + cellGap), top + row * (grid.cardHeight + cellGap),
                          grid.cellWidth, grid.cardHeight);
        m_cards[i]->setGeometry(cell.toAlignedRect());
    }
}

} // namespace tovan
