/*
 * Places controls over the canvas that lead from a question to its parent and its children. The
 * constructor makes all of them hidden on the host; show then fills, positions and reveals those
 * that apply. With no children the child side stays empty, with one it is a plain button, and with
 * more it is a dropdown menu. Clicks on the buttons use the question ids stored by the latest
 * show.
 */
#include "canvas/view/layer/CanvasChildNavigation.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

namespace tovan {

namespace {
namespace canvasChildNavigationDetail {
// Half a unit of inset keeps the 1-wide outline inside the widget. The painter ends with this
// function, which lets a caller open its own on the same widget afterwards.
void paintNavigationFrame(QWidget* widget)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9);
    p.fillPath(shape, TovanPalette::controlBackground());
    p.strokePath(shape, QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.35), 1));
}

void placeCentered(QWidget* widget, QPointF center)
{
    // Turns a centre into the top left corner that move expects: for a size of 30, the centre
    // (100, 50) gives (85, 35). It relies on the controls having the fixed navigation size.
    const double half = canvasControlPlacement::navigationSize / 2;
    widget->move(int(std::lround(center.x() - half)), int(std::lround(center.y() - half)));
}
} // namespace canvasChildNavigationDetail
} // namespace

CanvasNavigationButton::CanvasNavigationButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(int(canvasControlPlacement::navigationSize), int(canvasControlPlacement::navigationSize));
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
}

void CanvasNavigationButton::setSymbol(const QString& symbol)
{
    // show sets the symbol each time it runs; an unchanged one costs no repaint.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void CanvasNavigationButton::paintEvent(QPaintEvent*)
{
    canvasChildNavigationDetail::paintNavigationFrame(this);
    // Opened only after the frame's painter has ended, since a widget takes one active painter at
    // a time.
    QPainter p(this);
    const double edge = 18;
    TovanSymbols::paint(&p, QRectF((width() - edge) / 2, (height() - edge) / 2, edge, edge), m_symbol,
                        TovanPalette::label());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.strokePath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9),
                     QPen(TovanPalette::withAlpha(TovanPalette::accent(), 0.6), 2));
    }
}

CanvasNavigationMenuFrame::CanvasNavigationMenuFrame(QWidget* parent) : QWidget(parent)
{
    setFixedSize(int(canvasControlPlacement::navigationSize), int(canvasControlPlacement::navigationSize));
    m_menu = new TovanDropdownMenuButton({}, this);
    // The frame has its final, fixed size by now, so the menu button fills it and needs no later
    // resizing.
    m_menu->setGeometry(rect());
    applyPointingHandCursor(this);
}

void CanvasNavigationMenuFrame::paintEvent(QPaintEvent*)
{
    // The frame is painted by this parent widget, and the menu button inside it draws on top.
    canvasChildNavigationDetail::paintNavigationFrame(this);
}

CanvasChildNavigation::CanvasChildNavigation(QWidget* host, std::function<void(QUuid)> openQuestion)
    : m_openQuestion(std::move(openQuestion))
{
    m_parentButton = new CanvasNavigationButton(host);
    m_parentButton->setAccessibleName(QStringLiteral("Back to parent question"));
    m_parentButton->hide();
    QObject::connect(m_parentButton, &QAbstractButton::clicked, m_parentButton, [this] {
        // The id is looked up at the click, not when connecting, so the button follows whatever
        // show stored last.
        if (m_parentID && m_openQuestion)
            m_openQuestion(*m_parentID);
    });
    m_childButton = new CanvasNavigationButton(host);
    m_childButton->setAccessibleName(QStringLiteral("Open child question"));
    m_childButton->hide();
    QObject::connect(m_childButton, &QAbstractButton::clicked, m_childButton, [this] {
        if (m_childID && m_openQuestion)
            m_openQuestion(*m_childID);
    });
    m_childMenu = new CanvasNavigationMenuFrame(host);
    m_childMenu->setAccessibleName(QStringLiteral("Open child question"));
    m_childMenu->hide();
}

void CanvasChildNavigation::show(const std::optional<canvasControlPlacement::Navigation>& navigation)
{
    if (!m_parentButton || !m_childButton || !m_childMenu)
        return;
    const bool hasParent = navigation && navigation->parent;
    // Cleared when there is no parent, so no id from an earlier question is left behind for the
    // button.
    m_parentID = hasParent ? std::optional(navigation->parent->id) : std::nullopt;
    if (hasParent) {
        m_parentButton->setSymbol(navigation->parentSymbol());
        m_parentButton->setToolTip(navigation->parentHelpText());
        canvasChildNavigationDetail::placeCentered(m_parentButton, navigation->parentCenter);
        // Keeps the button above its sibling widgets on the host.
        m_parentButton->raise();
    }
    m_parentButton->setVisible(hasParent);

    const qsizetype childCount = navigation ? navigation->children.size() : 0;
    // Holds an id only for exactly one child; with several, the menu's choice names the question
    // instead.
    m_childID = childCount == 1 ? std::optional(navigation->children.first().id) : std::nullopt;
    if (childCount == 1) {
        m_childButton->setSymbol(navigation->childSymbol());
        m_childButton->setToolTip(navigation->childHelpText());
        canvasChildNavigationDetail::placeCentered(m_childButton, navigation->childCenter);
        m_childButton->raise();
    }
    m_childButton->setVisible(childCount == 1);

    if (childCount > 1) {
        TovanDropdownMenuConfiguration menu = navigation->childMenu();
        // Captures a copy of the open function, so a choice in the menu does not reach back into
        // this object.
        menu.select = [open = m_openQuestion](const std::optional<QString>& id) {
            // The menu hands back an option id as text; one that yields no question is ignored.
            if (const std::optional<QUuid> question = canvasControlPlacement::childOptionQuestion(id); question && open)
                open(*question);
        };
        m_childMenu->menu()->setConfiguration(menu);
        m_childMenu->setToolTip(navigation->childHelpText());
        canvasChildNavigationDetail::placeCentered(m_childMenu, navigation->childCenter);
        m_childMenu->raise();
    } else if (m_childMenu->menu()->isMenuOpen()) {
        // A menu still open from an earlier question is closed before its frame is hidden, once
        // fewer than two children remain.
        m_childMenu->menu()->closeMenu();
    }
    // Set on every call, together with the child button's visibility, so the two never show at
    // once: one needs a count of 1, the other more than 1.
    m_childMenu->setVisible(childCount > 1);
}

} // namespace tovan
