/*
 * Draws the workspace table's title line and its rows, both taking their cells from one column
 * calculation, so titles and values line up when they get the same width. A row paints its texts
 * itself; over them lies a button that paints nothing and opens the workspace, and beside that a
 * separate button for deleting. Resizing places these children, painting computes the columns
 * afresh, and the hover flag changes only the fill.
 */
#include "workspaces/view/WorkspaceDirectoryTable.h"

#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"
#include "workspaces/model/WorkspaceDirectoryModel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tovan {

namespace {
namespace workspacedirectorytable_detail {

constexpr double kMargin = 16;
constexpr double kSpacing = 12;
// The widths of the last four columns in enum order; the first two are computed.
constexpr std::array<double, 4> kFixed{78, 66, 92, 30};

// The main area paints nothing: the row draws its texts, the button only takes the clicks.
class MainArea : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

void drawCell(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    // The width is clamped because the name cell, cut short by its artwork, can go negative in a
    // narrow row.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, r.width())));
}

} // namespace workspacedirectorytable_detail
} // namespace

WorkspaceTableColumns WorkspaceTableColumns::layout(double width, double height)
{
    using namespace workspacedirectorytable_detail;
    double fixed = 0;
    for (double w : kFixed)
        fixed += w;
    // Six columns have five gaps. Margins, gaps and fixed columns take 358 in all, so at 600 wide
    // Name and Focus get 121 each. Below 358 both are zero and the rest runs past the right edge.
    const double flexible = std::max(0.0, (width - 2 * kMargin - 5 * kSpacing - fixed) / 2);
    const std::array<double, 6> widths{flexible, flexible, kFixed[0], kFixed[1], kFixed[2], kFixed[3]};
    WorkspaceTableColumns columns;
    double x = kMargin;
    for (int i = 0; i < 6; ++i) {
        // At 600 wide Name runs from 16 to 137, Focus from 149 to 270, and the actions end at 584,
        // which leaves the margin of 16.
        columns.rects[i] = QRectF(x, 0, widths[i], height);
        x += widths[i] + kSpacing;
    }
    return columns;
}

QStringList WorkspaceTableColumns::titles()
{
    // Five titles for six columns: the actions have none, and the header's loop runs over the
    // titles.
    return {QStringLiteral("Name"), QStringLiteral("Focus"), QStringLiteral("Questions"), QStringLiteral("Sources"),
            QStringLiteral("Last active")};
}

WorkspaceTableHeader::WorkspaceTableHeader(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
}

void WorkspaceTableHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto columns = WorkspaceTableColumns::layout(width(), height());
    const QStringList titles = WorkspaceTableColumns::titles();
    const QFont font = TovanFonts::font(10, FontWeight::bold);
    for (int i = 0; i < titles.size(); ++i)
        workspacedirectorytable_detail::drawCell(p, columns.rects[i], titles[i].toUpper(), font, TovanPalette::secondaryLabel());
}

WorkspaceDirectoryRow::WorkspaceDirectoryRow(WorkspaceDirectoryItem item, const QDateTime& now,
                                             std::function<void()> openAction, std::function<void()> deleteAction,
                                             QWidget* parent)
    : QWidget(parent), m_item(std::move(item)),
      m_age(WorkspaceDirectoryModel::relativeActivityLabel(m_item.lastActivityAt, now))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    m_main = new workspacedirectorytable_detail::MainArea(this);
    m_main->setAccessibleName(m_item.name);
    m_main->setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(m_main);
    connect(m_main, &QAbstractButton::clicked, this, [action = std::move(openAction)] {
        if (action)
            action();
    });
    // A child of the main area, so its position counts from there; mouse events go through to the
    // button.
    m_artwork = new WorkspaceOrbitArtwork(m_item.id, 30, m_main);
    m_artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    DestructiveActionMenuButton::Configuration actions;
    actions.itemName = m_item.name;
    actions.accessibilityContext = QStringLiteral("Workspace");
    actions.destructiveTitle = QStringLiteral("Delete workspace");
    actions.destructiveAction = std::move(deleteAction);
    // A child of the row, not of the main area, so a click on it does not open the workspace.
    m_actions = new DestructiveActionMenuButton(std::move(actions), this);
    m_actions->resize(30, 30);
}

QStringList WorkspaceDirectoryRow::cellTexts() const
{
    // In column order, as paintEvent reads them by index.
    return {m_item.name, m_item.focus, QString::number(m_item.questionCount), QString::number(m_item.sourceCount), m_age};
}

QColor WorkspaceDirectoryRow::hoverFill() const
{
    return m_hovered ? TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.045) : QColor(Qt::transparent);
}

void WorkspaceDirectoryRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const auto columns = WorkspaceTableColumns::layout(width(), height());
    // The main area spans the first five columns and the gaps between them.
    const QRectF main = columns.rects[WorkspaceTableColumns::name].united(columns.rects[WorkspaceTableColumns::lastActive]);
    // In a row 600 wide this is 16 to 542; the margins and the actions column stay outside.
    m_main->setGeometry(main.toRect());
    // x is 0 because the main area already starts at the margin; y is 14 in a row 58 high.
    m_artwork->move(0, (height() - 30) / 2);
    const QRectF slot = columns.rects[WorkspaceTableColumns::actions];
    m_actions->move(QPointF(slot.left(), (height() - 30) / 2.0).toPoint());
}

void WorkspaceDirectoryRow::enterEvent(QEnterEvent* event)
{
    // In Qt, moving onto a child is not a leave for its parent, so the fill stays while the
    // pointer is over either button.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WorkspaceDirectoryRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void WorkspaceDirectoryRow::paintEvent(QPaintEvent*)
{
    using workspacedirectorytable_detail::drawCell;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hoverFill());
    const auto columns = WorkspaceTableColumns::layout(width(), height());
    const QStringList texts = cellTexts();
    const QFont regular = TovanFonts::font(12);
    QRectF nameRect = columns.rects[WorkspaceTableColumns::name];
    // Room for the 30 px artwork and a gap of 12: at 600 wide the name starts at 58 and has 79
    // left.
    nameRect.setLeft(nameRect.left() + 30 + 12);
    drawCell(p, nameRect, texts[0], TovanFonts::font(13, FontWeight::bold), TovanPalette::label());
    drawCell(p, columns.rects[WorkspaceTableColumns::focus], texts[1], regular, TovanPalette::secondaryLabel());
    drawCell(p, columns.rects[WorkspaceTableColumns::questions], texts[2], regular, TovanPalette::label());
    drawCell(p, columns.rects[WorkspaceTableColumns::sources], texts[3], regular, TovanPalette::label());
    drawCell(p, columns.rects[WorkspaceTableColumns::lastActive], texts[4], regular, TovanPalette::secondaryLabel());
}

} // namespace tovan
