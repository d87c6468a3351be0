/*
 * Draws a bar of two tabs in which the buttons paint only symbol, title and count, while the bar
 * paints one highlight rectangle underneath them. Hovering and setSelectedTab both end in
 * moveHighlight, which recolours the buttons and slides or jumps the rectangle to the highlighted
 * tab's geometry; a hovered tab wins over the selected one. A click only emits tabClicked, and the
 * selection changes when the owner calls setSelectedTab. A resize decides whether the summary
 * shows and re-aligns a resting highlight.
 */
#include "canvas/view/CanvasInsightsTabBar.h"

#include "canvas/model/CanvasInsightsPresentation.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace tovan {

namespace {
namespace canvasinsightstabbar_detail {

// One tab: symbol, title and count; the bar paints the highlight behind it.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString& symbol, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol), m_title(title)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setProperty(KeyboardFocusRing::ownFocusProperty, true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyPointingHandCursor(this);
    }

    void setCount(qsizetype count)
    {
        m_count = count;
        // More digits make the size hint wider, and under the Fixed policy the layout follows that
        // hint, so a repaint alone would leave the count without room.
        updateGeometry();
        update();
    }
    void setHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        update();
    }
    QString countText() const { return QString::number(m_count); }
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    // A pointer user is switching tabs: a ring left from the keyboard would mark the wrong tab.
    void dropFocusRing()
    {
        if (!m_keyboardFocus)
            return;
        m_keyboardFocus = false;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics title(titleFont());
        const QFontMetrics count(countFont());
        // Margin 13, symbol 13, gap 7, title, gap 7, count, margin 13: with a 60 px title and a 7
        // px count the tab is 120 px wide. paintEvent steps through the same numbers, so the two
        // must change together.
        const int width = 13 + 13 + 7 + title.horizontalAdvance(m_title) + 7 + count.horizontalAdvance(countText()) + 13;
        return {width, 34};
    }

    std::function<void(bool)> onHover;
    std::function<void()> onPointerPress;

protected:
    static QFont titleFont() { return TovanFonts::font(12, FontWeight::semibold); }
    static QFont countFont() { return TovanFonts::font(TextStyle::caption2, FontWeight::semibold); }

    bool hitButton(const QPoint& pos) const override
    {
        // Presses in the cut-off corners do not count; the radius is the one the highlight is
        // painted with.
        return kit::continuousRoundedRect(QRectF(rect()), 10).contains(QPointF(pos));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // The callbacks are assigned after construction, and calling an empty std::function
        // throws.
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        if (onHover)
            onHover(false);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // Focus that returns with window activation carries another reason, so the button then has
        // the focus without a ring.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // With the TabFocus policy a press does not take the focus, so the ring may be on the
        // other tab; the callback therefore clears both.
        if (onPointerPress)
            onPointerPress();
        QAbstractButton::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        // White on the dark highlight in light mode; the highlight is the primary colour, so in dark
        // mode it is light and the label takes the window colour to stay readable.
        const QColor onHighlight = scheme == ColorScheme::dark ? TovanPalette::color(SemanticColor::windowBackground, scheme)
                                                               : QColor(Qt::white);
        const QColor text = m_highlighted ? onHighlight : secondary;
        QColor count = m_highlighted ? onHighlight : secondary;
        // On the highlight the count is 72% opaque. Elsewhere it gets 70% of the secondary
        // colour's own alpha, so an alpha of 0.5 becomes 0.35.
        count.setAlphaF(m_highlighted ? 0.72f : 0.7f * secondary.alphaF());

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double x = 13;
        const double mid = height() / 2.0;
        TovanSymbols::paint(&painter, QRectF(x, mid - 6.5, 13, 13), m_symbol, text);
        x += 13 + 7;
        painter.setFont(titleFont());
        painter.setPen(text);
        const QFontMetricsF title(titleFont());
        // drawText places the baseline: an ascent of 12 and a descent of 3 put it 4.5 px below the
        // middle, which leaves 7.5 px of text height on either side.
        painter.drawText(QPointF(x, mid + (title.ascent() - title.descent()) / 2), m_title);
        x += title.horizontalAdvance(m_title) + 7;
        painter.setFont(countFont());
        painter.setPen(count);
        const QFontMetricsF counts(countFont());
        painter.drawText(QPointF(x, mid + (counts.ascent() - counts.descent()) / 2), countText());
        if (showsFocusRing()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlphaF(0.6f);
            painter.setPen(QPen(ring, 2));
            // The 2 px pen straddles its path, so an inset of 1 px keeps the whole ring inside the
            // widget.
            painter.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10));
        }
    }

private:
    QString m_symbol;
    QString m_title;
    qsizetype m_count = 0;
    bool m_highlighted = false;
    bool m_keyboardFocus = false;
};

} // namespace canvasinsightstabbar_detail
} // namespace

CanvasInsightsTabBar::CanvasInsightsTabBar(QWidget* parent)
    : QWidget(parent), m_slide(new QVariantAnimation(this))
{
    using canvasinsightstabbar_detail::TabButton;
    setFixedHeight(52);
    auto* notes = new TabButton(QStringLiteral("note.text"), QStringLiteral("Notes"), this);
    notes->setObjectName(QStringLiteral("notesTab"));
    notes->setAccessibleName(QStringLiteral("Open notes"));
    auto* principles = new TabButton(QStringLiteral("checklist"), QStringLiteral("First principles"), this);
    principles->setObjectName(QStringLiteral("principlesTab"));
    principles->setAccessibleName(QStringLiteral("Open first principles"));
    // The members are plain QAbstractButton pointers because TabButton is local to this source.
    // The static_casts further down rely on both buttons being created here as TabButton.
    m_notes = notes;
    m_principles = principles;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("tabSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(TovanFonts::font(11));
    m_summary->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(notes, 0, Qt::AlignVCenter);
    layout->addWidget(principles, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addSpacing(0);
    layout->addWidget(m_summary, 0, Qt::AlignVCenter);

    // Leaving one tab for the other passes through no hover first. The highlight may set off
    // towards the selected tab, then turns from wherever it is when the other tab is entered.
    notes->onHover = [this](bool on) { on ? setHovered(Tab::notes) : setHovered(std::nullopt); };
    principles->onHover = [this](bool on) { on ? setHovered(Tab::principles) : setHovered(std::nullopt); };
    const auto dropRings = [notes, principles] {
        notes->dropFocusRing();
        principles->dropFocusRing();
    };
    notes->onPointerPress = dropRings;
    principles->onPointerPress = dropRings;
    connect(notes, &QAbstractButton::clicked, this, [this] { emit tabClicked(Tab::notes); });
    connect(principles, &QAbstractButton::clicked, this, [this] { emit tabClicked(Tab::principles); });

    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // Each frame is stored in m_highlight, which paintEvent draws and the next slide starts from.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toRectF();
        update();
    });
    refreshLook();
    // The bar is not visible yet, so this jumps to the buttons' geometry from before the layout
    // ran; resizeEvent later moves the highlight to the laid-out place.
    moveHighlight(0);
}

QAbstractButton* CanvasInsightsTabBar::button(Tab tab) const { return tab == Tab::notes ? m_notes : m_principles; }

bool CanvasInsightsTabBar::showsFocusRing(Tab tab) const
{
    return static_cast<const canvasinsightstabbar_detail::TabButton*>(button(tab))->showsFocusRing();
}

void CanvasInsightsTabBar::setSelectedTab(Tab tab)
{
    if (tab == m_selected)
        return;
    // While the pointer is on a tab the highlight stays there, and the new selection shows once
    // the hover ends.
    m_selected = tab;
    moveHighlight(160);
}

void CanvasInsightsTabBar::setCounts(qsizetype notes, qsizetype principles)
{
    static_cast<canvasinsightstabbar_detail::TabButton*>(m_notes)->setCount(notes);
    static_cast<canvasinsightstabbar_detail::TabButton*>(m_principles)->setCount(principles);
}

void CanvasInsightsTabBar::setSummary(const QString& summary) { m_summary->setText(summary); }
QString CanvasInsightsTabBar::summary() const { return m_summary->text(); }
// isHidden looks at the label's own flag, so the answer does not depend on whether the bar or its
// window is on screen.
bool CanvasInsightsTabBar::showsSummary() const { return !m_summary->isHidden(); }

void CanvasInsightsTabBar::setHovered(std::optional<Tab> tab)
{
    if (tab == m_hovered)
        return;
    m_hovered = tab;
    moveHighlight(150);
}

// The buttons are direct children, so their geometry is already in the bar's coordinates.
QRectF CanvasInsightsTabBar::targetRect() const { return QRectF(button(highlightedTab())->geometry()); }

void CanvasInsightsTabBar::moveHighlight(int durationMs)
{
    // The text colours switch at once, before the rectangle arrives.
    static_cast<canvasinsightstabbar_detail::TabButton*>(m_notes)->setHighlighted(highlightedTab() == Tab::notes);
    static_cast<canvasinsightstabbar_detail::TabButton*>(m_principles)->setHighlighted(highlightedTab() == Tab::principles);
    const QRectF target = targetRect();
    // Stopping comes before the jump below as well, or an unfinished slide would overwrite
    // m_highlight with its next frame.
    m_slide->stop();
    // With a null highlight there is no place to start from, and on an invisible bar nobody would
    // see the slide, so both cases jump.
    if (TovanMotionPreference::shared().reduceMotion() || m_highlight.isNull() || !isVisible()) {
        m_highlight = target;
        update();
        return;
    }
    m_slide->setDuration(durationMs);
    // Starts from the rectangle as last drawn: a slide interrupted at x 66 continues from 66
    // instead of snapping back to a tab.
    m_slide->setStartValue(m_highlight);
    m_slide->setEndValue(target);
    m_slide->start();
}

void CanvasInsightsTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar's own width decides whether the summary fits.
    const bool shown = width() >= canvasInsights::kSummaryMinimumTabBarWidth;
    // Compares with the label's own flag; isVisible would be false before the bar is shown and
    // make each wide resize look like a change.
    const bool changed = shown != !m_summary->isHidden();
    m_summary->setVisible(shown);
    if (changed)
        emit summaryShownChanged(shown);
    if (m_slide->state() != QAbstractAnimation::Running) {
        // Showing or hiding the summary invalidates the layout. Activating it now brings the
        // button geometry up to date before targetRect reads it.
        layout()->activate();
        m_highlight = targetRect();
    }
}

void CanvasInsightsTabBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the summary label stores a colour; the tabs and the highlight look theirs up while
    // painting. The new palette goes to the label, so it does not trigger this handler again.
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
}

void CanvasInsightsTabBar::refreshLook()
{
    QPalette p = m_summary->palette();
    p.setColor(QPalette::WindowText, TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
    m_summary->setPalette(p);
}

void CanvasInsightsTabBar::paintEvent(QPaintEvent*)
{
    if (m_highlight.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A parent paints before its children, so the tab texts end up on top of this fill.
    painter.fillPath(kit::continuousRoundedRect(m_highlight, 10), TovanPalette::color(SemanticColor::label, colorSchemeOf(this)));
}

} // namespace tovan
