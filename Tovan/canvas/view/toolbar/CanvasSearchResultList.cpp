/*
 * Shows search results as a scrolling list that builds row widgets only for the part in view.
 * setResults() keeps the rows that would look the same, drops the others and sizes the content for
 * the whole list; buildVisibleRows() then fills the gaps, and does so again on scrolling and
 * resizing. The list holds the hovered question's id, and rows report to it and read it back when
 * painting. The area's hidden scroll bar and a styled indicator mirror each other.
 */
#include "canvas/view/toolbar/CanvasSearchResultList.h"

#include "canvas/view/toolbar/CanvasSearchResultKind.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace tovan {

namespace {
namespace searchresultlist_detail {

constexpr int inset = 12;
constexpr int dotSide = 7;
constexpr int spacing = 9;
constexpr int spacerMinimum = 8;
constexpr int separatorInset = 30;

QFont questionFont() { return TovanFonts::font(11.5, FontWeight::medium); }

QFont kindFont()
{
    QFont font = TovanFonts::font(7.5, FontWeight::medium, FontDesign::monospaced);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// The same rows are kept when a new list shows them unchanged in the same place.
bool showsAlike(const CanvasQuestion& a, const CanvasQuestion& b)
{
    return a.id == b.id && a.questionText == b.questionText && a.parentId == b.parentId && a.edgeType == b.edgeType;
}

QString rgba(const QColor& c)
{
    // The four parts are written as whole numbers from 0 to 255, alpha included, as Qt style
    // sheets accept them.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace searchresultlist_detail
} // namespace

// --- row

CanvasSearchResultRow::CanvasSearchResultRow(CanvasSearchResultList& list, const CanvasQuestion& question, int index,
                                             bool last, QWidget* parent)
    : QAbstractButton(parent), m_list(list), m_question(question), m_index(index), m_last(last)
{
    // A click on a row leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(canvasSearch::resultAccessibleName(question));
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A local copy, so that the receivers' question does not depend on what becomes of this
        // row during the signal.
        const CanvasQuestion chosen = m_question;
        Q_EMIT m_list.resultClicked(chosen);
    });
}

// Hover goes by question id, so a row rebuilt for the same question still shows it.
bool CanvasSearchResultRow::isHovered() const { return m_list.hoveredID() == m_question.id; }

void CanvasSearchResultRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_list.setHoveredID(m_question.id);
}

void CanvasSearchResultRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // If another row has already set its own id, a late leave from this one must not erase it.
    if (isHovered())
        m_list.setHoveredID(std::nullopt);
}

void CanvasSearchResultRow::paintEvent(QPaintEvent*)
{
    using namespace searchresultlist_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const CanvasSearchResultKind kind = searchResultKind(m_question);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());

    if (isHovered()) {
        // The clip is meant for the hover fill alone; restore() lifts it before the separator and
        // texts are drawn.
        p.save();
        if (m_list.outline)
            p.setClipPath(m_list.outline(this));
        p.fillRect(bounds, TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, scheme), 0.07));
        p.restore();
    }

    // Drawn over the row's last pixel line, so that n rows take exactly 44 × n points.
    if (!m_last) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(separatorInset, bounds.height() - 1, std::max(0.0, bounds.width() - separatorInset), 1),
                   TovanPalette::color(SemanticColor::separator, scheme));
        p.setRenderHint(QPainter::Antialiasing);
    }

    const double midY = bounds.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(kind.color);
    p.drawEllipse(QRectF(inset, midY - dotSide / 2.0, dotSide, dotSide));

    const QFont labelFont = kindFont();
    const QString label = kind.label.toUpper();
    const QFontMetricsF labelMetrics(labelFont);
    // Rounded up, so that the label's rectangle is never narrower than its text.
    const double labelWidth = std::ceil(labelMetrics.horizontalAdvance(label));
    const QRectF labelRect(bounds.width() - inset - labelWidth, 0, labelWidth, bounds.height());
    p.setFont(labelFont);
    p.setPen(kind.color);
    p.drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);

    const QFont textFont = questionFont();
    const QFontMetricsF textMetrics(textFont);
    const double textLeft = inset + dotSide + spacing;
    // What is left between the dot and the label. In a row 304 wide with a label of 50, the label
    // starts at 242 and the text at 28, which leaves 242 - 9 - 8 - 9 - 28 = 188. A very narrow row
    // gives 0, not a negative width.
    const double textWidth = std::max(0.0, labelRect.left() - spacing - spacerMinimum - spacing - textLeft);
    // One line: line breaks in a question show as spaces.
    QString text = m_question.questionText;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.setFont(textFont);
    p.setPen(TovanPalette::color(SemanticColor::label, scheme));
    p.drawText(QRectF(textLeft, 0, textWidth, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               textMetrics.elidedText(text, Qt::ElideRight, textWidth));
}

// --- list

CanvasSearchResultList::CanvasSearchResultList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The area's own bar keeps the range and takes the wheel; the indicator shows it over the rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's size is set by hand from the number of results, since most of the rows may not
    // exist.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setWidget(new QWidget);
    // setWidget turns the content's background filling on; the panel's own background shows through.
    widget()->setAutoFillBackground(false);
    // A child of the area and not of the scrolled content, so it stays in place while the rows
    // move.
    m_indicator = new QScrollBar(Qt::Vertical, this);
    m_indicator->setFocusPolicy(Qt::NoFocus);
    QScrollBar* bar = verticalScrollBar();
    const auto followRange = [this, bar] {
        m_indicator->setPageStep(bar->pageStep());
        m_indicator->setSingleStep(bar->singleStep());
        m_indicator->setRange(bar->minimum(), bar->maximum());
        // The knob's colour depends on whether there is anything to scroll, so a new range needs a
        // new style.
        styleIndicator();
    };
    // Run once by hand, as rangeChanged reports later changes only.
    followRange();
    connect(bar, &QScrollBar::rangeChanged, this, followRange);
    // The two bars set each other. This ends by itself, because setValue() signals only when the
    // value really changes.
    connect(bar, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    connect(m_indicator, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(bar, &QScrollBar::valueChanged, this, &CanvasSearchResultList::buildVisibleRows);
    styleIndicator();
}

QList<CanvasSearchResultRow*> CanvasSearchResultList::builtRows() const
{
    QList<int> indexes = m_rows.keys();
    // Sorted, so that the rows come back from top to bottom whatever order the keys have.
    std::sort(indexes.begin(), indexes.end());
    QList<CanvasSearchResultRow*> rows;
    for (int i : indexes)
        rows.append(m_rows.value(i));
    return rows;
}

void CanvasSearchResultList::setResults(QList<CanvasQuestion> results)
{
    using namespace searchresultlist_detail;
    const qsizetype count = results.size();
    // Rows whose question, place and separator are unchanged stay; the others go.
    QList<int> stale;
    // Must run before m_results is replaced, as it compares old with new. The indexes are only
    // collected here, because dropping a row changes the container being walked.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const int i = it.key();
        // The last row has no separator. When a list grows from 3 to 5, row 2 is rebuilt even if
        // its question is the same.
        const bool wasLast = i == m_results.size() - 1;
        if (i >= count || !showsAlike(m_results[i], results[i]) || wasLast != (i == count - 1))
            stale.append(i);
    }
    m_results = std::move(results);
    for (int i : stale)
        dropRow(i);
    for (CanvasSearchResultRow* row : std::as_const(m_rows))
        row->update();
    widget()->setFixedSize(viewport()->width(), int(canvasSearch::rowHeight * count));
    setFixedHeight(canvasSearch::listHeight(int(count)));
    // Needed even if no size changed: a new list of equal length may have left gaps where rows
    // were dropped.
    buildVisibleRows();
}

void CanvasSearchResultList::dropRow(int index)
{
    // Taken out at once, so that a new row can be put at this index before the old widget is
    // deleted. An index without a row does nothing.
    CanvasSearchResultRow* row = m_rows.take(index);
    if (!row)
        return;
    // Later: the row may be the one whose click is being handled.
    row->hide();
    row->deleteLater();
}

void CanvasSearchResultList::buildVisibleRows()
{
    const int count = int(m_results.size());
    const int top = verticalScrollBar()->value();
    // The viewport may not have its new height yet when this follows setResults(), so the height
    // the list is going to have counts as well.
    const int height = std::max(viewport()->height(), canvasSearch::listHeight(count));
    const int first = std::clamp(top / canvasSearch::rowHeight, 0, std::max(0, count - 1));
    // With 20 results, a scroll position of 100 and a height of 308, first is 100 / 44 = 2 and
    // last is 407 / 44 = 9. An empty list gives last = -1, so each remaining row is dropped and
    // none is built.
    const int last = std::min(count - 1, (top + height - 1) / canvasSearch::rowHeight);
    // keys() returns a copy, so rows can be dropped during the loop.
    for (int i : m_rows.keys())
        if (i < first || i > last)
            dropRow(i);
    const int width = viewport()->width();
    for (int i = first; i <= last; ++i) {
        if (m_rows.contains(i))
            continue;
        auto* row = new CanvasSearchResultRow(*this, m_results[i], i, i == count - 1, widget());
        row->setGeometry(0, i * canvasSearch::rowHeight, width, canvasSearch::rowHeight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        m_rows.insert(i, row);
    }
}

void CanvasSearchResultList::setHoveredID(std::optional<QUuid> id)
{
    if (id == m_hoveredID)
        return;
    m_hoveredID = id;
    // Both the row that loses the hover and the one that gains it must repaint.
    for (CanvasSearchResultRow* row : std::as_const(m_rows))
        row->update();
    Q_EMIT hoveredIDChanged();
}

void CanvasSearchResultList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    constexpr int indicatorWidth = 9;
    m_indicator->setGeometry(width() - indicatorWidth, 0, indicatorWidth, height());
    // Raised above the viewport, which covers the same area.
    m_indicator->raise();
    const int width = viewport()->width();
    widget()->setFixedSize(width, int(canvasSearch::rowHeight * m_results.size()));
    // Kept rows need the new width too; buildVisibleRows() skips the ones that exist.
    for (CanvasSearchResultRow* row : std::as_const(m_rows))
        row->setGeometry(0, row->index() * canvasSearch::rowHeight, width, canvasSearch::rowHeight);
    buildVisibleRows();
}

void CanvasSearchResultList::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // The colour is written into the style sheet as text and does not follow the palette by
    // itself.
    if (event->type() == QEvent::PaletteChange)
        styleIndicator();
}

void CanvasSearchResultList::styleIndicator()
{
    using namespace searchresultlist_detail;
    // Slim and always in place; over a list that fits it shows no knob.
    QScrollBar* bar = m_indicator;
    const ColorScheme scheme = colorSchemeOf(this);
    const bool scrolls = bar->maximum() > bar->minimum();
    const QColor handle = scrolls ? TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.6)
                                  : QColor(Qt::transparent);
    const QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: 9px; margin: 4px 3px 4px 0px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                                         "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                              .arg(rgba(handle));
    // Setting a sheet makes Qt restyle the bar, so an equal one is skipped.
    if (bar->styleSheet() != sheet)
        bar->setStyleSheet(sheet);
}

} // namespace tovan
