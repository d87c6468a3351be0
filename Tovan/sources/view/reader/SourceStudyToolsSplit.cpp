/*
 * Lays out a reader body with a sidebar pane on the leading side, a divider with a drag handle,
 * and a reading area in the remaining width. The pane's share lives in the view's presentation
 * state: dragging, arrow keys and accessibility actions write a fraction there, and layout reads
 * it back to work out widths. Layout also follows whether the model has an active sidebar, and an
 * eased value between 0 and 1 scales the pane's width while it opens or closes. Each layout that
 * shows the pane hands the handle its current width, from which the handle derives its accessible
 * value.
 */
#include "sources/view/reader/SourceStudyToolsSplit.h"

#include "sources/model/SourceReaderScreenRules.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/EasedValue.h"
#include "ui-kit/HorizontalResizeCursor.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPaneDividerControl.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace tovan {

namespace rules = sourcereaderscreen;

namespace studySplitDetail {
// The handle as an adjustable element: its value is the pane's real share, and increase and
// decrease step the fraction.
class HandleAccessible : public QAccessibleWidget {
public:
    explicit HandleAccessible(StudySplitHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override
    {
        auto* h = static_cast<StudySplitHandle*>(widget());
        switch (t) {
        case QAccessible::Name: return rules::handleAccessibleLabel();
        case QAccessible::Value: return h->accessibleValue();
        case QAccessible::Description: return rules::handleAccessibleHint();
        default: return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override
    {
        // Adds to the base class's names, so actions that QWidget already offers stay available;
        // doAction passes those on to the base class in turn.
        return QAccessibleWidget::actionNames()
               << QAccessibleActionInterface::increaseAction() << QAccessibleActionInterface::decreaseAction();
    }
    void doAction(const QString& name) override
    {
        auto* h = static_cast<StudySplitHandle*>(widget());
        if (name == QAccessibleActionInterface::increaseAction())
            h->increment();
        else if (name == QAccessibleActionInterface::decreaseAction())
            h->decrement();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* handleFactory(const QString& className, QObject* object)
{
    // The static cast relies on this exact name match, namespace included. Returning null for
    // other classes lets Qt try its remaining factories.
    if (className == QLatin1String("tovan::StudySplitHandle") && object && object->isWidgetType())
        return new HandleAccessible(static_cast<StudySplitHandle*>(object));
    return nullptr;
}
} // namespace studySplitDetail

// ---- Handle -----------------------------------------------------------------------------------------

StudySplitHandle::StudySplitHandle(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    // A function-local static runs its initializer once, so the first handle built installs the
    // factory for the whole process.
    static const bool installed = [] {
        QAccessible::installFactory(studySplitDetail::handleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(int(rules::handleWidth), int(rules::handleHeight));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(rules::handleAccessibleLabel());
    setAccessibleDescription(rules::handleAccessibleHint());
    m_grip = new TovanPaneDividerControl(this);
    m_grip->setGeometry(rect());
    applyHorizontalResizeCursor(this);
}

void StudySplitHandle::refresh(double paneWidth, double totalWidth)
{
    // Kept as a string so the accessibility interface can read it between layouts. During a slide
    // the width passed in is the partial one.
    m_value = rules::handleAccessibleValue(paneWidth, totalWidth);
    m_grip->setActive(m_view.presentation().readerSidebarHandleActive);
    m_grip->setHovered(m_view.presentation().readerSidebarHandleHovered);
}

void StudySplitHandle::increment()
{
    m_view.updatePresentation([](SourceReaderPresentation& s) {
        // Steps from the stored fraction, not from the width on screen, and clamps the result.
        // With the 0.04 step, 0.30 becomes 0.34.
        s.readerSidebarFraction = rules::clampFraction(s.readerSidebarFraction + rules::accessibilityStep);
    });
}

void StudySplitHandle::decrement()
{
    m_view.updatePresentation([](SourceReaderPresentation& s) {
        s.readerSidebarFraction = rules::clampFraction(s.readerSidebarFraction - rules::accessibilityStep);
    });
}

void StudySplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    event->accept();
}

void StudySplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return QWidget::mouseMoveEvent(event);
    const QPointF moved = event->position() - *m_pressAt;
    // Below 1 point the press still counts as a click: a move of (0.6, 0.6) is about 0.85 and is
    // ignored, (0.8, 0.8) is about 1.13 and starts the drag. Once dragging, the distance no longer
    // matters, so the pointer can return to where it began.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < 1)
        return;
    if (!m_dragging) {
        m_dragging = true;
        m_view.updatePresentation([](SourceReaderPresentation& s) { s.readerSidebarHandleActive = true; });
    }
    dragTo(event->position());
}

void StudySplitHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // Applies the last position before the drag ends. A press that never became a drag leaves the
    // fraction alone.
    if (m_dragging)
        dragTo(event->position());
    endDrag();
}

void StudySplitHandle::endDrag()
{
    m_pressAt.reset();
    // The active flag was set only if a drag began, so a plain click publishes no change here.
    if (!m_dragging)
        return;
    m_dragging = false;
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.readerSidebarHandleActive = false; });
}

void StudySplitHandle::dragTo(const QPointF& positionInHandle)
{
    // Locations are read in the body's space: x from its leading edge.
    const double x = pos().x() + positionInHandle.x();
    // The parent must be the split itself, because its width is the total. With the handle at x =
    // 290 and the pointer 12 into it, the drag is at 302 of that total.
    const double total = parentWidget()->width();
    m_view.updatePresentation([x, total](SourceReaderPresentation& s) {
        s.readerSidebarFraction = rules::dragFraction(x, total, s.readerSidebarFraction);
    });
}

void StudySplitHandle::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.readerSidebarHandleHovered = true; });
}

void StudySplitHandle::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.readerSidebarHandleHovered = false; });
}

void StudySplitHandle::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's way to the same adjustable actions.
    if (event->key() == Qt::Key_Right)
        increment();
    else if (event->key() == Qt::Key_Left)
        decrement();
    else
        QWidget::keyPressEvent(event);
}

// ---- Split ------------------------------------------------------------------------------------------

SourceStudyToolsSplit::SourceStudyToolsSplit(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    m_placeholder = new QWidget(this);
    m_placeholder->setAutoFillBackground(true);
    m_sidebar = m_placeholder;
    m_divider = new QWidget(this);
    m_divider->setAutoFillBackground(true);
    m_content = new SourceReaderContentArea(view, this);
    m_handle = new StudySplitHandle(view, this);
    m_slide = new EasedValue(0, slideMilliseconds, this);
    // A jump is laid out by the layout that made it.
    connect(m_slide, &EasedValue::changed, this, [this] {
        if (m_slide->isMoving())
            relayout();
    });
    // Sets the first colours; the null event marks this direct call. The divider and placeholder
    // must exist by now.
    changeEvent(nullptr);
}

void SourceStudyToolsSplit::setSidebar(QWidget* sidebar)
{
    // Null brings the placeholder back, so the slot can be emptied without a special case in
    // layout.
    if (!sidebar)
        sidebar = m_placeholder;
    if (sidebar == m_sidebar)
        return;
    // The outgoing widget is hidden, not deleted. The guarded pointer reads null if it was
    // destroyed elsewhere.
    if (m_sidebar)
        m_sidebar->hide();
    m_sidebar = sidebar;
    // Changing a widget's parent hides it, so the relayout that follows has to show it again if
    // the pane is out.
    sidebar->setParent(this);
    relayout();
}

void SourceStudyToolsSplit::refresh()
{
    // The panes' sizes first, so a reader made now starts at its real size.
    relayout();
    m_content->refresh();
}

void SourceStudyToolsSplit::relayout()
{
    const double w = width();
    const double h = height();
    const bool open = m_view.model().activeSidebar().has_value();
    // The first layout places the pane where it is; later changes slide it.
    const bool slides = m_open && *m_open != open;
    // Both flags must be worked out before m_open is overwritten, since they compare against the
    // previous layout's state.
    const bool first = !m_open;
    m_open = open;
    // A hidden split or reduced motion jumps straight to the end value.
    if (first || slides)
        m_slide->moveTo(open ? 1 : 0, slides && !TovanMotionPreference::shared().reduceMotion() && isVisible());
    // Not updated while closed, so a closing pane slides away at the last width it had when open.
    if (open)
        m_fullPaneWidth = rules::studyToolsWidth(w, m_view.presentation().readerSidebarFraction);
    m_paneWidth = m_fullPaneWidth * m_slide->value();
    // Follows the slide, not the open state, so a closing pane stays visible until its width
    // reaches zero.
    const bool showing = m_slide->value() > 0;
    // With a full width of 300 and the slide at 0.4, pane is 120: the sidebar sits at x = -180,
    // the divider at 120, and in a 1000-wide body the content starts at 121 and is 879 wide.
    const int pane = int(std::lround(m_paneWidth));
    if (m_sidebar) {
        m_sidebar->setVisible(showing);
        // The pane keeps its full width and slides under the leading edge.
        if (showing)
            m_sidebar->setGeometry(pane - int(std::lround(m_fullPaneWidth)), 0, int(std::lround(m_fullPaneWidth)), int(h));
    }
    m_divider->setVisible(showing);
    m_handle->setVisible(showing);
    if (showing) {
        m_divider->setGeometry(pane, 0, 1, int(h));
        m_content->setGeometry(pane + 1, 0, std::max(0, int(w) - pane - 1), int(h));
        const QPointF c = rules::handleCentre(m_paneWidth, h);
        m_handle->move(int(std::lround(c.x() - rules::handleWidth / 2)), int(std::lround(c.y() - rules::handleHeight / 2)));
        m_handle->refresh(m_paneWidth, w);
        // A sidebar set later joins the top of the stacking order, so the handle is lifted above
        // its siblings again on each such layout.
        m_handle->raise();
    } else {
        m_content->setGeometry(0, 0, int(w), int(h));
    }
}

void SourceStudyToolsSplit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SourceStudyToolsSplit::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    // Other change events need no recolouring. The palettes set below belong to child widgets, so
    // they do not send this widget another palette change.
    if (event && event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
        return;
    QPalette d = m_divider->palette();
    d.setColor(QPalette::Window, TovanPalette::separator());
    m_divider->setPalette(d);
    QPalette p = m_placeholder->palette();
    p.setColor(QPalette::Window, TovanPalette::windowBackground());
    m_placeholder->setPalette(p);
}

} // namespace tovan
