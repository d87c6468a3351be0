/*
 * Keeps a strip of mode tabs and paging, zoom and slide-view controls in step with the reader's
 * model and presentation. Clicks and hovers write to one of those two through the view, and
 * refresh() reads both back and sets visibility, texts and tab states. It must run before
 * relayout(), which places the children by hand from the sizes and visibility it finds, and which
 * ends in movePill(). The pill is the bar's own painting behind the tabs, so a tab draws just its
 * symbol and text and swaps ink when the pill is under it.
 */
#include "sources/view/reader/SourceReaderBar.h"

#include "sources/model/YouTubeTranscript.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

namespace tovan {

namespace rules = sourcereaderscreen;

// ---- Tab --------------------------------------------------------------------------------------------

ReaderModeTab::ReaderModeTab(SourceReaderView& view, SourceReaderSidebarMode mode, QWidget* parent)
    : QAbstractButton(parent), m_view(view), m_mode(mode)
{
    setToolTip(rules::tabTitle(mode));
    setAccessibleName(rules::tabTitle(mode));
    setFocusPolicy(Qt::TabFocus);
    // The compact flag and the count are still at their defaults, so this first size is the full
    // one without a count; setState() corrects it.
    setFixedSize(sizeHint());
    applyPointingHandCursor(this);
}

// The tab resizes itself here, so this has to run before the bar's relayout(), which steps from
// tab to tab by width().
void ReaderModeTab::setState(bool compact, std::optional<QString> count, bool highlighted)
{
    // The bar calls this on each refresh, including each step of a window resize, so an unchanged
    // state must cost no new layout or repaint.
    if (compact == m_compact && count == m_count && highlighted == m_highlighted)
        return;
    m_compact = compact;
    m_count = std::move(count);
    m_highlighted = highlighted;
    setFixedSize(sizeHint());
    update();
}

// The terms mirror the offsets in paintEvent() and have to change with them. A title 40 wide gives
// 10 + 13 + 5 + 40 + 10 = 78, and a count 8 wide adds 5 + 8 for 91.
QSize ReaderModeTab::sizeHint() const
{
    if (m_compact)
        return {34, 34};
    const QFontMetrics title(TovanFonts::font(TextStyle::caption, FontWeight::medium));
    int w = 10 + 13 + 5 + title.horizontalAdvance(rules::tabTitle(m_mode)) + 10;
    if (m_count)
        w += 5 + QFontMetrics(TovanFonts::font(TextStyle::caption2, FontWeight::semibold)).horizontalAdvance(*m_count);
    return {w, 34};
}

void ReaderModeTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill is filled with the label colour, so a highlighted tab takes the background colour
    // to stay readable on it.
    const QColor ink = m_highlighted ? TovanPalette::textBackground() : TovanPalette::secondaryLabel();
    const QString symbol = rules::tabSymbol(m_mode);
    if (m_compact) {
        TovanSymbols::paint(&p, QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14), symbol, ink);
        return;
    }
    const QFont titleFont = TovanFonts::font(TextStyle::caption, FontWeight::medium);
    const QFont countFont = TovanFonts::font(TextStyle::caption2, FontWeight::semibold);
    // Walks left to right over the widths sizeHint() added up. With a title 40 wide the symbol is
    // at 10, the title at 28 and the count at 73, which leaves an 8-wide count its 10 of margin in
    // a tab of 91.
    double x = 10;
    TovanSymbols::paint(&p, QRectF(x, (height() - 13) / 2.0, 13, 13), symbol, ink);
    x += 13 + 5;
    p.setFont(titleFont);
    p.setPen(ink);
    // The advance is a whole number, so the text's rectangle gets one more unit to keep a
    // rounded-down width from clipping the last letter.
    const int tw = QFontMetrics(titleFont).horizontalAdvance(rules::tabTitle(m_mode));
    p.drawText(QRectF(x, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, rules::tabTitle(m_mode));
    x += tw + 5;
    if (m_count) {
        p.setFont(countFont);
        QColor c = m_highlighted ? TovanPalette::textBackground() : TovanPalette::label();
        // Scales the colour's own alpha instead of replacing it, so an already translucent label
        // colour gets fainter still: 0.85 becomes about 0.61.
        c.setAlphaF(c.alphaF() * 0.72);
        p.setPen(c);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, *m_count);
    }
}

void ReaderModeTab::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The hover is kept in the shared presentation, not in the tab, because the bar picks one
    // highlighted tab from the hovered and the open mode together.
    m_view.updatePresentation([mode = m_mode](SourceReaderPresentation& s) { s.hoveredReaderMode = mode; });
}

void ReaderModeTab::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Clearing without a check is enough: Qt sends the leave of the old tab before the enter of
    // the new one, so moving between tabs ends with the new mode set.
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredReaderMode.reset(); });
}

// ---- Bar --------------------------------------------------------------------------------------------

namespace readerBarDetail {
QToolButton* makeStepButton(const QString& symbol, QSize size, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(size);
    b->setIconSize(QSize(13, 13));
    // The button gets no icon here. The symbol's name travels with it so that applyLook() can draw
    // the icon again in the current colour.
    b->setProperty("tovanSymbol", symbol);
    b->setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(b);
    return b;
}
QToolButton* makeSegment(const QString& title, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(title);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFont(TovanFonts::font(TextStyle::caption, FontWeight::medium));
    // Expanding lets the two segments share the switch's width, which refresh() changes. The
    // height of 24 plus the layout's margins of 2 above and below makes the switch's 28.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(24);
    applyPointingHandCursor(b);
    return b;
}
} // namespace readerBarDetail

SourceReaderBar::SourceReaderBar(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    using readerBarDetail::makeStepButton;
    setFixedHeight(rules::readerBarHeight);
    // A tab is made for each mode whether or not it will be offered; refresh() shows and hides
    // them, so the list itself stays the same for the bar's lifetime.
    for (SourceReaderSidebarMode mode : sourceReaderSidebarMode::allCases) {
        auto* tab = new ReaderModeTab(view, mode, this);
        connect(tab, &QAbstractButton::clicked, this, [this, mode] { m_view.toggleSidebarMode(mode); });
        m_tabs.append(tab);
    }

    m_powerPoint = new QWidget(this);
    m_powerPoint->setAccessibleName(QStringLiteral("PowerPoint view"));
    auto* segments = new QHBoxLayout(m_powerPoint);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    m_slides = readerBarDetail::makeSegment(QStringLiteral("Slides"), m_powerPoint);
    m_outline = readerBarDetail::makeSegment(QStringLiteral("Outline"), m_powerPoint);
    auto* group = new QButtonGroup(m_powerPoint);
    group->addButton(m_slides);
    group->addButton(m_outline);
    // An exclusive group keeps one segment checked, so clicking the current one again does not
    // clear it.
    group->setExclusive(true);
    segments->addWidget(m_slides);
    segments->addWidget(m_outline);
    m_powerPoint->setFixedHeight(28);
    // Uses clicked rather than toggled, because refresh() sets the checked state from the
    // presentation and must not write it back.
    connect(m_slides, &QToolButton::clicked, this, [this] {
        m_view.updatePresentation([](SourceReaderPresentation& s) { s.powerPointView = PowerPointView::slides; });
    });
    connect(m_outline, &QToolButton::clicked, this, [this] {
        m_view.updatePresentation([](SourceReaderPresentation& s) { s.powerPointView = PowerPointView::outline; });
    });

    m_previous = makeStepButton(QStringLiteral("chevron.left"), QSize(22, 28), this);
    m_previous->setAccessibleName(QStringLiteral("Previous"));
    m_next = makeStepButton(QStringLiteral("chevron.right"), QSize(22, 28), this);
    m_next->setAccessibleName(QStringLiteral("Next"));
    m_position = new QLabel(this);
    m_position->setTextFormat(Qt::PlainText);
    m_position->setAlignment(Qt::AlignCenter);
    m_zoomDivider = new QWidget(this);
    m_zoomDivider->setFixedSize(1, 20);
    m_zoomDivider->setAutoFillBackground(true);
    m_zoomOut = makeStepButton(QStringLiteral("minus.magnifyingglass"), QSize(24, 28), this);
    m_zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    m_zoom = new QLabel(this);
    m_zoom->setTextFormat(Qt::PlainText);
    m_zoom->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the zoom buttons from shifting as the value gains or loses a digit.
    m_zoom->setFixedSize(43, 28);
    m_zoomIn = makeStepButton(QStringLiteral("plus.magnifyingglass"), QSize(24, 28), this);
    m_zoomIn->setAccessibleName(QStringLiteral("Zoom in"));

    connect(m_previous, &QToolButton::clicked, this, [this] {
        SourceReaderModel& m = m_view.model();
        m.setSelectedPage(rules::previousPage(m.contentKind(), m.selectedPage()));
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        SourceReaderModel& m = m_view.model();
        // Both counts are read at the click, so a page count that arrived after the bar was built
        // is the one used.
        m.setSelectedPage(rules::nextPage(m.contentKind(), m.selectedPage(), m_view.presentation().pdfPageCount,
                                          segmentCount()));
    });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_view.model().setZoomPercent(m_view.model().zoomPercent() - rules::zoomStep); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_view.model().setZoomPercent(m_view.model().zoomPercent() + rules::zoomStep); });

    m_pillAnimation = new QVariantAnimation(this);
    m_pillAnimation->setDuration(160);
    m_pillAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // m_pill is what is drawn at this moment, while m_pillTarget is where it is going.
    connect(m_pillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pill = v.toRectF();
        update();
    });
    // These come last: they use the children made above, and refresh() also asks the pill's
    // animation for its state.
    applyLook();
    refresh();
}

// Gives null for a mode that refresh() has hidden. isHidden() is asked rather than isVisible(),
// which would also be false for an offered tab while the window itself is not yet shown.
ReaderModeTab* SourceReaderBar::tab(SourceReaderSidebarMode mode) const
{
    for (ReaderModeTab* t : m_tabs)
        if (t->mode() == mode && !t->isHidden())
            return t;
    return nullptr;
}

// Caches the count under a key of source id, number of sections and total text length, such as
// "id:3:1200", and counts again when the key changes. Building the key adds up stored lengths
// without reading the text. Without content the answer is 0 and the cache is left alone.
qsizetype SourceReaderBar::segmentCount() const
{
    const SourceReaderContent* content = m_view.model().loadedContent();
    if (!content)
        return 0;
    qsizetype length = 0;
    for (const SourceReaderSection& s : content->sections)
        length += s.text.size();
    const QString key = content->sourceID.toString() + QLatin1Char(':') + QString::number(content->sections.size()) +
                        QLatin1Char(':') + QString::number(length);
    if (key != m_segmentsKey) {
        m_segmentsKey = key;
        m_segments = YouTubeTranscript::segmentCount(*content, rules::videoSegmentWindow);
    }
    return m_segments;
}

void SourceReaderBar::refresh()
{
    const SourceReaderModel& m = m_view.model();
    const SourceReaderViewInputs& in = m_view.inputs();
    const SourceReaderPresentation& ps = m_view.presentation();
    const std::optional<SourceKind> kind = m.contentKind();
    // Settled first, because the tab states, the switch's width and the spacing in relayout()
    // depend on it.
    m_compact = rules::isCompactBar(width(), kind);

    const QList<SourceReaderSidebarMode> shown = rules::barTabs(in.showsStudyTools);
    const std::optional<SourceReaderSidebarMode> highlighted = rules::highlightedTab(ps.hoveredReaderMode, m.activeSidebar());
    for (ReaderModeTab* t : m_tabs) {
        const bool present = shown.contains(t->mode());
        t->setVisible(present);
        qsizetype count = 0;
        switch (t->mode()) {
        case SourceReaderSidebarMode::search: count = m.searchResults().size(); break;
        // Counts the annotations the rules call visible, not the whole list.
        case SourceReaderSidebarMode::annotations: count = rules::visibleAnnotations(m.annotations()).size(); break;
        case SourceReaderSidebarMode::questions: count = m.questions().size(); break;
        case SourceReaderSidebarMode::citations: count = m.citations().size(); break;
        }
        // Comparing the optional with a mode is false when it is empty, so no tab is highlighted
        // when nothing is hovered or open.
        t->setState(m_compact, rules::tabCountText(t->mode(), count), highlighted == t->mode());
    }

    m_powerPoint->setVisible(kind == SourceKind::powerpoint);
    m_powerPoint->setFixedWidth(m_compact ? 118 : 150);
    // An exclusive group ignores unchecking its checked button. Going from slides to outline, the
    // first call therefore does nothing and the second moves the check.
    m_slides->setChecked(ps.powerPointView == PowerPointView::slides);
    m_outline->setChecked(ps.powerPointView == PowerPointView::outline);

    const SourceReaderContent* content = m.loadedContent();
    // The transcript is counted for a video alone; other kinds pass 0 and skip the work.
    m_navigation = rules::navigation(kind, m.selectedPage(), ps.pdfPageCount, content ? content->sections.size() : 0,
                                     kind == SourceKind::youtube ? segmentCount() : 0);
    const bool steps = m_navigation.form == rules::NavigationForm::pdfPages ||
                       m_navigation.form == rules::NavigationForm::videoSegments;
    const bool pdf = m_navigation.form == rules::NavigationForm::pdfPages;
    m_previous->setVisible(steps);
    m_next->setVisible(steps);
    m_previous->setEnabled(m_navigation.previousEnabled);
    m_next->setEnabled(m_navigation.nextEnabled);
    m_position->setVisible(m_navigation.form != rules::NavigationForm::none);
    m_position->setText(m_navigation.positionText);
    // The font has to be set before relayout(), which measures the label's text with it.
    m_position->setFont(steps ? TovanFonts::font(TextStyle::caption, FontWeight::medium) : TovanFonts::font(TextStyle::caption));
    // The minimum keeps the step buttons in place while the page number changes length; relayout()
    // reads it back from the label.
    m_position->setMinimumWidth(pdf ? 86 : m_navigation.form == rules::NavigationForm::videoSegments ? 98 : 0);
    // Showing the zoom controls again here undoes what relayout() hid in a narrower pass;
    // otherwise they would stay away after the bar is widened.
    m_zoomDivider->setVisible(pdf);
    m_zoomOut->setVisible(pdf);
    m_zoom->setVisible(pdf);
    m_zoomIn->setVisible(pdf);
    m_zoom->setText(rules::zoomText(m.zoomPercent()));
    relayout();
}

void SourceReaderBar::relayout()
{
    const int padding = m_compact ? 10 : 14;
    const int spacing = m_compact ? 3 : 5;
    const int h = height();
    int x = padding;
    // x ends one spacing past the last shown tab, so the room worked out below already includes
    // the space before the trailing items.
    for (ReaderModeTab* t : m_tabs) {
        if (t->isHidden())
            continue;
        t->move(x, (h - t->height()) / 2);
        x += t->width() + spacing;
    }
    // Trailing items, placed from the trailing end with the navigation's 7-point spacing.
    const QList<QWidget*> trailing{m_zoomIn, m_zoom, m_zoomOut, m_zoomDivider, m_next, m_position, m_previous};
    int gap = 7;
    bool natural = false; // the position at its text's width, below its 86-point minimum
    // The position label has no fixed size, so its size() may belong to the previous text; its
    // width comes from the hint instead. The other items have fixed sizes.
    const auto sizeOf = [&](QWidget* w) {
        if (w != m_position)
            return w->size();
        const int text = w->sizeHint().width();
        return QSize(natural ? text : std::max(w->minimumWidth(), text), 28);
    };
    const auto trailingWidth = [&] {
        int sum = m_powerPoint->isHidden() ? 0 : m_powerPoint->width() + spacing;
        for (QWidget* w : trailing)
            if (!w->isHidden())
                sum += sizeOf(w).width() + gap;
        return sum;
    };
    // In a narrow pane the zoom's value and its divider give way, then the room between the
    // controls and the position's spare width; the zoom buttons go last, since without them a
    // page fitted to a narrow pane cannot be made readable.
    const int room = width() - padding - x;
    const QList<std::function<void()>> givingWay{
        [&] { m_zoom->hide(); },
        [&] { m_zoomDivider->hide(); },
        [&] { gap = 2; }, // the step and zoom buttons' frames are wider than their marks
        [&] { natural = true; },
        [&] {
            m_zoomOut->hide();
            m_zoomIn->hide();
        },
    };
    // Measures again after each step and stops at the first fit. For a PDF with a position 86 wide
    // the items take 222 plus seven gaps of 7, so 271. In a room of 200, hiding the value gives
    // 221, hiding the divider 213, and gaps of 2 give 188, which fits, so the zoom buttons stay.
    for (const auto& giveWay : givingWay) {
        if (trailingWidth() <= room)
            break;
        giveWay();
    }
    // r is the right edge of the next item and moves left, which is why the trailing list runs
    // from right to left.
    int r = width() - padding;
    const auto placeTrailing = [&](QWidget* w, int after) {
        if (w->isHidden())
            return;
        const QSize s = sizeOf(w);
        r -= s.width();
        w->setGeometry(r, (h - s.height()) / 2, s.width(), s.height());
        r -= after;
    };
    for (QWidget* w : trailing)
        placeTrailing(w, gap);
    // The last item left a navigation gap behind it; this trades it for the bar's spacing before
    // the switch, for example 7 for 5.
    if (!m_previous->isHidden() || !m_position->isHidden())
        r += gap - spacing;
    placeTrailing(m_powerPoint, spacing);
    movePill(m_pillAnimation->state() == QAbstractAnimation::Running || !m_pill.isNull());
}

void SourceReaderBar::movePill(bool animated)
{
    QRectF target;
    for (ReaderModeTab* t : m_tabs)
        if (!t->isHidden() && t->isHighlighted())
            target = QRectF(t->geometry());
    // Compares with the destination, not the drawn pill, so refreshes during a slide leave it
    // running.
    if (target == m_pillTarget)
        return;
    m_pillTarget = target;
    m_pillAnimation->stop();
    const bool reduce = TovanMotionPreference::shared().reduceMotion();
    // With no pill yet, or none wanted, there is nothing to slide from or to, so it appears or
    // vanishes at once, as it also does under reduced motion.
    if (!animated || reduce || target.isNull() || m_pill.isNull()) {
        m_pill = target;
        update();
        return;
    }
    // Starts from where the pill is drawn, so a slide redirected midway carries on without a jump.
    m_pillAnimation->setStartValue(m_pill);
    m_pillAnimation->setEndValue(target);
    m_pillAnimation->start();
}

void SourceReaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TovanPalette::windowBackground());
    if (m_pill.isNull())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(m_pill, 9), TovanPalette::label());
}

void SourceReaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A full refresh rather than relayout() alone, since the width decides compactness and hidden
    // zoom controls must be shown again before measuring.
    refresh();
}

void SourceReaderBar::applyLook()
{
    // Icons carry their colour in their pixels, so a palette change does not reach them and they
    // are drawn anew from the stored symbol name.
    for (QToolButton* b : {m_previous, m_next, m_zoomOut, m_zoomIn})
        b->setIcon(TovanSymbols::icon(b->property("tovanSymbol").toString(), TovanPalette::secondaryLabel()));
    for (QLabel* l : {m_position, m_zoom}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
        l->setPalette(p);
    }
    m_zoom->setFont(TovanFonts::font(TextStyle::caption, FontWeight::medium));
    QPalette d = m_zoomDivider->palette();
    d.setColor(QPalette::Window, TovanPalette::separator());
    m_zoomDivider->setPalette(d);
    for (QToolButton* b : {m_slides, m_outline}) {
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, TovanPalette::label());
        b->setPalette(p);
    }
    m_powerPoint->setAutoFillBackground(true);
    QPalette pp = m_powerPoint->palette();
    pp.setColor(QPalette::Window, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.10));
    m_powerPoint->setPalette(pp);
    update();
}

void SourceReaderBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyLook() sets palettes on the children alone. Setting the bar's own there would send this
    // event again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
