/*
 * Places two panes side by side around a thin divider and keeps a drag handle centred on it. The
 * handle's callbacks turn a pointer x or an accessibility step into a new fraction, pass it to the
 * setup's setter and call relayout, which reads the fraction back through the getter. Resizes and
 * a change of left pane end in relayout as well, so the children get their geometry in that one
 * place.
 */
#include "canvas/view/workspace/CanvasPaneSplit.h"

#include "canvas/view/workspace/CanvasSplitHandle.h"
#include "canvas/view/workspace/CanvasThreadPane.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>

#include <cmath>

namespace tovan {

namespace canvasPaneSplitDetail {

// The platform's thin divider between the panes.
class DividerLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::separator()); }
};

} // namespace canvasPaneSplitDetail

CanvasPaneSplit::CanvasPaneSplit(Setup setup, CanvasThreadPane* threadPane, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_thread(threadPane),
      m_divider(new canvasPaneSplitDetail::DividerLine(this))
{
    setObjectName(m_setup.coordinateSpace);
    m_thread->setParent(this);
    m_thread->show();
    CanvasSplitHandle::Behaviour behaviour;
    behaviour.dragTo = [this](double x) {
        // Without a setter the drag changes nothing, and the layout below just repeats the current
        // fraction.
        if (m_setup.setFraction)
            m_setup.setFraction(canvasPaneSplit::paneFraction(width(), x));
        relayout();
    };
    behaviour.adjust = [this](canvasPaneSplit::Adjustment adjustment) {
        // A step starts from the current fraction, so it needs the getter as well as the setter.
        if (m_setup.setFraction && m_setup.fraction)
            m_setup.setFraction(canvasPaneSplit::adjustedFraction(m_setup.fraction(), adjustment));
        relayout();
    };
    behaviour.accessibleValue = [this] { return accessibleValue(); };
    behaviour.percent = [this] { return canvasPaneSplit::percentValue(leftPaneWidth(), width()); };
    m_handle = new CanvasSplitHandle(m_setup.accessibleLabel, std::move(behaviour), this);
    // The first layout has to wait for the handle, which relayout uses without a null check.
    relayout();
}

void CanvasPaneSplit::setLeftPane(QWidget* pane)
{
    // Setting the same pane again must stop here: the code below would schedule it for deletion
    // and then show it again.
    if (m_left == pane)
        return;
    if (m_left) {
        m_left->hide();
        m_left->deleteLater();
    }
    m_left = pane;
    // Null is allowed: the left part stays empty, yet relayout still keeps its width.
    if (pane) {
        pane->setParent(this);
        // A left pane that will not shrink to its width would reach over the thread: it lies
        // below the thread, the divider and the handle, which cut it off at the divider.
        pane->lower();
        pane->show();
    }
    relayout();
}

double CanvasPaneSplit::leftPaneWidth() const
{
    return canvasPaneSplit::leftPaneWidth(width(), m_setup.fraction ? m_setup.fraction() : canvasPaneSplit::defaultFraction);
}

QString CanvasPaneSplit::accessibleValue() const
{
    return m_setup.valuePrefix + QString::number(canvasPaneSplit::percentValue(leftPaneWidth(), width()))
           + QStringLiteral(" percent");
}

void CanvasPaneSplit::relayout()
{
    const int total = width();
    const double left = leftPaneWidth();
    // The left edge is rounded first and the thread's width is worked out from the rounded value,
    // so both panes and the divider share one pixel edge. A left width of 412.6 becomes 413, and
    // the divider starts at 413.
    const int leftPixels = int(std::lround(left));
    const int threadPixels = int(std::lround(canvasPaneSplit::threadPaneWidth(total, leftPixels)));
    if (m_left)
        m_left->setGeometry(0, 0, leftPixels, height());
    m_divider->setGeometry(leftPixels, 0, int(canvasPaneSplit::dividerWidth), height());
    m_thread->setGeometry(leftPixels + int(canvasPaneSplit::dividerWidth), 0, threadPixels, height());
    // Placing the handle also raises it, so it stays above the panes after each layout.
    m_handle->placeAt(QPointF(leftPixels + canvasPaneSplit::dividerWidth / 2, height() / 2.0));
}

void CanvasPaneSplit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CanvasPaneSplit::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), TovanPalette::textBackground());
}

} // namespace tovan
