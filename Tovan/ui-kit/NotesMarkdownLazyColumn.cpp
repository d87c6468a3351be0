#include "ui-kit/NotesMarkdownLazyColumn.h"

#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/TovanFonts.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace {
namespace notesmarkdownlazycolumn_detail {

// Views are made this far past the screen at once (a share of the screen's height), then further
// ahead between input, a few milliseconds a turn; those further away than `keptScreens` go again.
constexpr double nearShare = 0.25;
constexpr int nearAtLeast = 120;
constexpr int aheadScreens = 2;
constexpr int keptScreens = 4;
constexpr qint64 aheadBudgetMs = 6;
// Turns to wait for the layouts above to take in a new height before the scroll follows anyway.
constexpr int settleTurns = 12;

// A screen reader reads the column as one text, the parts not made included, and can bring any
// place of it onto the screen.
class ColumnFace : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ColumnFace(NotesMarkdownLazyColumn* column) : QAccessibleWidget(column, QAccessible::StaticText) { }
    NotesMarkdownLazyColumn* column() const { return static_cast<NotesMarkdownLazyColumn*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Value ? column()->plainText() : QAccessibleWidget::text(type);
    }

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        return column()->plainText().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return int(column()->plainText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int startIndex, int) override { column()->showOffset(startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
};

QAccessibleInterface* columnFactory(const QString&, QObject* object)
{
    if (auto* column = qobject_cast<NotesMarkdownLazyColumn*>(object))
        return new ColumnFace(column);
    return nullptr;
}

// The widgets of a view that take the focus, in order (Qt orders the focus only between those).
QList<QWidget*> tabStops(QWidget* view)
{
    QList<QWidget*> stops;
    if (!view)
        return stops;
    if (view->focusPolicy() != Qt::NoFocus)
        stops << view;
    for (QWidget* child : view->findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus && !qobject_cast<QScrollBar*>(child))
            stops << child;
    }
    return stops;
}

} // namespace notesmarkdownlazycolumn_detail
} // namespace

NotesMarkdownLazyColumn::NotesMarkdownLazyColumn(const QList<NotesMarkdownShownItem>& items,
                                                 const notesMarkdownViews::Look& look, QWidget* parent)
    : QWidget(parent), m_items(items), m_look(look)
{
    static const bool faceInstalled = [] {
        QAccessible::installFactory(notesmarkdownlazycolumn_detail::columnFactory);
        return true;
    }();
    Q_UNUSED(faceInstalled);
    setObjectName(QStringLiteral("markdownColumn"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    takeMetrics();
    makeParts(0);
}

NotesMarkdownLazyColumn::~NotesMarkdownLazyColumn()
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
}

void NotesMarkdownLazyColumn::setItems(const QList<NotesMarkdownShownItem>& items, const notesMarkdownViews::Look& look,
                                       qsizetype unchanged)
{
    if (!(look == m_look)) {
        // Another palette: every view is made again in it. The font is the same, so the heights hold.
        m_look = look;
        takeMetrics();
        for (Part& part : m_parts)
            release(part);
    }
    // A streamed answer grows at its end: the parts of the leading items that stayed equal keep
    // their views and heights.
    const qsizetype common = std::min(items.size(), m_items.size());
    qsizetype kept = std::clamp<qsizetype>(unchanged, 0, common);
    while (kept < common && items.at(kept) == m_items.at(kept))
        ++kept;
    m_items = items;
    m_plainText = QString();
    makeParts(kept);
    placeFrom(0);
    updateGeometry();
    fill(false);
}

void NotesMarkdownLazyColumn::makeParts(qsizetype fromItem)
{
    using namespace notesmarkdownlazycolumn_detail;
    qsizetype keep = 0;
    while (keep < m_parts.size() && m_parts.at(keep).item < fromItem)
        ++keep;
    for (qsizetype i = keep; i < m_parts.size(); ++i)
        release(m_parts[i]);
    m_parts.resize(keep);
    for (qsizetype i = fromItem; i < m_items.size(); ++i) {
        const NotesMarkdownShownItem& item = m_items.at(i);
        const int gap = m_parts.isEmpty() ? 0 : notesMarkdownViews::blockSpacing;
        if (!item.block) {
            Part part;
            part.item = i;
            part.gapBefore = gap;
            part.length = item.notice.size();
            m_parts.append(part);
            continue;
        }
        const NotesMarkdownBlock& block = *item.block;
        if (block.kind == NotesMarkdownBlock::Kind::unordered || block.kind == NotesMarkdownBlock::Kind::ordered) {
            for (qsizetype k = 0; k < block.items.size(); ++k) {
                Part part;
                part.item = i;
                part.listItem = k;
                part.gapBefore = k == 0 ? gap : notesMarkdownViews::itemSpacing;
                part.length = block.items.at(k).size();
                m_parts.append(part);
            }
            continue;
        }
        Part part;
        part.item = i;
        part.gapBefore = gap;
        part.length = block.text.size();
        if (block.kind == NotesMarkdownBlock::Kind::code) {
            part.lines = 0;
            qsizetype lineStart = 0;
            for (qsizetype at = 0; at <= block.text.size(); ++at) {
                if (at == block.text.size() || block.text.at(at) == QLatin1Char('\n')) {
                    part.longestLine = std::max<int>(part.longestLine, int(at - lineStart));
                    ++part.lines;
                    lineStart = at + 1;
                }
            }
        }
        m_parts.append(part);
    }
    const int width = m_width > 0 ? m_width : std::max(1, this->width());
    for (qsizetype i = keep; i < m_parts.size(); ++i)
        m_parts[i].height = estimate(m_parts.at(i), width);
}

void NotesMarkdownLazyColumn::takeMetrics()
{
    const QFontMetrics metrics(m_look.font);
    const QFontMetrics code(TovanFonts::font(TextStyle::callout, FontDesign::monospaced));
    m_metrics.charWidth = std::max(1, metrics.averageCharWidth());
    m_metrics.lineHeight = metrics.lineSpacing();
    m_metrics.markerWidth = metrics.horizontalAdvance(QStringLiteral("00."));
    m_metrics.codeCharWidth = std::max(1, code.averageCharWidth());
    m_metrics.codeLineHeight = code.lineSpacing();
}

int NotesMarkdownLazyColumn::estimate(const Part& part, int width) const
{
    // Lines of average characters at the width the text gets, each as tall as a line of the view.
    const NotesMarkdownShownItem& item = m_items.at(part.item);
    if (item.block && item.block->kind == NotesMarkdownBlock::Kind::code) {
        const bool scrolls = part.longestLine * m_metrics.codeCharWidth + 20 > width;
        return int(part.lines) * m_metrics.codeLineHeight + 20 + (scrolls ? 12 : 0);
    }
    int textWidth = width;
    int extra = 0;
    int lineHeight = m_metrics.lineHeight + 3;
    if (!item.block) {
        lineHeight = m_metrics.lineHeight;
    } else if (part.listItem >= 0) {
        textWidth -= m_metrics.markerWidth + 8;
    } else if (item.block->kind == NotesMarkdownBlock::Kind::blockquote) {
        textWidth -= 4 + 24;
        extra = 20;
    }
    const qsizetype perLine = std::max<qsizetype>(1, std::max(1, textWidth) / m_metrics.charWidth);
    const qsizetype lines = std::max<qsizetype>(1, (part.length + perLine - 1) / perLine);
    return int(std::min<qsizetype>(lines * lineHeight + extra, 1 << 24));
}

int NotesMarkdownLazyColumn::measure(QWidget* view, int width) const
{
    return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
}

void NotesMarkdownLazyColumn::placeFrom(qsizetype index)
{
    m_otherHeights.clear();
    for (qsizetype i = std::max<qsizetype>(0, index); i < m_parts.size(); ++i) {
        Part& part = m_parts[i];
        part.y = i == 0 ? 0 : m_parts.at(i - 1).y + m_parts.at(i - 1).height + part.gapBefore;
    }
}

int NotesMarkdownLazyColumn::totalHeight() const
{
    return m_parts.isEmpty() ? 0 : m_parts.last().y + m_parts.last().height;
}

qsizetype NotesMarkdownLazyColumn::madeCount() const
{
    return std::count_if(m_parts.cbegin(), m_parts.cend(), [](const Part& part) { return !part.view.isNull(); });
}

QWidget* NotesMarkdownLazyColumn::partView(qsizetype index) const
{
    return index >= 0 && index < m_parts.size() ? m_parts.at(index).view.data() : nullptr;
}

QRect NotesMarkdownLazyColumn::partRect(qsizetype index) const
{
    if (index < 0 || index >= m_parts.size())
        return {};
    return {0, m_parts.at(index).y, std::max(0, m_width), m_parts.at(index).height};
}

qsizetype NotesMarkdownLazyColumn::partAt(int y) const
{
    if (m_parts.isEmpty())
        return 0;
    // The first part whose bottom (with the gap below it) is past y.
    const auto it = std::upper_bound(m_parts.cbegin(), m_parts.cend(), y,
                                     [](int at, const Part& part) { return at < part.y + part.height; });
    return std::min<qsizetype>(it - m_parts.cbegin(), m_parts.size() - 1);
}

QString NotesMarkdownLazyColumn::plainText() const
{
    if (m_plainText.isNull()) {
        m_itemOffsets.clear();
        QString text;
        for (const NotesMarkdownShownItem& item : m_items) {
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            m_itemOffsets << text.size();
            text += item.block ? notesMarkdownViews::plainText(*item.block) : item.notice;
        }
        m_plainText = text.isNull() ? QStringLiteral("") : text;
    }
    return m_plainText;
}

void NotesMarkdownLazyColumn::showOffset(qsizetype offset)
{
    plainText();
    const auto after = std::upper_bound(m_itemOffsets.cbegin(), m_itemOffsets.cend(), offset);
    const qsizetype item = std::max<qsizetype>(0, (after - m_itemOffsets.cbegin()) - 1);
    const auto part = std::find_if(m_parts.cbegin(), m_parts.cend(), [item](const Part& p) { return p.item >= item; });
    if (part == m_parts.cend())
        return;
    QScrollBar* bar = verticalBar();
    if (!bar)
        return;
    // The part's top at the top of the screen: the scroll moves by how far it stands from there.
    const int from = shownArea().translated(0, m_pendingShift).top();
    bar->setValue(bar->value() + part->y - from);
}

int NotesMarkdownLazyColumn::heightForWidth(int width) const
{
    if (width == m_width)
        return totalHeight();
    // Another width: made views measure themselves, the rest are estimated. Layouts ask for the
    // same few widths again and again.
    if (const auto known = m_otherHeights.constFind(width); known != m_otherHeights.cend())
        return *known;
    int total = 0;
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts.at(i);
        total += (i == 0 ? 0 : part.gapBefore) + (part.view ? measure(part.view, width) : estimate(part, width));
    }
    if (m_otherHeights.size() > 16)
        m_otherHeights.clear();
    m_otherHeights.insert(width, total);
    return total;
}

QSize NotesMarkdownLazyColumn::sizeHint() const { return {480, m_width > 0 ? totalHeight() : heightForWidth(480)}; }

QSize NotesMarkdownLazyColumn::minimumSizeHint() const { return {40, QFontMetrics(m_look.font).height()}; }

QWidget* NotesMarkdownLazyColumn::makeView(const Part& part)
{
    const NotesMarkdownShownItem& item = m_items.at(part.item);
    QWidget* view = !item.block          ? notesMarkdownViews::cutNotice(item.notice, m_look, this)
                    : part.listItem >= 0 ? notesMarkdownViews::listItemView(*item.block, part.listItem, m_look, this)
                                         : notesMarkdownViews::blockView(*item.block, m_look, this);
    return view;
}

void NotesMarkdownLazyColumn::keepTabOrder()
{
    using notesmarkdownlazycolumn_detail::tabStops;
    // Views are made in the order the screen reaches them; Tab goes through them in the text's order.
    QWidget* last = nullptr;
    for (const Part& part : std::as_const(m_parts)) {
        for (QWidget* stop : tabStops(part.view)) {
            if (last)
                QWidget::setTabOrder(last, stop);
            last = stop;
        }
    }
}

bool NotesMarkdownLazyColumn::isHeld(QWidget* view) const
{
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == view || view->isAncestorOf(focus)))
        return true;
    for (const NotesMarkdownTextView* text : view->findChildren<NotesMarkdownTextView*>()) {
        if (text->textCursor().hasSelection())
            return true;
    }
    if (const auto* text = qobject_cast<const NotesMarkdownTextView*>(view); text && text->textCursor().hasSelection())
        return true;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->hasSelectedText())
            return true;
    }
    return false;
}

void NotesMarkdownLazyColumn::release(Part& part)
{
    if (!part.view)
        return;
    // Later: the view may be inside the event that scrolled it away.
    part.view->hide();
    part.view->deleteLater();
    part.view = nullptr;
    m_otherHeights.clear();
}

QRect NotesMarkdownLazyColumn::shownArea() const
{
    if (!isVisible()) {
        // Not on the screen yet: the first screen of it, as tall as its window is likely to be.
        const int tall = window() != this && window()->height() > 100 ? window()->height() : 800;
        return {0, 0, width(), tall};
    }
    QRect area = rect();
    QPoint offset;
    const QWidget* widget = this;
    while (!widget->isWindow() && widget->parentWidget()) {
        offset += widget->pos();
        widget = widget->parentWidget();
        area &= QRect(-offset, widget->size());
    }
    return area;
}

void NotesMarkdownLazyColumn::watchAncestors()
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    for (const QPointer<QScrollBar>& bar : std::as_const(m_watchedBars)) {
        if (bar)
            bar->disconnect(this);
    }
    m_watchedBars.clear();
    // A scroll area above moves the column (or a holder of it) and scroll bars tell of it; layouts
    // above move and resize the holders.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched << widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                connect(bar, &QScrollBar::valueChanged, this, [this] { fill(false); });
                m_watchedBars << bar;
            }
            connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { applyShift(false); });
        }
        if (widget->isWindow())
            break;
    }
}

QScrollBar* NotesMarkdownLazyColumn::verticalBar() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            return area->verticalScrollBar();
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void NotesMarkdownLazyColumn::scheduleFill()
{
    if (m_fillPending)
        return;
    m_fillPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fillPending = false;
        fill(false);
    });
}

void NotesMarkdownLazyColumn::fill(bool ahead)
{
    using namespace notesmarkdownlazycolumn_detail;
    if (m_filling) {
        scheduleFill();
        return;
    }
    const int width = this->width();
    if (width <= 0 || m_parts.isEmpty())
        return;
    m_filling = true;
    // Where the screen stands on the parts: while a shift is still to come, the views stand that far
    // from their places (see placeViews), and so does the screen.
    const QRect area = shownArea().translated(0, m_pendingShift);
    const bool onScreen = !area.isEmpty();
    // What stands at the top of the screen stays there: the part there and its place.
    const qsizetype anchor = onScreen ? partAt(area.top()) : 0;
    const int anchorBefore = m_parts.at(anchor).y;

    if (width != m_width) {
        m_width = width;
        for (Part& part : m_parts)
            part.height = part.view ? measure(part.view, width) : estimate(part, width);
        placeFrom(0);
    }

    QElapsedTimer clock;
    clock.start();
    bool more = false;
    bool made = false;
    if (onScreen) {
        const int screen = std::max(area.height(), nearAtLeast);
        const int margin = ahead ? aheadScreens * screen : std::max(nearAtLeast, int(nearShare * screen));
        auto shift = [&] { return m_parts.at(anchor).y - anchorBefore; };
        for (qsizetype i = partAt(area.top() - margin + shift());
             i < m_parts.size() && m_parts.at(i).y < area.bottom() + margin + shift(); ++i) {
            Part& part = m_parts[i];
            if (part.view)
                continue;
            if (ahead && clock.elapsed() >= aheadBudgetMs) {
                more = true;
                break;
            }
            part.view = makeView(part);
            // At its width before it is measured: a text view lays itself out again at its own
            // width while it takes in another.
            part.view->setGeometry(0, part.y - m_pendingShift, width, std::max(1, part.height));
            made = true;
            m_otherHeights.clear();
            const int height = measure(part.view, width);
            if (height != part.height) {
                part.height = height;
                placeFrom(i + 1);
            }
        }
        // Far from the screen: let go, keeping the height measured.
        const int keep = keptScreens * screen;
        for (Part& part : m_parts) {
            if (part.view && (part.y + part.height < area.top() + shift() - keep || part.y > area.bottom() + shift() + keep)
                && !isHeld(part.view))
                release(part);
        }
        m_pendingShift += shift();
    }
    if (made)
        keepTabOrder();
    placeViews();
    const int total = totalHeight();
    if (total != m_laidOutHeight) {
        m_laidOutHeight = total;
        updateGeometry();
    }
    m_filling = false;
    if (m_pendingShift != 0)
        applyShift(false);
    if (onScreen && (more || !ahead) && !m_aheadPending) {
        m_aheadPending = true;
        QTimer::singleShot(0, this, [this] {
            m_aheadPending = false;
            fill(true);
        });
    }
}

void NotesMarkdownLazyColumn::placeViews()
{
    // Until the scroll area follows a change of height above the screen, the views stand where the
    // screen still expects them.
    for (const Part& part : std::as_const(m_parts)) {
        if (!part.view)
            continue;
        const QRect place(0, part.y - m_pendingShift, m_width, part.height);
        if (part.view->geometry() != place)
            part.view->setGeometry(place);
        if (part.view->isHidden())
            part.view->show();
    }
}

void NotesMarkdownLazyColumn::applyShift(bool settle)
{
    using namespace notesmarkdownlazycolumn_detail;
    if (m_pendingShift == 0)
        return;
    QScrollBar* bar = verticalBar();
    const int target = bar ? bar->value() + m_pendingShift : 0;
    // While the learner drags the scroll bar, the pointer says where the screen is.
    if (bar && bar->isSliderDown()) {
        m_pendingShift = 0;
        placeViews();
        return;
    }
    // Only once the scroll area has taken in the new height, which the layouts above pass on a turn
    // each; when they have settled without making room, as far as it goes.
    if (bar && (target < bar->minimum() || target > bar->maximum()) && !settle) {
        if (!m_shiftPending) {
            m_shiftPending = true;
            QTimer::singleShot(0, this, [this] {
                m_shiftPending = false;
                const bool settled = height() == m_laidOutHeight || ++m_shiftTries > settleTurns;
                if (settled)
                    m_shiftTries = 0;
                applyShift(settled);
            });
        }
        return;
    }
    m_pendingShift = 0;
    m_shiftTries = 0;
    // The views go to their places and the scroll follows at once, before anything is painted.
    const bool filling = m_filling;
    m_filling = true;
    placeViews();
    if (bar)
        bar->setValue(target);
    m_filling = filling;
}

bool NotesMarkdownLazyColumn::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange && isVisible())
        watchAncestors();
    return QWidget::event(event);
}

bool NotesMarkdownLazyColumn::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (isVisible())
            fill(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NotesMarkdownLazyColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fill(false);
    if (m_pendingShift != 0)
        applyShift(false);
}

void NotesMarkdownLazyColumn::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fill(false);
}

void NotesMarkdownLazyColumn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchAncestors();
    fill(false);
}

} // namespace tovan
