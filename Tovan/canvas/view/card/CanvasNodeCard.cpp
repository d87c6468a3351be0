/*
 * Draws one question as a scene item in a collapsed or an expanded form and turns clicks and keys
 * into a selection in the model. Signals from the model and the state store either replace the
 * cached content or drop the cached layout; the next paint or measuring call rebuilds that layout
 * once, and the paint methods read from it. Coordinates are centred on the item's origin. Symbols,
 * orb frames and the collapsed background are kept in function-local statics shared by the cards,
 * so painting belongs on the GUI thread. Painting an animated indicator requests its next frame,
 * which ends the animation for cards that are not painted.
 */
#include "canvas/view/card/CanvasNodeCard.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardOrbTicker.h"
#include "canvas/view/card/CanvasCardPillRow.h"
#include "canvas/view/card/CanvasCardQuestionIndex.h"
#include "canvas/view/card/QuestionRelationshipBadge.h"
#include "canvas/view/question/QuestionAnswerRules.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanThinkingIndicator.h"
#include "ui-kit/TovanThinkingOrb.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHelpEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <QStyleOptionGraphicsItem>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovan {

namespace canvasNodeCardDetail {

// Collapsed form (fixed points).
constexpr double kMarginH = 14;
constexpr double kMarginTop = 15;
constexpr double kMarginBottom = 13;
constexpr double kHeaderHeight = 18;
// Counted from the bottom of the header, so the question starts 15 + 18 + 9 = 42 points below the
// card's top edge.
constexpr double kQuestionTop = 9;
constexpr double kEditorTop = 7;
constexpr double kQuestionLineGap = 2;
// The space kept between the question and the pills while the row can still move down; buildLayout
// lets it shrink once the row reaches its lowest place.
constexpr double kQuestionMinimumGap = 8;
// Expanded form, until its full contents exist: header, divider, reading column.
constexpr double kExpandedHeaderHeight = 68;   // × interface scale
constexpr double kExpandedHeaderPadding = 30;  // × interface scale
constexpr double kReadingColumnWidth = 460;
// Taken off both sides of the column, which leaves 460 - 2 × 28 = 404 points for the wrapped
// title.
constexpr double kReadingPaddingH = 28;
constexpr double kReadingPaddingTop = 30;
constexpr double kReadingPaddingBottom = 25;
constexpr double kTitleSize = 22;
constexpr double kTitleLineGap = 4;
// The answer column beside it, as the content lays it out (heights × interface scale).
constexpr double kAnswerTabsHeight = 46;
constexpr double kAnswerPaddingH = 30;
constexpr double kAnswerPaddingTop = 22;
constexpr double kThinkingMinimumHeight = 300;
constexpr double kThinkingOrbSpeed = 1.5;
const QString kThinkingTitle = QStringLiteral("Thinking…");
// The drag threshold of the canvas, in screen points: a press that travels further is no click.
constexpr double kClickSlop = 2;
// Symbols are rasterised once at this density and scaled by the canvas transform.
constexpr double kSymbolDensity = 4;

// Renders a symbol on first use and returns an implicitly shared copy afterwards. Nothing is
// evicted here, so the cache grows with each new mix of name, colour and size; callers should pass
// sizes from a small fixed set, not sizes that follow the zoom.
QPixmap symbolPixmap(const QString& name, const QColor& color, double size)
{
    static QHash<QString, QPixmap> cache;
    // The colour goes in as hexadecimal ARGB, so a black symbol of size 12 gets a key such as
    // "arrow.turn.down.right|ff000000|12". The size is keyed unrounded although the picture is
    // made at the next whole size.
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
                        QString::number(size);
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, TovanSymbols::pixmap(name, color, int(std::ceil(size)), kSymbolDensity));
    return *it;
}

void drawSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const QPixmap pixmap = symbolPixmap(name, color, rect.width());
    // The source rectangle is given in the pixmap's own pixels, so the whole picture is fitted
    // into the target whatever its density. Only the target's width chose the size, hence a target
    // that is not square would stretch the symbol.
    painter.drawPixmap(rect, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

// Every orb on the canvas shows the same frame at one moment, so one picture per frame serves all
// of them: the clock is read in whole frames and the picture kept until the next.
void drawOrb(QPainter& painter, const QRectF& rect, double speed, ColorScheme scheme)
{
    // The default pixel size is invalid and can't equal a size clamped to at least 1 × 1, so the
    // first call renders a picture.
    struct Frame {
        double phase = -1;
        ColorScheme scheme = ColorScheme::light;
        QSize pixels;
        QImage image;
    };
    // There is a single slot: orbs of different size, speed or scheme drawn in turn replace each
    // other's picture and render again each time.
    static Frame cached;
    // Frames per second. With an interval of 40 ms this is 25, and a clock reading of 1.03 becomes
    // floor(25.75) / 25 = 1.0, so the paints within one frame get exactly the same phase and the
    // equality test below holds.
    const double frames = 1000.0 / CanvasCardOrbTicker::frameIntervalMs;
    const double phase = TovanMotionPreference::shared().reduceMotion()
                             ? TovanThinkingOrb::phaseNow(speed)
                             : TovanThinkingOrb::phaseAt(speed, std::floor(TovanAnimationClock::shared().now() * frames) / frames);
    const QTransform& world = painter.worldTransform();
    // The root of the determinant is the uniform scale of the transform, and the absolute value
    // covers mirroring. The device ratio is not part of the world transform and is multiplied in:
    // zoom 0.5 on a display of ratio 2 gives 0.5 × 2 = 1.
    const double deviceScale = std::sqrt(std::abs(world.determinant())) *
                               (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    // Whole device pixels, so a zoom that changes a little keeps the picture.
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * deviceScale))),
                       std::max(1, int(std::ceil(rect.height() * deviceScale))));
    if (cached.phase != phase || cached.scheme != scheme || cached.pixels != pixels) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter orb(&image);
        // Scales by the rounded pixel size, not by deviceScale, so the orb fills the image to its
        // edges: 18 points at scale 1.3 need 23.4 pixels, get 24, and are drawn at 24 / 18.
        orb.scale(pixels.width() / rect.width(), pixels.height() / rect.height());
        TovanThinkingOrb::paint(orb, QRectF(QPointF(0, 0), rect.size()), phase, scheme);
        orb.end();
        cached = {phase, scheme, pixels, std::move(image)};
    }
    painter.drawImage(rect, cached.image);
}

QHash<QString, QImage>& chromePictures()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

// Counts pictures rendered since the program started, not pictures held; emptying the cache does
// not lower it.
int& chromePictureRenders()
{
    static int renders = 0;
    return renders;
}

struct TextLine {
    QPointF origin;
    QStaticText text;
};

// Plain text is set explicitly because the default format would interpret markup typed into a
// question. The text is laid out here for `font`, but QStaticText does not carry that font, so the
// painter must be given the same one before drawing or the text is laid out again in another.
QStaticText staticText(const QString& text, const QFont& font)
{
    QStaticText result(text);
    result.setTextFormat(Qt::PlainText);
    result.setPerformanceHint(QStaticText::AggressiveCaching);
    result.prepare(QTransform(), font);
    return result;
}

// Wraps `text` to `width`; with `maximumLines` > 0 the last shown line ends in an ellipsis when the
// text goes on. Line origins are relative to the block's top-left.
QList<TextLine> wrapLines(const QString& text, const QFont& font, double width, int maximumLines, double lineGap)
{
    QString prepared = text;
    // QTextLayout breaks at a line separator, not at a newline. One character replaces one
    // character, so the positions in the ranges below fit `prepared` directly.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetricsF metrics(font);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> ranges;
    // The whole text is wrapped even when few lines are wanted, because the number of ranges tells
    // whether anything was cut. Only start and length are kept; the layout itself is not used for
    // drawing.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const bool cut = maximumLines > 0 && ranges.size() > maximumLines;
    if (cut)
        ranges.resize(maximumLines);
    QList<TextLine> lines;
    // Origins mark the top of each line, not its baseline, which is how drawStaticText places
    // text.
    const double step = metrics.height() + lineGap;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        QString shown;
        if (cut && i == ranges.size() - 1) {
            // The last line takes the rest of the text (its line breaks as spaces), cut at the tail.
            QString rest = prepared.mid(ranges[i].first);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            // With "A", "B" and "C" on separate lines and a limit of two, the second line becomes
            // "B C". It gets an ellipsis only if that joined text is wider than `width`.
            shown = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
        } else {
            shown = prepared.mid(ranges[i].first, ranges[i].second);
            // Trailing separators and spaces are cut off so that the measured width covers visible
            // text; paintFar draws its bars from that width.
            while (!shown.isEmpty() && (shown.back() == QChar::LineSeparator || shown.back().isSpace()))
                shown.chop(1);
        }
        lines.append({QPointF(0, i * step), staticText(shown, font)});
    }
    return lines;
}

QColor shadowColor(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace canvasNodeCardDetail


// Everything measured for one form of the card. It depends on the content, the card state, the
// form and the interface scale, so a change to one of these must reset m_layout. Selection and
// colour scheme are left out on purpose: the paint methods read them directly, and changing them
// needs no new measuring.
struct CanvasNodeCard::Layout {
    bool expanded = false;
    double scale = 1;
    QPainterPath outline;

    QRectF badgeRect;
    QFont badgeFont;
    QStaticText badgeText;

    CanvasCardStatusBadge status;
    QRectF statusRect;
    QFont statusFont;
    QStaticText statusText;

    bool showsQuestion = true;
    QFont questionFont;
    QPointF questionOrigin;
    QList<canvasNodeCardDetail::TextLine> questionLines;
    QRectF questionClip;

    bool showsPills = true;
    // All pills of the content. The row refers to them through PlacedPill::index, so the positions
    // in this list must stay as they were when the row was arranged.
    QList<CanvasCardPill> pills;
    // Its rectangles are relative to rowOrigin and are translated when painted, which lets the row
    // shift without being arranged again.
    CanvasCardPillRow::Layout row;
    QPointF rowOrigin;
    QFont pillFont;
    QList<QStaticText> pillTexts; // by placed pill
    QStaticText childText;
};

// Qt calls the slots of a signal in the order they were connected. The index is therefore created
// before any connection is made here; otherwise a card's refresh could look up positions that date
// from before the change.
CanvasNodeCard::CanvasNodeCard(QUuid questionID, NotebookCanvasModel& model, CanvasCardStateStore& states,
                               QGraphicsItem* parent)
    : QGraphicsObject(parent), m_questionID(questionID), m_model(model), m_states(states)
{
    setFlag(ItemIsFocusable);
    setAcceptedMouseButtons(Qt::LeftButton);
    // The index must hear of question changes before this card does.
    CanvasCardQuestionIndex::of(model);

    const auto refresh = [this] { refreshContent(); };
    const auto refreshFor = [this](const QUuid& id) {
        if (id == m_questionID)
            refreshContent();
    };
    connect(&model, &NotebookCanvasModel::questionsChanged, this, refresh);
    // In place: this question, or one whose parent may be this one (the child count). A drag step
    // changes one question of thousands; the other cards only look up their child count.
    connect(&model, &NotebookCanvasModel::questionChanged, this, [this](const QUuid& id) {
        if (id == m_questionID || CanvasCardQuestionIndex::of(m_model).childCount(m_questionID) != m_content.childCount)
            refreshContent();
    });
    connect(&model, &NotebookCanvasModel::sourcesChanged, this, refresh);
    connect(&model, &NotebookCanvasModel::citationsByQuestionChanged, this, refresh);
    connect(&model, &NotebookCanvasModel::citationsChanged, this, refreshFor);
    connect(&model, &NotebookCanvasModel::questionGapContextsByQuestionChanged, this, refresh);
    connect(&model, &NotebookCanvasModel::questionGapContextChanged, this, refreshFor);
    connect(&model, &NotebookCanvasModel::selectedQuestionIDChanged, this, [this] { refreshSelection(); });
    // The editing flag decides whether text and pills are laid out at all, so the layout goes too.
    // Changes of the other state fields take the same path.
    connect(&states, &CanvasCardStateStore::stateChanged, this, [this](const QUuid& id) {
        if (id != m_questionID)
            return;
        m_layout.reset();
        update();
    });
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this, [this] {
        if (m_content.question.answerStatus == CanvasAnswerStatus::streaming)
            update(statusBadgeRect());
    });

    refreshContent();
    // Set directly, since a card that has not been painted yet needs no update.
    m_selected = model.selectedQuestionID() == m_questionID;
}

// Defined after Layout so that the type is complete where the owned layout is destroyed.
CanvasNodeCard::~CanvasNodeCard() = default;

CanvasCardState CanvasNodeCard::cardState() const
{
    return m_states.state(m_questionID);
}

// Collects all a card shows of the model into one comparable value, or nothing when the model has
// no such question. Citations and gap context that are missing from their tables leave the
// defaults in place.
std::optional<CanvasNodeCardContent> CanvasNodeCard::contentOf(NotebookCanvasModel& model, const QUuid& questionID)
{
    CanvasCardQuestionIndex& index = CanvasCardQuestionIndex::of(model);
    const CanvasQuestion* question = index.question(questionID);
    if (!question)
        return std::nullopt;
    CanvasNodeCardContent content;
    // Copied because the index's pointer holds only until the questions change, while the card
    // keeps its content beyond that.
    content.question = *question;
    const CanvasNodeCardPresentation::SourceInfo source = CanvasNodeCardPresentation::source(*question, model.sources());
    content.sourceTitle = source.title;
    content.sourceAvailable = source.available;
    const auto gap = model.questionGapContextsByQuestion().constFind(questionID);
    if (gap != model.questionGapContextsByQuestion().cend())
        content.gapContext = *gap;
    content.citations = model.citationsByQuestion().value(questionID);
    content.childCount = index.childCount(questionID);
    return content;
}

// Has three outcomes: a missing or unchanged question leaves the card alone, a mere move stores
// the content and keeps the layout, and anything else stores it, drops the layout and repaints.
void CanvasNodeCard::refreshContent()
{
    std::optional<CanvasNodeCardContent> made = contentOf(m_model, m_questionID);
    if (!made)
        return; // removed: the scene takes the card away; until then it shows what it last had
    CanvasNodeCardContent next = std::move(*made);
    if (next == m_content)
        return;
    // A card being dragged changes only its saved place, which nothing drawn reads: its measures stay.
    CanvasNodeCardContent placed = m_content;
    placed.question.layoutX = next.question.layoutX;
    placed.question.layoutY = next.question.layoutY;
    // `placed` is the old content with the new position. If it equals `next`, the position was all
    // that changed, for instance layoutX going from 100 to 104, and the new content is stored
    // without a repaint.
    if (placed == next) {
        m_content = std::move(next);
        return;
    }
    // A simpler answer that arrives (or is replaced) is shown at once.
    const std::optional<QString>& simpler = next.question.simplerAnswerText;
    // The id test is meant for the first fill in the constructor, when m_content holds no question
    // yet: a rebuilt card then keeps its stored lens. This must run before m_content is replaced,
    // because it compares old with new and `simpler` refers into `next`. The setter signals back
    // to this card at once, and contentDidChange() below drops the layout again for the new
    // content.
    if (simpler && simpler != m_content.question.simplerAnswerText && m_content.question.id == m_questionID)
        m_states.setAnswerLens(m_questionID, QuestionAnswerLens::simpler);
    m_content = std::move(next);
    contentDidChange();
}

// A repaint is enough here: no measure depends on selection, and boundingRect() reserves room for
// the selected shadow in either case.
void CanvasNodeCard::refreshSelection()
{
    const bool selected = m_model.selectedQuestionID() == m_questionID;
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void CanvasNodeCard::contentDidChange()
{
    m_layout.reset();
    update();
}

void CanvasNodeCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Has to precede the change of m_expanded, which boundingRect() reads; the scene needs to note
    // the old bounds before they change, or its index goes stale and traces of the old form can
    // remain.
    prepareGeometryChange();
    m_expanded = expanded;
    m_layout.reset();
    update();
    Q_EMIT formChanged(expanded);
}

void CanvasNodeCard::setDisplayScale(double zoom)
{
    if (zoom == m_displayScale)
        return;
    // The new zoom is stored in any case, so a card that expands later measures with the current
    // value. The layout is dropped only if the resulting interface scale differs.
    const double before = interfaceScale();
    m_displayScale = zoom;
    // Only the expanded form's sizes follow the zoom.
    if (interfaceScale() != before) {
        m_layout.reset();
        update();
    }
}

void CanvasNodeCard::setExpandedContentShown(bool shown)
{
    if (shown == m_expandedContentShown)
        return;
    m_expandedContentShown = shown;
    if (m_expanded)
        update();
}

double CanvasNodeCard::interfaceScale() const
{
    return CanvasNodeCardPresentation::interfaceScale(m_expanded, m_displayScale);
}

// Centred on the item's origin, so pos() is the middle of the card and a change of form grows it
// evenly to all sides.
QRectF CanvasNodeCard::frameRect() const
{
    const QSizeF s = size();
    return {-s.width() / 2, -s.height() / 2, s.width(), s.height()};
}

QRectF CanvasNodeCard::statusBadgeRect() const
{
    ensureLayout();
    return m_expanded ? QRectF() : m_layout->statusRect;
}

// Gives the lines as drawn, after wrapping and shortening. The list is empty while the inline
// editor is open, as no question text is laid out then.
QStringList CanvasNodeCard::shownQuestionLines() const
{
    ensureLayout();
    QStringList lines;
    for (const canvasNodeCardDetail::TextLine& line : m_layout->questionLines)
        lines.append(line.text.text());
    return lines;
}

// Lists the placed pills in row order. While the editor is open, and in the expanded form, no row
// is arranged and the list is empty.
QStringList CanvasNodeCard::shownPillLabels() const
{
    ensureLayout();
    QStringList labels;
    for (const CanvasCardPillRow::PlacedPill& placed : m_layout->row.pills)
        labels.append(placed.shownLabel);
    return labels;
}

QString CanvasNodeCard::shownChildCount() const
{
    ensureLayout();
    return m_layout->row.childCount ? m_layout->row.childCount->text : QString();
}

double CanvasNodeCard::questionTextBottom() const
{
    ensureLayout();
    // Without lines the question's top is returned, so the result is a usable position even while
    // the editor is open.
    if (m_layout->questionLines.isEmpty())
        return m_layout->questionOrigin.y();
    return m_layout->questionOrigin.y() + m_layout->questionLines.last().origin.y() +
           QFontMetricsF(m_layout->questionFont).height();
}

double CanvasNodeCard::pillRowTop() const
{
    ensureLayout();
    return m_layout->rowOrigin.y();
}

QString CanvasNodeCard::accessibleLabel() const
{
    return CanvasNodeCardPresentation::accessibleLabel(m_content.question);
}

QString CanvasNodeCard::toolTipAt(const QPointF& point) const
{
    if (m_expanded)
        return {};
    const QRectF badge = statusBadgeRect();
    // The badge is widened by 3 points on each side to make it easier to hit: a 14 point badge
    // reacts over 20 points. statusBadgeRect() has already ensured the layout that is read below.
    if (!badge.adjusted(-3, -3, 3, 3).contains(point))
        return {};
    return m_layout->status.toolTip;
}

// Also makes the question the parent for the composer and sets the composer to a follow-up.
// Expansion comes last, so whoever reacts to it finds selection and composer already set.
void CanvasNodeCard::selectQuestion(NotebookCanvasModel& model, const QUuid& questionID)
{
    model.setSelectedQuestionID(questionID);
    model.setComposerParentID(questionID);
    if (model.composerEdgeType() != CanvasEdgeType::followup)
        model.setComposerEdgeType(CanvasEdgeType::followup);
    model.setExpandedQuestionID(questionID);
}

void CanvasNodeCard::activate()
{
    selectQuestion(m_model, m_questionID);
    Q_EMIT activated(m_questionID);
}

// --- layout

void CanvasNodeCard::ensureLayout() const
{
    // Building on demand lets several changes between two paints cost one layout. Every method
    // that reads m_layout must come through here first, or be called by one that did.
    if (!m_layout)
        buildLayout();
}

void CanvasNodeCard::buildLayout() const
{
    auto layout = std::make_unique<Layout>();
    ++m_layoutBuilds;
    const CanvasQuestion& question = m_content.question;
    const QRectF frame = frameRect();
    const CanvasCardState state = m_states.state(m_questionID);
    layout->expanded = m_expanded;
    layout->scale = interfaceScale();
    layout->outline = kit::continuousRoundedRect(frame, m_expanded ? CanvasNodeCardPresentation::expandedCornerRadius
                                                                    : CanvasNodeCardPresentation::collapsedCornerRadius);

    if (!m_expanded) {
        const double left = frame.left() + canvasNodeCardDetail::kMarginH;
        const double width = frame.width() - 2 * canvasNodeCardDetail::kMarginH;
        const double top = frame.top() + canvasNodeCardDetail::kMarginTop;

        const double badgeScale = CanvasNodeCardPresentation::collapsedBadgeScale;
        layout->badgeFont = QuestionRelationshipBadge::font(badgeScale);
        layout->badgeText = canvasNodeCardDetail::staticText(QuestionRelationshipBadge::text(question.edgeType), layout->badgeFont);
        const QSizeF badgeSize = QuestionRelationshipBadge::size(question.edgeType, badgeScale);
        // Centres the badge in the header: a badge 14 points high in the 18 point header sits (18
        // - 14) / 2 = 2 points below the margin.
        layout->badgeRect = QRectF(QPointF(left, top + (canvasNodeCardDetail::kHeaderHeight - badgeSize.height()) / 2), badgeSize);

        layout->status = CanvasNodeCardPresentation::statusBadge(question.answerStatus);
        QSizeF statusSize;
        // An orb and a symbol are square, sized by diameter and font size, while text is measured.
        // The width found here then sets the left edge, so that each kind ends flush with the
        // right margin.
        switch (layout->status.kind) {
        case CanvasCardStatusKind::orb:
            statusSize = QSizeF(layout->status.orbDiameter, layout->status.orbDiameter);
            break;
        case CanvasCardStatusKind::symbol:
            statusSize = QSizeF(layout->status.fontSize, layout->status.fontSize);
            break;
        case CanvasCardStatusKind::text: {
            layout->statusFont = layout->status.font();
            layout->statusText = canvasNodeCardDetail::staticText(layout->status.text, layout->statusFont);
            statusSize = layout->statusText.size();
            break;
        }
        }
        layout->statusRect = QRectF(QPointF(left + width - statusSize.width(), top + (canvasNodeCardDetail::kHeaderHeight - statusSize.height()) / 2),
                                    statusSize);

        // While the inline editor is open it takes the place of the text and the pills.
        layout->showsQuestion = !state.editing;
        layout->showsPills = !state.editing;
        // The resting place of the row, 13 points above the bottom edge. It is computed even while
        // editing, because the clip below is derived from it.
        layout->rowOrigin = QPointF(left, frame.bottom() - canvasNodeCardDetail::kMarginBottom - CanvasCardPillRow::rowHeight);
        layout->questionOrigin = QPointF(left, top + canvasNodeCardDetail::kHeaderHeight + canvasNodeCardDetail::kQuestionTop);
        // This bottom edge lasts only while the editor is open. With the question shown it is set
        // again once the row has found its final place.
        layout->questionClip = QRectF(layout->questionOrigin,
                                      QPointF(left + width, layout->rowOrigin.y() - canvasNodeCardDetail::kQuestionMinimumGap / 2));
        if (layout->showsQuestion) {
            layout->questionFont = TovanFonts::font(16.5, FontWeight::medium, FontDesign::serif);
            layout->questionLines = canvasNodeCardDetail::wrapLines(question.questionText, layout->questionFont, width, 2, canvasNodeCardDetail::kQuestionLineGap);
            // Two tall lines keep their height and the least gap above the pills: the row then
            // moves down into the bottom margin rather than under the text.
            if (!layout->questionLines.isEmpty()) {
                const double textBottom = layout->questionOrigin.y() + layout->questionLines.last().origin.y() +
                                          QFontMetricsF(layout->questionFont).height();
                // The row may go down until 4 points remain under it instead of 13, so it moves by
                // 9 at most. If it rests at y = 40 and the text ends at 36, it goes to 36 + 8 =
                // 44; text ending at 45 asks for 53 and gets 49, which leaves a gap of 4. The max
                // keeps the upper bound of the clamp from falling below the lower one, which
                // std::clamp requires.
                const double lowest = frame.bottom() - CanvasCardPillRow::rowHeight - 4;
                layout->rowOrigin.setY(std::clamp(textBottom + canvasNodeCardDetail::kQuestionMinimumGap, layout->rowOrigin.y(),
                                                  std::max(lowest, layout->rowOrigin.y())));
            }
            layout->questionClip.setBottom(layout->rowOrigin.y() - 2);
        }
        if (layout->showsPills) {
            layout->pillFont = CanvasCardPillRow::font();
            layout->pills = CanvasNodeCardPresentation::pills(m_content);
            // arrange() decides which pills are placed and with what label. One text is then
            // prepared for each placed pill in the same order, and paintCollapsed relies on that
            // shared position.
            layout->row = CanvasCardPillRow::arrange(layout->pills, m_content.childCount, width, layout->pillFont);
            for (const CanvasCardPillRow::PlacedPill& placed : layout->row.pills)
                layout->pillTexts.append(canvasNodeCardDetail::staticText(placed.shownLabel, layout->pillFont));
            if (layout->row.childCount)
                layout->childText = canvasNodeCardDetail::staticText(layout->row.childCount->text, layout->pillFont);
        }
    } else {
        const double s = layout->scale;
        const double headerHeight = canvasNodeCardDetail::kExpandedHeaderHeight * s;
        layout->badgeFont = QuestionRelationshipBadge::font(s);
        layout->badgeText = canvasNodeCardDetail::staticText(QuestionRelationshipBadge::text(question.edgeType), layout->badgeFont);
        const QSizeF badgeSize = QuestionRelationshipBadge::size(question.edgeType, s);
        layout->badgeRect = QRectF(QPointF(frame.left() + canvasNodeCardDetail::kExpandedHeaderPadding * s,
                                           frame.top() + (headerHeight - badgeSize.height()) / 2),
                                   badgeSize);
        layout->showsPills = false;
        layout->showsQuestion = !state.editing;
        const double columnLeft = frame.left() + canvasNodeCardDetail::kReadingPaddingH;
        // The header grows with the interface scale while the divider and padding do not: at scale
        // 1.5 the title starts 68 × 1.5 + 1 + 30 = 133 points below the top edge.
        const double columnTop = frame.top() + headerHeight + 1 + canvasNodeCardDetail::kReadingPaddingTop;
        layout->questionOrigin = QPointF(columnLeft, columnTop);
        // Spans the full reading column from below the divider to 25 points above the bottom. The
        // title is wrapped without a line limit, so this clip is what ends a very long one.
        layout->questionClip = QRectF(QPointF(frame.left(), frame.top() + headerHeight + 1),
                                      QPointF(frame.left() + canvasNodeCardDetail::kReadingColumnWidth, frame.bottom() - canvasNodeCardDetail::kReadingPaddingBottom));
        if (layout->showsQuestion) {
            layout->questionFont = TovanFonts::font(canvasNodeCardDetail::kTitleSize, FontWeight::medium, FontDesign::serif);
            layout->questionLines = canvasNodeCardDetail::wrapLines(question.questionText, layout->questionFont,
                                              canvasNodeCardDetail::kReadingColumnWidth - 2 * canvasNodeCardDetail::kReadingPaddingH, 0, canvasNodeCardDetail::kTitleLineGap);
        }
    }
    m_layout = std::move(layout);
}

// --- painting

QPointF CanvasNodeCard::collapsedEditorOrigin()
{
    using namespace canvasNodeCardDetail;
    // Measured from the card's top-left corner, unlike the layout, which is centred: 14 across and
    // 15 + 18 + 7 = 40 down.
    return {kMarginH, kMarginTop + kHeaderHeight + kEditorTop};
}

double CanvasNodeCard::collapsedEditorHeight()
{
    // What is left of the collapsed height after 40 points above the editor and 13 below it. These
    // constants are shared with buildLayout, so the editor follows the header if that changes.
    return CanvasNodeCardPresentation::collapsedSize.height() - collapsedEditorOrigin().y() - canvasNodeCardDetail::kMarginBottom;
}

double CanvasNodeCard::collapsedEditorWidth()
{
    return CanvasNodeCardPresentation::collapsedSize.width() - 2 * canvasNodeCardDetail::kMarginH;
}

QRectF CanvasNodeCard::boundingRect() const
{
    // Room for the larger of the form's two shadows and half the border.
    const CanvasCardShadow shadow =
        m_expanded ? CanvasNodeCardPresentation::expandedShadow() : CanvasNodeCardPresentation::collapsedShadow(true);
    const double reach = TovanShadow::reach(shadow.radius) + 1;
    // Only a downward offset is allowed for. A shadow shifted sideways or upwards would need extra
    // room on that side, since painting outside these bounds leaves traces. The collapsed
    // background picture has the same extent.
    return frameRect().adjusted(-reach, -reach, reach, reach + shadow.offset.y());
}

QPainterPath CanvasNodeCard::shape() const
{
    // Leaves out the shadow and the outer corners. Clicks and context menus are tested against
    // this outline, so a press on the shadow does not open the card.
    return kit::continuousRoundedRect(frameRect(), m_expanded ? CanvasNodeCardPresentation::expandedHitRadius
                                                              : CanvasNodeCardPresentation::collapsedHitRadius);
}

void CanvasNodeCard::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    ensureLayout();
    ++m_paints;
    // The widget is null when the scene is rendered to something other than a view; the palette's
    // current scheme stands in then.
    const ColorScheme scheme = widget ? colorSchemeOf(widget) : TovanPalette::currentScheme();
    const double detail = option ? option->levelOfDetailFromTransform(painter->worldTransform()) : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The expanded form has no simplified version and is drawn in full at any zoom. The save and
    // restore around the branches let the methods below leave pen, brush and font changed.
    if (m_expanded) {
        paintExpanded(*painter, scheme);
    } else if (detail < farDetail) {
        paintFar(*painter, scheme);
    } else {
        paintCollapsed(*painter, scheme);
        paintStatusBadge(*painter, scheme);
    }
    painter->restore();
}

void CanvasNodeCard::paintFar(QPainter& painter, ColorScheme scheme) const
{
    // Too small to read: the card's shape, colours and the run of its text, without glyphs or a
    // moving orb, so a whole notebook in view stays cheap to draw.
    const Layout& layout = *m_layout;
    paintCollapsedChrome(painter, scheme);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuestionRelationshipBadge::color(m_content.question.edgeType));
    painter.drawRect(layout.badgeRect);
    if (layout.showsQuestion) {
        painter.setBrush(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, scheme), 0.3));
        // Each bar starts 30% down its line and covers 45% of the height: for a font 20 points
        // high it runs from 6 to 15, roughly where the letters would be.
        const double height = QFontMetricsF(layout.questionFont).height();
        for (const canvasNodeCardDetail::TextLine& line : layout.questionLines) {
            const QPointF origin = layout.questionOrigin + line.origin;
            painter.drawRect(QRectF(origin.x(), origin.y() + height * 0.3, line.text.size().width(), height * 0.45));
        }
    }
    for (const CanvasCardPillRow::PlacedPill& placed : layout.row.pills) {
        const CanvasCardPill& pill = layout.pills[placed.index];
        // There is no outline at this size, so the fill takes the opacity of the stroke to keep
        // the pill visible.
        painter.setBrush(TovanPalette::withAlphaScaled(pill.colorIn(scheme), pill.strokeOpacity));
        painter.drawRect(placed.rect.translated(layout.rowOrigin));
    }
    // An orb becomes a still dot and requests no frame, so cards seen from afar cause no
    // animation. A symbol or text status is left out.
    if (layout.status.kind == CanvasCardStatusKind::orb) {
        painter.setBrush(TovanPalette::color(SemanticColor::tertiaryLabel, scheme));
        painter.drawEllipse(layout.statusRect);
    }
}

void CanvasNodeCard::paintCollapsed(QPainter& painter, ColorScheme scheme) const
{
    const Layout& layout = *m_layout;
    paintCollapsedChrome(painter, scheme);

    QuestionRelationshipBadge::paint(painter, layout.badgeRect, m_content.question.edgeType,
                                     CanvasNodeCardPresentation::collapsedBadgeScale, layout.badgeFont, layout.badgeText);

    if (layout.showsQuestion) {
        // Saved and restored around the text so that the question's clip does not cut off the
        // pills painted next.
        painter.save();
        painter.setClipRect(layout.questionClip);
        painter.setFont(layout.questionFont);
        painter.setPen(TovanPalette::color(SemanticColor::label, scheme));
        for (const canvasNodeCardDetail::TextLine& line : layout.questionLines)
            painter.drawStaticText(layout.questionOrigin + line.origin, line.text);
        painter.restore();
    }

    if (layout.showsPills) {
        painter.setFont(layout.pillFont);
        for (qsizetype i = 0; i < layout.row.pills.size(); ++i) {
            // Two indexes are in play: `i` selects the prepared text, which runs parallel to the
            // placed pills, while placed.index selects the pill in the full list. They differ as
            // soon as a pill is skipped or reordered.
            const CanvasCardPillRow::PlacedPill& placed = layout.row.pills[i];
            const CanvasCardPill& pill = layout.pills[placed.index];
            const QColor color = pill.colorIn(scheme);
            const QRectF rect = placed.rect.translated(layout.rowOrigin);
            const QPainterPath shape = kit::continuousRoundedRect(rect, CanvasCardPillRow::cornerRadius);
            painter.fillPath(shape, TovanPalette::withAlphaScaled(color, pill.fillOpacity));
            painter.strokePath(shape, QPen(TovanPalette::withAlphaScaled(color, pill.strokeOpacity),
                                           CanvasCardPillRow::strokeWidth));
            // The dot opacity is dereferenced without a check, so arrange() may place a dot only
            // for a pill that has one.
            if (placed.dot) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(TovanPalette::withAlphaScaled(color, *pill.dotOpacity));
                painter.drawEllipse(placed.dot->translated(layout.rowOrigin));
            }
            const QRectF label = placed.labelRect.translated(layout.rowOrigin);
            const QStaticText& text = layout.pillTexts[i];
            // Static text is placed by its top-left corner, so half its height is taken off the
            // label's centre.
            const QPointF textOrigin(label.left(), label.center().y() - text.size().height() / 2);
            painter.setPen(TovanPalette::withAlphaScaled(color, pill.textOpacity));
            painter.drawStaticText(textOrigin, text);
            if (pill.struckThrough) {
                const double y = label.center().y();
                painter.setPen(QPen(TovanPalette::withAlphaScaled(color, 0.75), 1));
                // The stroke ends with the shorter of text and label, so it does not run on into
                // empty space or past the label.
                painter.drawLine(QPointF(label.left(), y),
                                 QPointF(label.left() + std::min(text.size().width(), label.width()), y));
            }
        }
        if (const auto& child = layout.row.childCount) {
            const QColor ink = scheme == ColorScheme::light ? QColor(Qt::black)
                                                            : TovanPalette::color(SemanticColor::label, scheme);
            const QRectF symbol = child->symbolRect.translated(layout.rowOrigin);
            canvasNodeCardDetail::drawSymbol(painter, symbol, QStringLiteral("arrow.turn.down.right"), ink);
            const QRectF textRect = child->textRect.translated(layout.rowOrigin);
            painter.setPen(ink);
            painter.drawStaticText(QPointF(textRect.left(), textRect.center().y() - layout.childText.size().height() / 2),
                                   layout.childText);
        }
    }

}

// Needs a collapsed card whose layout is already built, because the outline comes from m_layout;
// paint() sees to both.
void CanvasNodeCard::paintCollapsedChrome(QPainter& painter, ColorScheme scheme) const
{
    // Shadow, background and border look the same on every card of one relationship and selection,
    // so one picture per look and device scale serves them all: a card's repaint blits it.
    const QRectF bounds = boundingRect();
    const QTransform& world = painter.worldTransform();
    const double deviceScale =
        std::sqrt(std::abs(world.determinant())) * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const QSize pixels(std::max(1, int(std::ceil(bounds.width() * deviceScale))),
                       std::max(1, int(std::ceil(bounds.height() * deviceScale))));
    const CanvasCardStroke border = CanvasNodeCardPresentation::collapsedBorder(m_content.question.edgeType, m_selected, scheme);
    const QColor fill = TovanPalette::color(SemanticColor::windowBackground, scheme);
    // A key looks like "ff1e90ff 1.5 ffffffff 320x190 s". Whatever alters the picture must be part
    // of it, or cards would show each other's look. The closing "s" is needed because the shadow
    // follows selection even where border and fill might agree. Corner radius and frame are left
    // out, being the same for the collapsed cards.
    const QString key = QStringLiteral("%1 %2 %3 %4x%5")
                            .arg(border.color.rgba(), 8, 16)
                            .arg(border.width)
                            .arg(fill.rgba(), 8, 16)
                            .arg(pixels.width())
                            .arg(pixels.height()) +
                        (m_selected ? QStringLiteral(" s") : QString());
    auto& pictures = canvasNodeCardDetail::chromePictures();
    auto found = pictures.constFind(key);
    if (found == pictures.cend()) {
        // The cache is emptied as a whole when a 50th picture is about to be added. This
        // invalidates `found`, which is set anew by the insert below.
        if (pictures.size() > 48) // zooming leaves pictures of scales no longer shown
            pictures.clear();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter picture(&image);
        picture.setRenderHint(QPainter::Antialiasing);
        // Scaled by hand: a picture's pixel ratio below 1 (a far zoom) would not paint.
        picture.scale(pixels.width() / bounds.width(), pixels.height() / bounds.height());
        // Applied after the scale, so it acts in card units: the top-left of the bounds, which is
        // negative in centred coordinates, lands on pixel 0, 0.
        picture.translate(-bounds.topLeft());
        const QRectF frame = frameRect();
        const double radius = CanvasNodeCardPresentation::collapsedCornerRadius;
        const CanvasCardShadow shadow = CanvasNodeCardPresentation::collapsedShadow(m_selected);
        TovanShadow::paintRoundedRect(picture, frame, radius, canvasNodeCardDetail::shadowColor(shadow.opacity),
                                      shadow.radius, shadow.offset);
        const QPainterPath& outline = m_layout->outline;
        picture.fillPath(outline, fill);
        picture.strokePath(outline, QPen(border.color, border.width));
        picture.end();
        found = pictures.insert(key, image);
        ++canvasNodeCardDetail::chromePictureRenders();
    }
    // Drawing into the bounds undoes the rounding up to whole pixels, so the picture covers
    // exactly the area it was made for.
    painter.drawImage(bounds, *found);
}

int CanvasNodeCard::chromePictureCount()
{
    return canvasNodeCardDetail::chromePictureRenders();
}

void CanvasNodeCard::paintShadow(QPainter& painter) const
{
    // The blurred picture is kept by the card, so a repaint only blits it.
    const CanvasCardShadow shadow = m_expanded ? CanvasNodeCardPresentation::expandedShadow()
                                               : CanvasNodeCardPresentation::collapsedShadow(m_selected);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double radius =
        m_expanded ? CanvasNodeCardPresentation::expandedCornerRadius : CanvasNodeCardPresentation::collapsedCornerRadius;
    const QRectF frame = frameRect();
    // Form, selection and device ratio decide whether the pixmap still fits. Zoom is not among
    // them: the painter's transform scales the kept picture, which spares a new blur at each zoom
    // step.
    if (m_shadow.pixmap.isNull() || m_shadow.expanded != m_expanded || m_shadow.selected != m_selected ||
        m_shadow.devicePixelRatio != dpr) {
        m_shadow = {m_expanded, m_selected, dpr,
                    TovanShadow::pixmap(frame.size(), radius, canvasNodeCardDetail::shadowColor(shadow.opacity), shadow.radius, dpr)};
    }
    const double margin = TovanShadow::reach(shadow.radius);
    // The pixmap extends beyond the frame by the blur's reach, so it is drawn that much further up
    // and left before the offset is added.
    painter.drawPixmap(frame.topLeft() + shadow.offset - QPointF(margin, margin), m_shadow.pixmap);
}

// The orb's animation runs through painting itself: each paint asks for one more frame. A card
// that leaves the view or is drawn in its far form no longer gets here and so drops out of the
// loop.
void CanvasNodeCard::paintStatusBadge(QPainter& painter, ColorScheme scheme)
{
    const Layout& layout = *m_layout;
    const CanvasCardStatusBadge& status = layout.status;
    switch (status.kind) {
    case CanvasCardStatusKind::orb:
        canvasNodeCardDetail::drawOrb(painter, layout.statusRect, status.orbSpeed, scheme);
        ++m_orbFrames;
        // Painted, so on screen: ask for the next frame. Still under reduced motion.
        if (!TovanMotionPreference::shared().reduceMotion())
            CanvasCardOrbTicker::shared().requestFrame(this, layout.statusRect);
        break;
    case CanvasCardStatusKind::symbol:
        canvasNodeCardDetail::drawSymbol(painter, layout.statusRect, status.text, status.colorIn(scheme));
        break;
    case CanvasCardStatusKind::text:
        painter.setFont(layout.statusFont);
        painter.setPen(status.colorIn(scheme));
        painter.drawStaticText(layout.statusRect.topLeft(), layout.statusText);
        break;
    }
}

// Gives the place of the thinking indicator, or nothing if the card is collapsed, its real
// contents are shown, or the answer column would show something other than thinking. That choice
// is left to the same question, citations, streamed text and lens that describe the answer.
std::optional<QRectF> CanvasNodeCard::standInThinkingRect() const
{
    using namespace canvasNodeCardDetail;
    if (!m_expanded || m_expandedContentShown)
        return std::nullopt;
    std::optional<QString> streamed;
    const auto found = m_model.streamingText().constFind(m_questionID);
    if (found != m_model.streamingText().cend())
        streamed = *found;
    const questionAnswer::ContentChoice choice =
        questionAnswer::chooseContent(m_content.question, m_content.citations, streamed, cardState().answerLens);
    if (choice.kind != questionAnswer::ContentKind::thinking)
        return std::nullopt;
    // The answer column as the content lays it out: tabs, then the padded answer whose thinking
    // frame centres the indicator.
    const double s = interfaceScale();
    const QRectF frame = frameRect();
    const double left = frame.left() + kReadingColumnWidth + 1 + kAnswerPaddingH;
    // At scale 1 the area starts 460 + 1 + 30 = 491 points from the left edge and 68 + 1 + 46 + 22
    // = 137 from the top. Being 300 high, it puts the indicator's centre 287 points down. The
    // values have to match the real content, or the indicator would jump when that takes over.
    const double top = frame.top() + kExpandedHeaderHeight * s + 1 + kAnswerTabsHeight * s + kAnswerPaddingTop;
    const QRectF thinking(left, top, frame.right() - kAnswerPaddingH - left, kThinkingMinimumHeight * s);
    QRectF indicator(QPointF(), TovanThinkingIndicator::idealSize(kThinkingTitle, s));
    indicator.moveCenter(thinking.center());
    return indicator;
}

void CanvasNodeCard::paintExpanded(QPainter& painter, ColorScheme scheme)
{
    const Layout& layout = *m_layout;
    const QRectF frame = frameRect();
    paintShadow(painter);
    const QPainterPath& outline = layout.outline;
    painter.fillPath(outline, TovanPalette::color(SemanticColor::windowBackground, scheme));
    const CanvasCardStroke border = CanvasNodeCardPresentation::expandedBorder(scheme);
    // The real contents draw header, title and answer themselves, so only the surface and its
    // border are painted here.
    if (m_expandedContentShown) {
        painter.strokePath(outline, QPen(border.color, border.width));
        return;
    }
    painter.save();
    // Keeps the dividers and text inside the rounded corners. The shadow had to be painted before
    // this, since it lies outside the outline.
    painter.setClipPath(outline);

    QuestionRelationshipBadge::paint(painter, layout.badgeRect, m_content.question.edgeType, layout.scale,
                                     layout.badgeFont, layout.badgeText);
    const double headerBottom = frame.top() + canvasNodeCardDetail::kExpandedHeaderHeight * layout.scale;
    const QColor separator = TovanPalette::color(SemanticColor::separator, scheme);
    painter.fillRect(QRectF(frame.left(), headerBottom, frame.width(), 1), separator);
    painter.fillRect(QRectF(frame.left() + canvasNodeCardDetail::kReadingColumnWidth, headerBottom + 1, 1, frame.bottom() - headerBottom - 1),
                     separator);

    if (layout.showsQuestion) {
        // Intersecting keeps the outline's clip in force; replacing it would let the title's
        // rectangle ignore the rounded corners.
        painter.setClipRect(layout.questionClip, Qt::IntersectClip);
        painter.setFont(layout.questionFont);
        painter.setPen(TovanPalette::color(SemanticColor::label, scheme));
        for (const canvasNodeCardDetail::TextLine& line : layout.questionLines)
            painter.drawStaticText(layout.questionOrigin + line.origin, line.text);
    }
    if (const std::optional<QRectF> thinking = standInThinkingRect()) {
        // Replaces the title's clip, which ends with the reading column and would hide an
        // indicator that stands in the answer column to its right.
        painter.setClipPath(outline);
        TovanThinkingIndicator::paint(painter, *thinking, canvasNodeCardDetail::kThinkingTitle, interfaceScale(),
                                      TovanThinkingOrb::phaseNow(canvasNodeCardDetail::kThinkingOrbSpeed), scheme);
        if (!TovanMotionPreference::shared().reduceMotion())
            CanvasCardOrbTicker::shared().requestFrame(this, *thinking);
    }
    painter.restore();
    // Stroked after the restore because a pen straddles its path: under the outline's clip the
    // outer half of the border would be lost.
    painter.strokePath(outline, QPen(border.color, border.width));
}

// --- input

void CanvasNodeCard::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Accepting the press makes this item receive the matching release. The position is noted so
    // the release can tell whether the scene moved the card in between.
    m_pressed = true;
    m_pressPosition = pos();
    event->accept();
}

void CanvasNodeCard::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    // A press that became a drag (the pointer travelled, or the scene moved the card) is no click.
    const QPointF travel = event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton);
    // Travel is in screen points, so the threshold does not change with the zoom: moving by (1, 1)
    // is 1.41 and still a click, (2, 0) reaches 2 and is a drag. The position is compared as well,
    // which catches a card moved by other means during the press.
    const bool moved = std::hypot(travel.x(), travel.y()) >= canvasNodeCardDetail::kClickSlop || pos() != m_pressPosition;
    if (!moved && shape().contains(event->pos()))
        activate();
    event->accept();
}

void CanvasNodeCard::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric keypad carries the keypad modifier, so that one is masked out.
    // Combinations such as Shift+Return count as not plain and go on to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        activate();
        event->accept();
        return;
    }
    QGraphicsObject::keyPressEvent(event);
}

void CanvasNodeCard::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!shape().contains(event->pos())) {
        // Ignoring the event lets the scene offer it to an item underneath, for points that lie in
        // the bounding rectangle but outside the rounded shape.
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT contextMenuRequested(m_questionID, event->screenPos());
}

bool CanvasNodeCard::sceneEvent(QEvent* event)
{
    if (event->type() == QEvent::GraphicsSceneHelp) {
        auto* help = static_cast<QGraphicsSceneHelpEvent*>(event);
        // The event carries a scene position, whereas toolTipAt() expects the card's own centred
        // coordinates.
        const QString tip = toolTipAt(mapFromScene(help->scenePos()));
        if (tip.isEmpty()) {
            // Takes down a tip that is still open from the badge when the pointer now rests
            // elsewhere on the card.
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(help->screenPos(), tip, help->widget());
        event->accept();
        return true;
    }
    return QGraphicsObject::sceneEvent(event);
}

} // namespace tovan
