/*
 * Draws one concept card in the map's scene and turns hovering and clicks on it into tooltips and
 * callbacks. setInputs compares new values with the stored ones and marks texts stale;
 * prepareTexts rebuilds the stale ones when the card is painted or its title lines are read. The
 * zoom is held by reference, so the variable passed in must outlive the card. It decides whether
 * the control, the count line and the resting shadow are present. Painting, hovering and both
 * mouse handlers share controlRect, so the drawn control and its clickable area coincide.
 */
#include "mindmap/view/MindMapNodeView.h"

#include "mindmap/model/MindMapNodeMark.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapNodeMarkPainter.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace tovan {

namespace mindmapnode_detail {

constexpr double cornerRadius = 10;
constexpr double paddingX = 11;
constexpr double paddingY = 8;
constexpr double rowSpacing = 5;
constexpr double markFrame = 9;
constexpr double controlInset = 7;
constexpr double controlMinimum = 18;
constexpr double restingShadowMinimumZoom = 0.6;

QFont captionFont()
{
    // Being function-local, the font is built on first use and not during static initialisation,
    // when no QGuiApplication exists yet. The other fonts here follow the same pattern.
    static const QFont font = [] {
        QFont f = TovanFonts::font(6.7, FontWeight::medium, FontDesign::monospaced);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.05);
        return f;
    }();
    return font;
}

QFont titleFont(bool root)
{
    static const QFont rootFont = TovanFonts::font(14.5, FontWeight::medium, FontDesign::serif);
    static const QFont font = TovanFonts::font(12.5, FontWeight::medium, FontDesign::serif);
    return root ? rootFont : font;
}

QFont countFont()
{
    static const QFont font = TovanFonts::font(7.5, FontWeight::regular);
    return font;
}

QFont controlFont()
{
    static const QFont font = [] {
        QFont f = TovanFonts::font(7.5, FontWeight::semibold, FontDesign::monospaced);
        return f;
    }();
    return font;
}

// Symbols drawn on many cards are rendered once per colour and scaled by the view.
const QPixmap& symbol(const QString& name, const QColor& color)
{
    // The key includes the colour's alpha, so each tint gets its own picture, and entries stay
    // until the program ends. The returned reference points into the hash, where a later insertion
    // can move entries: use it before asking for another symbol.
    static QHash<QString, QPixmap> cache;
    const QString key = name + u'|' + color.name(QColor::HexArgb);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, TovanSymbols::pixmap(name, color, 32, 1));
    return *it;
}

double captionRowHeight() { return markFrame; }

} // namespace mindmapnode_detail

MindMapNodeView::MindMapNodeView(const double& zoom, QGraphicsItem* parent) : QGraphicsObject(parent), m_zoom(zoom)
{
    setAcceptHoverEvents(true);
    // Presses of other buttons are not delivered here and go on to whatever lies beneath the card.
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    setZValue(restingZ);
}

void MindMapNodeView::setInputs(const Inputs& inputs)
{
    // A first call with default inputs also returns here; its texts are still made, because the
    // stale flags start out true.
    if (inputs == m_inputs)
        return;
    // The three flags cascade: a new title layout implies a new caption, and that implies a new
    // count text. For the title, depth matters just as root or not, since titleFont has two
    // choices: moving from depth 2 to 3 keeps the lines, moving from 1 to 0 lays them out again.
    const bool relayout = inputs.title != m_inputs.title || (inputs.point.depth == 0) != (m_inputs.point.depth == 0);
    const bool recaption = relayout || inputs.state != m_inputs.state || inputs.point.depth != m_inputs.point.depth;
    const bool recount = recaption || inputs.evidenceCount != m_inputs.evidenceCount
                         || inputs.descendantCount != m_inputs.descendantCount;
    // Stored after the comparisons above, which need the old values.
    m_inputs = inputs;
    setZValue(m_inputs.selected ? selectedZ : restingZ);
    // Old flags are kept with "or", so a second change before the next paint cannot cancel work
    // the first one asked for.
    m_titleStale = m_titleStale || relayout;
    m_captionStale = m_captionStale || recaption;
    m_countStale = m_countStale || recount;
    update();
}

void MindMapNodeView::prepareTexts() const
{
    if (m_titleStale) {
        layOutTitle();
        m_titleStale = false;
    }
    if (m_captionStale) {
        m_caption.setText(mindMapNode::caption(m_inputs.state, m_inputs.point.depth));
        // Prepared with the font that paint sets later: paint reads the caption's size before
        // drawing it, and QStaticText would lay itself out again for a different font.
        m_caption.prepare(QTransform(), mindmapnode_detail::captionFont());
        m_captionStale = false;
    }
    if (m_countStale) {
        m_countText.setText(
            mindMapNode::countText(m_inputs.point.depth, m_inputs.descendantCount, m_inputs.evidenceCount));
        m_countText.prepare(QTransform(), mindmapnode_detail::countFont());
        m_countStale = false;
    }
}

void MindMapNodeView::layOutTitle() const
{
    using namespace mindmapnode_detail;
    const QFont font = titleFont(m_inputs.point.depth == 0);
    const QFontMetricsF metrics(font);
    m_titleLineHeight = metrics.lineSpacing();
    // On a card 210 wide this leaves 210 - 2 × 11 = 188 for the text.
    const double available = width - 2 * paddingX;
    m_titleLines.clear();
    m_titleTexts.clear();
    // Two lines of a card never need more than the first part of a very long title.
    const QString title = mindMapNode::shownTitle(m_inputs.title);
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        QString text = title.mid(line.textStart(), line.textLength());
        // When the second line stops before the title's end, it is rebuilt from all the text that
        // remains, so the ellipsis shows that something was cut. With 60 characters and lines of
        // 25 and 25, 50 < 60, so everything from character 25 on is elided to the available width.
        // simplified() turns line breaks in that remainder into spaces.
        if (n == 1 && line.textStart() + line.textLength() < title.size())
            text = metrics.elidedText(title.mid(line.textStart()).simplified(), Qt::ElideRight, available);
        m_titleLines.append(text.trimmed());
    }
    layout.endLayout();
    for (const QString& line : std::as_const(m_titleLines)) {
        QStaticText st(line);
        // Without this, a title that looks like markup would be rendered as rich text.
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), font);
        m_titleTexts.append(st);
    }
}

bool MindMapNodeView::hasControl() const
{
    return mindMapNode::hasControl(m_inputs.hasChildren, m_zoom);
}

bool MindMapNodeView::showsCountLine() const
{
    return mindMapNode::showsCountLine(m_zoom);
}

QRectF MindMapNodeView::controlRect() const
{
    using namespace mindmapnode_detail;
    // The right edge stays fixed and the control grows leftwards. On a card 210 wide with nothing
    // collapsed it spans 185 to 203; with a count whose digits take 9 units, the label is 6 + 3 +
    // 9 = 18, the width 28, and it spans 175 to 203. The 6 and 3 must match the sign size and gap
    // in paintControl.
    double w = controlMinimum;
    if (m_inputs.collapsedCount >= 1) {
        const QFontMetricsF metrics(controlFont());
        const double label = 6 + 3 + metrics.horizontalAdvance(QString::number(m_inputs.collapsedCount));
        w = std::max(controlMinimum, label + 10);
    }
    return QRectF(width - controlInset - w, controlInset, w, controlMinimum);
}

QString MindMapNodeView::accessibleText() const
{
    return mindMapNode::accessibilityLabel(m_inputs.title, m_inputs.state, m_inputs.hasGap);
}

QString MindMapNodeView::controlToolTip() const
{
    return mindMapNode::controlTooltip(m_inputs.title, m_inputs.collapsedCount);
}

QRectF MindMapNodeView::boundingRect() const
{
    // Room for the selected card's shadow.
    const double reach = TovanShadow::reach(9);
    // The extra 3 at the bottom covers the selected shadow's downward offset in paint. The
    // rectangle is the same for resting and selected cards, so a change of selection needs no
    // prepareGeometryChange. Anything painted outside it could leave traces in the scene.
    return QRectF(-reach, -reach, width + 2 * reach, height + 2 * reach + 3);
}

QPainterPath MindMapNodeView::shape() const
{
    // The scene uses this outline for hovering and clicks, so the shadow margin inside
    // boundingRect does not react to the pointer.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, height), mindmapnode_detail::cornerRadius,
                        mindmapnode_detail::cornerRadius);
    return path;
}

void MindMapNodeView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    using namespace mindmapnode_detail;
    QPainter& p = *painter;
    // Has to come first: the layout below reads the title's line height and the caption's size.
    prepareTexts();
    const QRectF card(0, 0, width, height);
    const QColor stateColour = mindMapColours::state(m_inputs.state);
    p.setRenderHint(QPainter::Antialiasing);

    if (m_inputs.selected)
        TovanShadow::paintRoundedRect(p, card, cornerRadius, TovanPalette::withAlpha(stateColour, 0.18), 9,
                                      QPointF(0, 3));
    else if (m_zoom >= restingShadowMinimumZoom)
        // A resting card's shadow is 2.5 % opaque and a point deep: below this zoom it cannot be seen,
        // and blitting it for every card of a zoomed-out map is most of a frame.
        TovanShadow::paintRoundedRect(p, card, cornerRadius, TovanPalette::withAlpha(stateColour, 0.025), 2,
                                      QPointF(0, 1));

    const mindMapNode::Border border =
        mindMapNode::border(stateColour, TovanPalette::color(SemanticColor::yellow), m_inputs.highlighted,
                            m_inputs.selected);
    p.setBrush(TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.94));
    p.setPen(QPen(border.color, border.width));
    // A pen is centred on its path, so the outline moves in by half its width to keep the stroke
    // within the card: a border of 2 is inset by 1.
    const double half = border.width / 2;
    p.drawRoundedRect(card.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);

    // The content column, centred in the card's height; a two-line root title with its count line
    // runs a little into the padding rather than past the card.
    const bool counting = showsCountLine();
    // At least one row is reserved, even when there are no title lines.
    const double titleHeight = m_titleLineHeight * std::max<qsizetype>(1, m_titleTexts.size());
    double contentHeight = captionRowHeight() + rowSpacing + titleHeight;
    if (counting)
        contentHeight += rowSpacing + QFontMetricsF(countFont()).height();
    // Content 60 high starts at (76 - 60) / 2 = 8 on a card 76 high; content 74 high would start
    // at 1 and is held at 3.
    double y = std::max(3.0, (height - contentHeight) / 2);

    // The mark of size 6 sits in this frame of 9 with 1.5 to spare on each side.
    const QRectF markFrameRect(paddingX, y, markFrame, markFrame);
    paintMindMapNodeMark(p, markFrameRect,
                         MindMapNodeMark{MindMapNodeMark::kindFor(m_inputs.state), stateColour, 6});
    p.setPen(TovanPalette::withAlpha(stateColour, 0.82));
    p.setFont(captionFont());
    const double captionX = paddingX + markFrame + 5;
    const QSizeF captionSize = m_caption.size();
    p.drawStaticText(QPointF(captionX, y + (markFrame - captionSize.height()) / 2), m_caption);
    // The glyphs are drawn from larger pictures: sampled without smoothing, thin strokes vanish.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_inputs.hasGap) {
        const QRectF glyph(captionX + captionSize.width() + 5, y + 0.5, 8, 8);
        p.drawPixmap(glyph, symbol(QStringLiteral("exclamationmark.triangle"), mindMapColours::learningGap()),
                     QRectF(0, 0, 32, 32));
    }
    y += captionRowHeight() + rowSpacing;

    const QColor titleColour = mindMapNode::titleIsSecondary(m_inputs.state, m_inputs.hasGap)
                                   ? TovanPalette::secondaryLabel()
                                   : TovanPalette::label();
    p.setPen(titleColour);
    p.setFont(titleFont(m_inputs.point.depth == 0));
    // drawStaticText takes the top left corner of the text, not its baseline, so y is the top of
    // each row.
    for (const QStaticText& line : std::as_const(m_titleTexts)) {
        p.drawStaticText(QPointF(paddingX, y), line);
        y += m_titleLineHeight;
    }
    if (counting) {
        y += rowSpacing;
        p.setPen(TovanPalette::tertiaryLabel());
        p.setFont(countFont());
        p.drawStaticText(QPointF(paddingX, y), m_countText);
    }

    // Visibility is stricter than existence: the control can respond to the pointer wherever
    // hasControl is true, but is painted only if controlVisible also agrees, given hover,
    // selection and the collapsed count.
    if (hasControl() && mindMapNode::controlVisible(m_hovering, m_inputs.selected, m_inputs.collapsedCount))
        paintControl(p);
}

void MindMapNodeView::paintControl(QPainter& p) const
{
    using namespace mindmapnode_detail;
    const QRectF r = controlRect();
    const QColor secondary = TovanPalette::secondaryLabel();
    p.setBrush(TovanPalette::withAlpha(secondary, 0.06));
    p.setPen(QPen(TovanPalette::withAlpha(secondary, 0.13), 1));
    // A radius of half the height makes a circle at the minimum size and a pill once a count
    // widens it. The inset of 0.5 keeps the 1-wide outline inside the rectangle.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
    const bool collapsed = m_inputs.collapsedCount >= 1;
    // The minus and plus are stroked: a 7.5-point glyph scaled down from a picture loses its line.
    const double glyph = 6;
    const auto drawSign = [&p, &secondary, glyph](QPointF centre, bool plus) {
        p.setPen(QPen(secondary, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(centre.x() - glyph / 2, centre.y()), QPointF(centre.x() + glyph / 2, centre.y()));
        if (plus)
            p.drawLine(QPointF(centre.x(), centre.y() - glyph / 2), QPointF(centre.x(), centre.y() + glyph / 2));
    };
    if (!collapsed) {
        drawSign(r.center(), false);
        return;
    }
    const QString count = QString::number(m_inputs.collapsedCount);
    const QFontMetricsF metrics(controlFont());
    // Sign, gap and digits are centred as one group. With digits 9 wide the group is 18 in a
    // control 28 wide, leaving 5 at each end; the plus is centred 3 from the group's left and the
    // digits start at 9.
    const double labelWidth = glyph + 3 + metrics.horizontalAdvance(count);
    const double x = r.center().x() - labelWidth / 2;
    drawSign(QPointF(x + glyph / 2, r.center().y()), true);
    p.setPen(secondary);
    p.setFont(controlFont());
    p.drawText(QRectF(x + glyph + 3, r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
}

void MindMapNodeView::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovering = true;
    // Sets the tooltip at once if the pointer enters directly over the control, without waiting
    // for a move.
    hoverMoveEvent(event);
    update();
}

void MindMapNodeView::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const bool overControl = hasControl() && controlRect().contains(event->pos());
    const QString tip = overControl ? controlToolTip() : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

void MindMapNodeView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovering = false;
    setToolTip(QString());
    update();
}

void MindMapNodeView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Remembers where the press began for the release to compare. Accepting the event makes this
    // card the mouse grabber, so the release arrives here even if the pointer has left the card.
    m_pressedOnControl = hasControl() && controlRect().contains(event->pos());
    event->accept();
}

void MindMapNodeView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Releasing outside the card cancels the click. The toggle needs both press and release on the
    // control; any other left release inside the card selects, including one that began on the
    // control and slid off it. hasControl is asked again because the zoom may have changed in
    // between.
    const bool inside = shape().contains(event->pos());
    const bool onControl = m_pressedOnControl && hasControl() && controlRect().contains(event->pos());
    m_pressedOnControl = false;
    if (!inside)
        return;
    // A click on the control never falls through to selection, even when no toggle callback is
    // set.
    if (onControl) {
        // The modifier is read at the click itself.
        if (toggle)
            toggle(event->modifiers().testFlag(Qt::AltModifier));
    } else if (select) {
        select();
    }
}

} // namespace tovan
