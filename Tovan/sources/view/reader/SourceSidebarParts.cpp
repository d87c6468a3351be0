/*
 * Supplies the building blocks of the sidebar's lists: a paragraph that wraps, marks and cuts its
 * text, a clickable card, a column that builds its rows as they come near the viewport, and the
 * small header and hint labels. SidebarLazyColumn::setRows() takes keys and a builder; relayout()
 * then has place() build and measure the rows near the scroll position, using an estimated height
 * for the rest, and reports the rows in view through rowOnScreen. Scrolling, resizing and layout
 * changes inside a row lead back to relayout(). Cards report mouse input through callbacks and
 * leave it to their owner to set the hovered look.
 */
#include "sources/view/reader/SourceSidebarParts.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

// ---- Paragraph --------------------------------------------------------------------------------------

SidebarParagraph::SidebarParagraph(QString text, QFont font, int maxLines, double lineSpacing,
                                   QList<readertext::Utf16Range> marks, QColor markColor)
    : m_text(std::move(text)), m_font(std::move(font)), m_maxLines(std::max(1, maxLines)), m_lineSpacing(lineSpacing),
      m_marks(std::move(marks)), m_markColor(markColor)
{
    // One paragraph: line breaks of the text wrap as spaces would.
    m_text.replace(QChar::LineFeed, QChar::LineSeparator);
}

// Defaulted here, where QTextLayout is a complete type, which destroying the owned layouts
// requires.
SidebarParagraph::~SidebarParagraph() = default;
SidebarParagraph::SidebarParagraph(SidebarParagraph&&) noexcept = default;
SidebarParagraph& SidebarParagraph::operator=(SidebarParagraph&&) noexcept = default;

namespace {
// Cuts the marks to the stretch of text that starts at `from` and makes them relative to it. A
// mark at 10 of length 6, cut to a stretch from 12 of length 20, covers 12 to 16 and becomes start
// 0, length 4. Marks outside the stretch are left out.
QList<QTextLayout::FormatRange> formats(const QList<readertext::Utf16Range>& marks, const QColor& color,
                                        qsizetype from, qsizetype length)
{
    QList<QTextLayout::FormatRange> out;
    for (const readertext::Utf16Range& m : marks) {
        const qsizetype start = std::max(m.location, from);
        const qsizetype end = std::min(m.location + m.length, from + length);
        if (end <= start)
            continue;
        QTextLayout::FormatRange r;
        r.start = int(start - from);
        r.length = int(end - start);
        r.format.setBackground(color);
        out.append(r);
    }
    return out;
}
} // namespace

// Breaks the text into at most m_maxLines lines and works out the height. The result is kept for
// the last width, so height() followed by paint() at the same width lays out once; a difference
// under half a pixel counts as the same width.
void SidebarParagraph::layOut(double width) const
{
    if (m_layout && std::abs(width - m_width) < 0.5)
        return;
    m_width = width;
    m_lastLine.reset();
    m_layout = std::make_unique<QTextLayout>(m_text, m_font);
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats(m_marks, m_markColor, 0, m_text.size()));
    const QFontMetricsF metrics(m_font);
    // Every line gets the same pitch from the font's metrics, whatever height the individual line
    // reports.
    const double lineHeight = metrics.height() + m_lineSpacing;
    double y = 0;
    int lines = 0;
    m_layout->beginLayout();
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        ++lines;
        // True on the last allowed line when text is left over: with four lines allowed and 200
        // characters, a fourth line from 120 to 160 runs on.
        const bool runsOn = lines == m_maxLines && line.textStart() + line.textLength() < m_text.size();
        if (runsOn) {
            // The rest goes on one line cut short; its marks stay with their letters.
            const qsizetype start = line.textStart();
            const QString rest = m_text.mid(start);
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, std::max(1.0, width));
            m_lastLine = std::make_unique<QTextLayout>(elided, m_font);
            // The cut line starts at `start` in the full text, so its marks are shifted by that
            // much. The last character is left out of the range because it is the ellipsis: a cut
            // line of 40 characters takes marks on its first 39.
            m_lastLine->setFormats(formats(m_marks, m_markColor, start, std::max<qsizetype>(0, elided.size() - 1)));
            m_lastLine->beginLayout();
            QTextLine only = m_lastLine->createLine();
            // The text is already cut to the width; the huge line width keeps it from wrapping a
            // second time.
            only.setLineWidth(1e6);
            only.setPosition(QPointF(0, 0));
            m_lastLine->endLayout();
            m_lastLineY = y;
            line.setPosition(QPointF(0, -1e6)); // drawn by the cut line instead
            y += lineHeight;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += lineHeight;
        if (lines == m_maxLines)
            break;
    }
    m_layout->endLayout();
    // Spacing counts between lines, not after the last: three lines of 15 with 1.5 spacing reach
    // 49.5 and give 48. Without any line the height is that of one bare line.
    m_height = lines == 0 ? lineHeight - m_lineSpacing : y - m_lineSpacing;
}

double SidebarParagraph::height(double width) const
{
    layOut(width);
    return m_height;
}

void SidebarParagraph::paint(QPainter& painter, QPointF topLeft, double width, const QColor& color) const
{
    layOut(width);
    painter.save();
    painter.setPen(color);
    // Leaves a little slack at the right and the bottom for letters that reach past their box.
    // Intersecting keeps any clip the caller has set.
    const QRectF clip(topLeft, QSizeF(width + 1, m_height + 2));
    painter.setClipRect(clip, Qt::IntersectClip);
    m_layout->draw(&painter, topLeft);
    if (m_lastLine)
        m_lastLine->draw(&painter, topLeft + QPointF(0, m_lastLineY));
    painter.restore();
}

// ---- Card -------------------------------------------------------------------------------------------

SidebarCard::SidebarCard(QWidget* parent) : QWidget(parent), m_hover(new HoverProgress(this, 120))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // hasHeightForWidth() answers from this flag. Without it SidebarLazyColumn::measure() would
    // fall back to sizeHint(), which measures for the card's present width and not for the
    // column's.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyPointingHandCursor(this);
}

// Changes the look alone and does not call hoverChanged, so an owner can set it from that
// callback's result without a loop.
void SidebarCard::setHovered(bool hovered) { m_hover->setHovered(hovered); }
bool SidebarCard::isHoveredLook() const { return m_hover->isHovered(); }

void SidebarCard::setFocusColor(std::optional<QColor> color)
{
    if (color == m_focusColor)
        return;
    m_focusColor = color;
    update();
}

void SidebarCard::click()
{
    if (clicked)
        clicked();
}

// Rounded up so that the last line is not cut: 102.3 becomes 103.
int SidebarCard::heightForWidth(int width) const { return int(std::ceil(contentHeight(width))); }

QSize SidebarCard::sizeHint() const
{
    // A card that has no width yet is measured as if it were 280 wide.
    const int w = width() > 0 ? width() : 280;
    return {w, heightForWidth(w)};
}

void SidebarCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(r, radius);
    const double h = m_hover->progress();
    // The plain fill fades out as the hover tint fades in: halfway, the background is at 0.5 and
    // the tint at 0.045.
    p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::textBackground(), 1 - h));
    if (h > 0)
        p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.09 * h));
    p.setPen(QPen(m_focusColor.value_or(TovanPalette::withAlpha(TovanPalette::label(), 0.1)), 1));
    p.drawPath(shape);
    paintContent(p);
}

void SidebarCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (hoverChanged)
        hoverChanged(true);
}

void SidebarCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (hoverChanged)
        hoverChanged(false);
}

// Accepting the press makes the card the mouse grabber, so the release arrives here too, and keeps
// the press from going on to the parent. Pressing another button clears m_pressed.
void SidebarCard::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SidebarCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool was = m_pressed;
    m_pressed = false;
    // Releasing outside the card cancels the click. The click is the last step, because its
    // callback may replace the rows and with them this card.
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

// Without a callback the event goes to QWidget, which ignores it, so a parent may still show its
// own menu.
void SidebarCard::contextMenuEvent(QContextMenuEvent* event)
{
    if (contextMenuRequested) {
        contextMenuRequested(event->globalPos());
        event->accept();
    } else {
        QWidget::contextMenuEvent(event);
    }
}

// Colours are looked up while painting, so a repaint is enough to take on a new palette.
void SidebarCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        update();
}

// ---- Lazy column ------------------------------------------------------------------------------------

SidebarLazyColumn::SidebarLazyColumn(QScrollArea* area) : QWidget(area), m_area(area)
{
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
}

// Replaces the rows but keeps the built widget of a key that is still present. The new builder is
// not run for such a row, so changed content needs rebuild() or an emptied column first. Keys
// should be unique: for a repeated key the first row takes the widget, while m_index points to the
// last.
void SidebarLazyColumn::setRows(QStringList keys, Builder builder, int estimatedHeight)
{
    QHash<QString, QPointer<QWidget>> kept;
    for (const Row& r : m_rows)
        if (r.widget)
            kept.insert(r.key, r.widget);
    m_rows.clear();
    m_index.clear();
    m_rows.reserve(keys.size());
    for (const QString& key : keys) {
        Row r;
        r.key = key;
        // take() removes the widget from `kept`, so what remains there afterwards belongs to keys
        // that are gone.
        r.widget = kept.take(key);
        r.height = estimatedHeight;
        m_index.insert(key, m_rows.size());
        m_rows.append(r);
    }
    for (const QPointer<QWidget>& gone : std::as_const(kept))
        if (gone) {
            // Hidden at once but deleted later, because this call may come from a callback of the
            // very row being removed.
            gone->hide();
            gone->deleteLater();
        }
    m_keys = std::move(keys);
    m_builder = std::move(builder);
    m_estimate = estimatedHeight;
    relayout();
}

QWidget* SidebarLazyColumn::row(const QString& key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? nullptr : m_rows.at(*it).widget.data();
}

QList<QWidget*> SidebarLazyColumn::builtRows() const
{
    QList<QWidget*> out;
    for (const Row& r : m_rows)
        if (r.widget)
            out.append(r.widget);
    return out;
}

qsizetype SidebarLazyColumn::builtCount() const
{
    qsizetype n = 0;
    for (const Row& r : m_rows)
        n += r.widget ? 1 : 0;
    return n;
}

// Height of a row at the column's inner width, which is held at 1 or more for a pane narrower than
// its margins.
int SidebarLazyColumn::measure(QWidget* widget) const
{
    const int w = std::max(1, width() - m_margins.left() - m_margins.right());
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(w);
    return widget->sizeHint().height();
}

// Builds a row wherever it lies and returns the one already there if it exists; an unknown key
// gives null. The position is left to place(). The builder must not call setRows(), since `r`
// refers into m_rows while it runs.
QWidget* SidebarLazyColumn::build(const QString& key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return nullptr;
    Row& r = m_rows[*it];
    if (!r.widget && m_builder) {
        r.widget = m_builder(*it, this);
        r.widget->installEventFilter(this);
        r.widget->show();
        r.height = measure(r.widget);
    }
    return r.widget;
}

// Replaces one row's widget, for content that changed under the same key; the relayout then moves
// the rows below to fit the new height.
QWidget* SidebarLazyColumn::rebuild(const QString& key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return nullptr;
    Row& r = m_rows[*it];
    if (r.widget) {
        r.widget->hide();
        r.widget->deleteLater();
        r.widget = nullptr;
    }
    QWidget* built = build(key);
    relayout();
    return built;
}

// In the column's coordinates, as of the last place(). For a row not yet built the height is the
// estimate, and the rows below it are placed accordingly.
QRect SidebarLazyColumn::rowRect(const QString& key) const
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return {};
    const Row& r = m_rows.at(*it);
    return {m_margins.left(), r.y, std::max(0, width() - m_margins.left() - m_margins.right()), r.height};
}

void SidebarLazyColumn::relayout()
{
    const int top = m_area->verticalScrollBar()->value();
    const int h = m_area->viewport()->height();
    // Covers one viewport height above and below the visible part: scrolled to 500 with a viewport
    // of 400, rows between 100 and 1300 are built.
    place(top - h, top + 2 * h);
    if (!rowOnScreen)
        return;
    // The scroll value is read again because place() may have resized the column and moved it.
    const QRect visible(0, m_area->verticalScrollBar()->value(), width(), m_area->viewport()->height());
    // The keys are collected before any callback runs, since a callback may change m_rows. A bare
    // QWidget has a size hint of -1, hence the minimum height of 1 that lets such a row count as
    // visible.
    QStringList shown;
    for (const Row& r : std::as_const(m_rows))
        if (r.widget && QRect(0, r.y, width(), std::max(1, r.height)).intersects(visible))
            shown.append(r.key);
    for (const QString& key : shown)
        rowOnScreen(key);
}

// Walks the rows from the top, builds those that touch the given range and stacks them by their
// heights. Rows that leave the range stay built, so scrolling back does not build them again.
void SidebarLazyColumn::place(int nearTop, int nearBottom)
{
    // Building, showing and resizing below can move the scroll bar and lead back here; the nested
    // call must not walk the rows while this one is changing them.
    if (m_laying)
        return;
    m_laying = true;
    const int w = std::max(1, width() - m_margins.left() - m_margins.right());
    int y = m_margins.top();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        r.y = y;
        // Uses the estimated height until the row is built: with a range from 100, a row at 60
        // with an estimate of 80 reaches 140 and is built.
        if (!r.widget && m_builder && y + r.height >= nearTop && y <= nearBottom) {
            r.widget = m_builder(i, this);
            r.widget->installEventFilter(this);
            r.widget->show();
        }
        if (r.widget) {
            // Measured on each pass, because the width or the row's content may have changed since
            // the last one.
            r.height = measure(r.widget);
            r.widget->setGeometry(m_margins.left(), y, w, r.height);
        }
        y += r.height + (i + 1 < m_rows.size() ? m_spacing : 0);
    }
    y += m_margins.bottom();
    const int total = std::max(y, m_area->viewport()->height() > 0 ? 0 : y);
    // The scroll area does not size the column, so it takes on the viewport's width and the
    // stacked height here; that height sets how far the bar can scroll.
    if (height() != total || width() != m_area->viewport()->width())
        resize(m_area->viewport()->width(), total);
    m_laying = false;
}

// Scrolls so that the row sits in the middle of the viewport, in `ms` milliseconds or at once for
// 0 or less. An unknown key does nothing.
void SidebarLazyColumn::centreOn(const QString& key, int ms)
{
    if (!build(key))
        return;
    QScrollBar* bar = m_area->verticalScrollBar();
    const int h = m_area->viewport()->height();
    // Rows built around the destination may change the heights above it: place twice.
    int target = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const QRect r = rowRect(key);
        target = r.center().y() - h / 2;
        place(target - h, target + 2 * h);
    }
    // Rows near an end cannot be centred: in a column 1000 high with a viewport of 400, a row
    // centred at 900 asks for 700 and gets 600.
    target = std::clamp(rowRect(key).center().y() - h / 2, 0, std::max(0, height() - h));
    // An earlier scroll still running would go on setting the bar against this one.
    if (m_scroll)
        m_scroll->stop();
    if (ms <= 0 || bar->value() == target) {
        bar->setValue(target);
        // setValue() emits nothing when the value stays the same, so the layout pass is run
        // explicitly.
        relayout();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    // Each step moves the bar, whose valueChanged runs relayout(), so rows along the way are built
    // as they come near.
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    m_scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The filter sees the event before the row does. Queuing the relayout lets the row redo its own
// layout first, so that measure() reads the new height.
bool SidebarLazyColumn::eventFilter(QObject* watched, QEvent* event)
{
    // A row whose height changed (an editor opened, text wrapped anew) moves the rows below it.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType())
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

SidebarScrollArea::SidebarScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column sets its own size in place(); a resizable area would size it as well and override
    // that.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_column = new SidebarLazyColumn(this);
    setWidget(m_column);
}

void SidebarScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The width goes first, since relayout() measures the rows for it; the height is left for
    // place() to correct.
    m_column->resize(viewport()->width(), m_column->height());
    m_column->relayout();
}

// ---- Header and hint --------------------------------------------------------------------------------

QLabel* makeSidebarHeader(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TovanFonts::font(11));
    label->setContentsMargins(16, 12, 48, 9);
    // A narrow pane wraps the line rather than cutting it.
    label->setWordWrap(true);
    schemeInk::follow(label, QPalette::WindowText, SemanticColor::secondaryLabel);
    return label;
}

QWidget* makeSidebarFooterHint(const QString& text, QWidget* parent)
{
    auto* hint = new QWidget(parent);
    auto* row = new QHBoxLayout(hint);
    row->setContentsMargins(16, 12, 16, 14);
    row->setSpacing(8);
    auto* symbol = new QLabel(hint);
    symbol->setObjectName(QStringLiteral("hintSymbol"));
    symbol->setContentsMargins(0, 1, 0, 0);
    schemeInk::followSymbol(symbol, QStringLiteral("info.circle"), SemanticColor::tertiaryLabel, 11);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* label = new QLabel(text, hint);
    // footerHintLabel() finds the label by this name, so the two have to change together.
    label->setObjectName(QStringLiteral("hintText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TovanFonts::font(11));
    schemeInk::follow(label, QPalette::WindowText, SemanticColor::tertiaryLabel);
    row->addWidget(label, 1);
    return hint;
}

QLabel* footerHintLabel(const QWidget* hint) { return hint ? hint->findChild<QLabel*>(QStringLiteral("hintText")) : nullptr; }

// Reads a label directly, as makeSidebarHeader() makes them, and a footer hint through its inner
// label; a row that is neither gives an empty string.
QString sidebarRowText(const QWidget* row)
{
    if (const auto* label = qobject_cast<const QLabel*>(row))
        return label->text();
    const QLabel* hint = footerHintLabel(row);
    return hint ? hint->text() : QString();
}

QColor annotationColor(SourceAnnotationColor color)
{
    switch (color) {
    case SourceAnnotationColor::pink: return TovanPalette::color(SemanticColor::pink);
    case SourceAnnotationColor::orange: return TovanPalette::color(SemanticColor::orange);
    case SourceAnnotationColor::yellow: return TovanPalette::color(SemanticColor::yellow);
    case SourceAnnotationColor::blue: return TovanPalette::color(SemanticColor::blue);
    case SourceAnnotationColor::purple: return TovanPalette::color(SemanticColor::purple);
    case SourceAnnotationColor::green: return TovanPalette::color(SemanticColor::green);
    }
    // Reached by a value outside the enumerators; the switch has no default, so a compiler can
    // warn about a colour left out.
    return TovanPalette::color(SemanticColor::yellow);
}

} // namespace tovan
