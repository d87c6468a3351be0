/*
 * Builds one list row from a wide button, which holds the drawn notebook content, and a small menu
 * button beside it. A click on the wide part and the menu's "Open notebook" both call the same
 * select function with the row's own notebook; deleting calls remove. The row itself paints a wash
 * behind its children while the pointer is over it.
 */
#include "workspaces/view/OverviewNotebookRow.h"

#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "workspaces/view/NotebookRow.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace tovan {

namespace {
namespace overviewnotebookrow_detail {

// The row's main part: a plain button whose whole rectangle takes the click; it draws nothing of
// its own, its content is the notebook row laid inside.
class RowMainButton final : public QAbstractButton {
public:
    explicit RowMainButton(QWidget* parent) : QAbstractButton(parent) {}

protected:
    // QAbstractButton leaves paintEvent pure virtual, so this empty body is required; it also lets
    // the row's wash show through.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace overviewnotebookrow_detail
} // namespace

OverviewNotebookRow::OverviewNotebookRow(WorkspaceNotebook notebook, QString activityText,
                                         std::function<void(const WorkspaceNotebook&)> select,
                                         std::function<void()> remove, QWidget* parent)
    : QWidget(parent), m_notebook(std::move(notebook))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_main = new overviewnotebookrow_detail::RowMainButton(this);
    const QString open = QStringLiteral("Open %1 canvas").arg(m_notebook.title);
    m_main->setAccessibleName(open);
    setOverviewToolTip(m_main, open);
    // The Tab key reaches the button, while a click leaves the focus where it was.
    m_main->setFocusPolicy(Qt::TabFocus);
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPointingHandCursor(m_main);
    // NotebookRow handles no mouse events, so presses on it pass up to m_main, its parent.
    m_content = new NotebookRow(m_notebook, std::move(activityText), m_main);
    auto* mainLayout = new QHBoxLayout(m_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(m_content);
    // select is copied here because the menu's action below needs it too. An empty function makes
    // the click do nothing.
    connect(m_main, &QAbstractButton::clicked, this, [this, select] {
        if (select)
            select(m_notebook);
    });

    DestructiveActionMenuButton::Configuration configuration;
    configuration.itemName = m_notebook.title;
    configuration.accessibilityContext = QStringLiteral("Notebook");
    configuration.destructiveTitle = QStringLiteral("Delete notebook");
    configuration.secondaryTitle = QStringLiteral("Open notebook");
    configuration.secondarySymbol = QStringLiteral("arrow.up.right.square");
    configuration.secondaryAction = [this, select] {
        if (select)
            select(m_notebook);
    };
    // The last use of remove, so it is moved into the action.
    configuration.destructiveAction = [remove = std::move(remove)] {
        if (remove)
            remove();
    };
    m_actions = new DestructiveActionMenuButton(std::move(configuration), this);
    m_actions->setFixedSize(28, 28);
    applyPointingHandCursor(m_actions);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the button the width that the 28 point menu button and the right
    // margin of 16 leave.
    layout->addWidget(m_main, 1);
    layout->addWidget(m_actions, 0, Qt::AlignVCenter);
}

void OverviewNotebookRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void OverviewNotebookRow::enterEvent(QEnterEvent* event)
{
    // Moving on to a child is no leave for the row, so the wash stays while the pointer is over
    // either button.
    setHovered(true);
    QWidget::enterEvent(event);
}

void OverviewNotebookRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void OverviewNotebookRow::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    QPainter p(this);
    p.fillRect(rect(), TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), kHoverOpacity));
}

} // namespace tovan
