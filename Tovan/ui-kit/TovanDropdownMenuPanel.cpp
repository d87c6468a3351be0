/*
 * Draws the open menu and passes pointer input on to its owner. The panel paints the shadow, card,
 * border and separator itself, while a transparent scroll area on the card holds the option rows
 * and the clear row sits outside it. Rows keep no selection logic: they paint the state given
 * through setSelected and setHovered, and report presses and hover through the callbacks in their
 * Setup. The rows depend on the geometry passed to the constructor, so that geometry has to match
 * the options added later.
 */
#include "ui-kit/TovanDropdownMenuPanel.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TranslucentPopup.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovan {

namespace {
constexpr double kMargin = TovanDropdownMenuGeometry::kShadowMargin;
} // namespace

TovanDropdownMenuRow::TovanDropdownMenuRow(Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
{
    // An empty detail is dropped once here, so the accessible name and the painting need only test
    // whether one is present.
    if (m_setup.detail && m_setup.detail->isEmpty())
        m_setup.detail.reset();
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(m_setup.detail ? m_setup.title + QStringLiteral(", ") + *m_setup.detail : m_setup.title);
    setAccessibleDescription(m_setup.selected ? tr("Selected") : QString());
}

void TovanDropdownMenuRow::setSelected(bool selected)
{
    m_setup.selected = selected;
    setAccessibleDescription(selected ? tr("Selected") : QString());
    update();
}

void TovanDropdownMenuRow::setHovered(bool hovered)
{
    // The owner sends the hover state to every row on each change; this check limits repainting to
    // the rows that really changed.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

// The order sets the priority: disabled rows get no fill, and a selected row keeps its selection
// fill whether or not it is hovered.
QColor TovanDropdownMenuRow::hoverFill() const
{
    const bool dark = TovanPalette::isDark();
    if (!m_setup.enabled)
        return Qt::transparent;
    if (m_setup.selected) {
        if (m_setup.accented)
            return TovanPalette::withAlpha(m_setup.tint, dark ? 0.18 : 0.09);
        return dark ? TovanPalette::withAlpha(Qt::white, 0.09) : TovanPalette::withAlpha(Qt::black, 0.055);
    }
    if (m_hovered)
        return dark ? TovanPalette::withAlpha(Qt::white, 0.08) : TovanPalette::withAlpha(Qt::black, 0.055);
    return Qt::transparent;
}

void TovanDropdownMenuRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    const QColor text = m_setup.accented ? TovanPalette::withAlpha(m_setup.tint, 0.9) : TovanPalette::label();
    const QColor tertiary = TovanPalette::tertiaryLabel();
    const QColor secondary = TovanPalette::secondaryLabel();

    const QColor fill = hoverFill();
    if (fill.alpha() > 0) {
        // The 2 px taken off the top and bottom leave a 4 px gap between the fills of neighbouring
        // rows.
        const QRectF hoverRect = QRectF(0, 0, w, h).adjusted(m_setup.horizontalHoverInset, 2, -m_setup.horizontalHoverInset, -2);
        p.fillPath(kit::continuousRoundedRect(hoverRect, 6), fill);
    }

    double x = 16;
    if (m_setup.symbol) {
        const QColor iconTint = !m_setup.enabled ? tertiary : (m_setup.accented ? text : secondary);
        TovanSymbols::paint(&p, QRectF(12, (h - 16) / 2, 16, 16), *m_setup.symbol, iconTint);
        // The symbol covers 12 to 28, which leaves 10 px before the text.
        x = 38;
    }
    // The last 34 px are kept free for the checkmark, selected or not, so the text does not shift.
    // A 240 px row with a symbol has 240 - 38 - 34 = 168 px for text; a very narrow row gets 0
    // instead of a negative width.
    const double tw = std::max(0.0, w - x - 34);
    const QFont titleFont = TovanFonts::font(13, FontWeight::medium);
    const QColor titleColor = m_setup.enabled ? text : tertiary;
    auto drawText = [&](const QRectF& r, const QString& s, const QFont& font, const QColor& color) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(s, Qt::ElideRight, r.width()));
    };
    // Both lines are measured from the bottom edge. In a 48 px row the title takes 6 to 25 and the
    // detail 25 to 41; extra height goes above them.
    if (m_setup.detail) {
        drawText(QRectF(x, h - 42, tw, 19), m_setup.title, titleFont, titleColor);
        drawText(QRectF(x, h - 23, tw, 16), *m_setup.detail, TovanFonts::font(11), m_setup.enabled ? secondary : tertiary);
    } else {
        drawText(QRectF(x, (h - 20) / 2, tw, 20), m_setup.title, titleFont, titleColor);
    }
    if (m_setup.selected) {
        QColor check = tertiary;
        if (m_setup.enabled)
            check = m_setup.accented ? text : TovanPalette::color(SemanticColor::green);
        TovanSymbols::paint(&p, QRectF(w - 27, (h - 13) / 2, 13, 13), QStringLiteral("checkmark"), check);
    }
}

void TovanDropdownMenuRow::enterEvent(QEnterEvent* event)
{
    // Disabled rows never announce a hover. The leave below is sent regardless, so a hover can
    // always be ended.
    if (m_setup.enabled && m_setup.hoverChanged)
        m_setup.hoverChanged(true);
    QWidget::enterEvent(event);
}

void TovanDropdownMenuRow::leaveEvent(QEvent* event)
{
    if (m_setup.hoverChanged)
        m_setup.hoverChanged(false);
    QWidget::leaveEvent(event);
}

void TovanDropdownMenuRow::mousePressEvent(QMouseEvent* event)
{
    // The press is ours either way; it never reaches the views behind.
    event->accept();
    // The action may close the menu and schedule this row's deletion, so nothing should be added
    // after it that relies on the menu still being open.
    if (m_setup.enabled && event->button() == Qt::LeftButton && m_setup.action)
        m_setup.action();
}

QColor TovanDropdownMenuPanel::cardFill()
{
    return TovanPalette::isDark() ? QColor::fromRgbF(0.15f, 0.15f, 0.15f) : QColor(Qt::white);
}

TovanDropdownMenuPanel::TovanDropdownMenuPanel(const TovanDropdownMenuGeometry& geometry, QWidget* parent,
                                               Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_geometry(geometry)
{
    TranslucentPopup::prepare(this, TranslucentPopup::roundedCard(kMargin, 10));
    // Showing the menu must not take activation or keyboard focus from the window the user is
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(geometry.panelSize().toSize());
    m_card = new QWidget(this);
    m_card->setGeometry(QRectF(kMargin, kMargin, geometry.width, geometry.contentHeight).toRect());
    // Without options there is no scroll area or document, so addOptionRow may be called only when
    // the geometry counts at least one option.
    if (geometry.optionCount > 0) {
        m_scroll = new QScrollArea(m_card);
        m_scroll->setObjectName(QStringLiteral("dropdown-options"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(geometry.showsScroller() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // The document follows the viewport's width, while its minimum height keeps it taller than
        // the viewport when rows are capped: 12 rows of 30 need 360 px in a 240 px view, and the
        // rest scrolls.
        m_scroll->setWidgetResizable(true);
        m_scroll->setGeometry(geometry.optionsRect().toRect());
        // Created without a parent because setWidget takes ownership.
        m_document = new QWidget;
        m_document->setAutoFillBackground(false);
        m_document->setMinimumHeight(int(geometry.rowHeight * geometry.optionCount));
        auto* rows = new QVBoxLayout(m_document);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->setAlignment(Qt::AlignTop);
        m_scroll->setWidget(m_document);
        // setWidget fills the document's background; the rows stand on the card itself.
        m_document->setAutoFillBackground(false);
    }
}

TovanDropdownMenuRow* TovanDropdownMenuPanel::addClearRow(TovanDropdownMenuRow::Setup setup)
{
    // Parented to the card rather than the document, so it stays in place while the options
    // scroll. It has to be added before the panel is shown, since a child created under a visible
    // parent stays hidden until it is shown itself.
    auto* row = new TovanDropdownMenuRow(std::move(setup), m_card);
    row->setObjectName(QStringLiteral("dropdown-clear-row"));
    row->setGeometry(m_geometry.clearRowRect().toRect());
    return row;
}

TovanDropdownMenuRow* TovanDropdownMenuPanel::addOptionRow(int index, TovanDropdownMenuRow::Setup setup)
{
    // The index must not skip positions: the layout is filled in ascending order from 0.
    auto* row = new TovanDropdownMenuRow(std::move(setup), m_document);
    row->setFixedHeight(int(m_geometry.rowHeight));
    // Rows stack from the top in option order; they follow the document's width when a scroller shows.
    static_cast<QVBoxLayout*>(m_document->layout())->insertWidget(index, row);
    return row;
}

void TovanDropdownMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = TovanPalette::isDark();
    const QRectF card(kMargin, kMargin, m_geometry.width, m_geometry.contentHeight);
    const QPainterPath shape = kit::continuousRoundedRect(card, 10);
    TovanShadow::paintLayer(p, card, TovanPalette::withAlpha(Qt::black, dark ? 0.48 : 0.23), 10, {0, 3},
                            [&](QPainter& lp) { lp.fillPath(shape, cardFill()); });
    // The half-pixel inset puts the 1 px line fully inside the card's edge instead of straddling
    // it.
    p.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 10),
                 QPen(dark ? TovanPalette::withAlpha(Qt::white, 0.16) : TovanPalette::withAlpha(Qt::black, 0.14), 1));
    // Same condition under which measure reserves the 9 px gap. The rectangle is in card
    // coordinates and is shifted by the margin because the painter works in panel coordinates:
    // with padding 4 and a 30 px clear row, the line is at 38 in the card and 50 in the panel.
    if (m_geometry.clearRowHeight > 0 && m_geometry.optionCount > 0)
        p.fillRect(m_geometry.separatorRect().translated(kMargin, kMargin), TovanPalette::separator());
}

} // namespace tovan
