/*
 * Builds and draws a small card of action rows. The panel lays out its children once, in the
 * constructor, from the geometry's rectangles, and paints the card and its shadow itself; the card
 * widget holds the children and draws nothing. A left press and the accessibility press action
 * both end in the row's activate(), which runs the stored action. Hover and keyboard-current are
 * separate flags on a row that share one fill, and the current row also gets a ring. Rows and card
 * look up their colours at paint time, so a new scheme needs a repaint and no rebuild.
 */
#include "ui-kit/DestructiveActionMenuPanel.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TranslucentPopup.h"
#include "ui-kit/WidgetOrNull.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tovan {

namespace {
namespace actionmenurow_detail {

// A row read as a button named by its title, focused while it is the keyboard's current row.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(ActionMenuRow* row) : QAccessibleWidget(row, QAccessible::Button) {}
    ActionMenuRow* row() const { return static_cast<ActionMenuRow*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? row()->title() : QAccessibleWidget::text(t);
    }
    // Real focus stays on the trigger, so the widget's own state would not show the current row as
    // focused. The flag kept by setKeyboardCurrent() is reported instead; the rest of the state
    // comes from the base.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = row()->isKeyboardCurrent();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            row()->activate();
    }
};

QAccessibleInterface* rowFactory(const QString&, QObject* object)
{
    // Asked about every object, the web engine's too: only widgets can be rows.
    QWidget* widget = widgetOrNull(object);
    if (!widget)
        return nullptr;
    // The row class has no Q_OBJECT, so its meta-object is QWidget's: neither the class name
    // passed in nor qobject_cast could tell a row from another widget. Hence the dynamic_cast.
    if (auto* row = dynamic_cast<ActionMenuRow*>(widget))
        return new RowAccessible(row);
    // Null means "not mine" and lets Qt go on to its other factories.
    return nullptr;
}

} // namespace actionmenurow_detail
} // namespace

WorkspaceActionPanelBackground::WorkspaceActionPanelBackground(QWidget* parent) : QWidget(parent)
{
    // Children paint over their parent, so this widget must stay clear for the card painted by the
    // panel to show through.
    setAttribute(Qt::WA_TranslucentBackground);
}

WorkspaceActionPanelBackground::Colors WorkspaceActionPanelBackground::colors(ColorScheme scheme)
{
    if (scheme == ColorScheme::dark)
        return {QColor::fromRgbF(0.15f, 0.15f, 0.15f), TovanPalette::withAlpha(Qt::white, 0.16), 0.48};
    return {QColor(Qt::white), TovanPalette::withAlpha(Qt::black, 0.14), 0.23};
}

void WorkspaceActionPanelBackground::paintEvent(QPaintEvent*)
{
    // Drawn by the panel, which has room for the shadow around the card.
}

ActionMenuRow::ActionMenuRow(Kind kind, const QString& title, const QString& symbol, std::function<void()> action,
                             QWidget* parent)
    : QWidget(parent), m_kind(kind), m_title(title), m_symbol(symbol), m_action(std::move(action))
{
    // The static's initialiser runs once, when the first row is built, so the factory is in place
    // before anyone can ask about a row.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(actionmenurow_detail::rowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(title);
    resize(220, 36);
}

QColor ActionMenuRow::hoverFill(Kind kind, bool hovered, ColorScheme scheme)
{
    // The member overload passes true for the keyboard's current row as well as a hovered one.
    // Transparent has alpha 0, which paintEvent() tests to skip the fill.
    if (!hovered)
        return Qt::transparent;
    const bool dark = scheme == ColorScheme::dark;
    if (kind == Kind::destructive)
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::red, scheme), dark ? 0.16 : 0.10);
    return dark ? TovanPalette::withAlpha(Qt::white, 0.08) : TovanPalette::withAlpha(Qt::black, 0.055);
}

QColor ActionMenuRow::titleColor(Kind kind, ColorScheme scheme)
{
    if (kind == Kind::destructive)
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::red, scheme), 0.84);
    return TovanPalette::color(SemanticColor::label, scheme);
}

void ActionMenuRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = TovanPalette::currentScheme();
    const QSizeF size = this->size();
    const QColor fill = hoverFill();
    const QRectF hover = DestructiveActionMenuGeometry::rowHoverRect(size);
    if (fill.alpha() > 0)
        p.fillPath(kit::continuousRoundedRect(hover, 6), fill);
    // One px inside the hover shape, with the radius cut from 6 to 5 to keep the corners parallel.
    // For a 220 by 36 row the hover fill is 210 by 32 at (5, 2) and the ring 208 by 30 at (6, 3).
    if (m_keyboardCurrent)
        p.strokePath(kit::continuousRoundedRect(hover.adjusted(1, 1, -1, -1), 5),
                     QPen(KeyboardFocusRing::ringColor(), KeyboardFocusRing::width));
    const QColor title = titleColor(m_kind, scheme);
    const QColor icon = m_kind == Kind::destructive ? title : TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    TovanSymbols::paint(&p, DestructiveActionMenuGeometry::rowIconRect(size), m_symbol, icon);
    const QFont font = TovanFonts::font(14, FontWeight::medium);
    const QRectF titleRect = DestructiveActionMenuGeometry::rowTitleRect(size);
    p.setFont(font);
    p.setPen(title);
    // A 220 px row leaves 168 px for the title; a longer one ends in an ellipsis.
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, titleRect.width()));
}

void ActionMenuRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ActionMenuRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ActionMenuRow::mousePressEvent(QMouseEvent* event)
{
    // Ours either way; it never reaches what lies behind the panel.
    event->accept();
    if (event->button() == Qt::LeftButton)
        activate();
}

void ActionMenuRow::activate()
{
    // Calling an empty std::function throws, so a row without an action does nothing.
    if (m_action)
        m_action();
}

void ActionMenuRow::setKeyboardCurrent(bool current)
{
    // Setting the same value again must not announce the focus a second time.
    if (current == m_keyboardCurrent)
        return;
    m_keyboardCurrent = current;
    update();
    // Qt sends no focus event of its own here, because the row never really gets focus. Gaining
    // the mark is announced; losing it only repaints.
    if (current) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

DestructiveActionMenuPanel::DestructiveActionMenuPanel(Rows rows, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Both flags must be set before any rectangle is read, since the heights depend on them. This
    // test also has to come before the action is moved out below. With both on, the card is 124
    // high, the detail text starts at 9, the secondary row at 46 and the destructive row at 82.
    m_geometry.showsSecondary = rows.secondaryTitle && rows.secondaryAction;
    m_geometry.showsDetail = rows.detailText.has_value();
    // The card's rectangle is copied into the lambda, which therefore keeps no pointer to the
    // panel.
    TranslucentPopup::prepare(this, [card = m_geometry.cardRect()](QSizeF) { return kit::continuousRoundedRect(card, 12); });
    resize(m_geometry.panelSize().toSize());
    m_card = new WorkspaceActionPanelBackground(this);
    m_card->setGeometry(m_geometry.cardRect().toRect());
    m_destructive = new DestructiveWorkspaceMenuRow(rows.destructiveTitle, std::move(rows.destructiveAction), m_card);
    m_destructive->setGeometry(m_geometry.destructiveRowRect().toRect());
    if (m_geometry.showsSecondary) {
        m_secondary = new StandardActionMenuRow(*rows.secondaryTitle, rows.secondarySymbol,
                                                std::move(rows.secondaryAction), m_card);
        m_secondary->setGeometry(m_geometry.secondaryRowRect().toRect());
    }
    if (rows.detailText) {
        m_detail = new QLabel(m_card);
        m_detail->setTextFormat(Qt::PlainText);
        m_detail->setText(*rows.detailText);
        m_detail->setToolTip(*rows.detailText);
        m_detail->setWordWrap(true);
        m_detail->setFont(TovanFonts::font(11));
        m_detail->setForegroundRole(QPalette::PlaceholderText);
        m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_detail->setGeometry(m_geometry.detailRect().toRect());
    }
}

// The destructive row is built unconditionally, so the list is never empty; the detail text is no
// row and is left out.
QList<ActionMenuRow*> DestructiveActionMenuPanel::rows() const
{
    QList<ActionMenuRow*> rows;
    if (m_secondary)
        rows.append(m_secondary);
    rows.append(m_destructive);
    return rows;
}

void DestructiveActionMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colors = WorkspaceActionPanelBackground::colors(TovanPalette::currentScheme());
    const QRectF card = m_geometry.cardRect();
    const QPainterPath shape = kit::continuousRoundedRect(card, 12);
    // Drawn here and not in the card widget, whose painting would be clipped to its own rectangle
    // and lose the shadow.
    TovanShadow::paintLayer(p, card, TovanPalette::withAlpha(Qt::black, colors.shadowOpacity), 10, {0, 3},
                            [&](QPainter& layer) { layer.fillPath(shape, colors.background); });
    // Half a px inwards puts the 1 px line on whole pixels: with the card's left edge at 20 it is
    // centred on 20.5 and covers 20 to 21.
    p.strokePath(kit::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12), QPen(colors.border, 1));
}

} // namespace tovan
