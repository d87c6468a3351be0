#include "ui-kit/UncoveredRepaint.h"

#include <QWidget>

namespace tovan {

namespace {

void repaintUnder(QWidget* parent, const QRegion& inParent, const QWidget* uncovering)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child == uncovering || child->isWindow() || !child->isVisible())
            continue;
        const QRegion part = inParent.translated(-child->pos()) & child->rect();
        if (part.isEmpty())
            continue;
        // Only an opaque widget needs asking: a region dirty on it is painted with all that covers it.
        if (child->testAttribute(Qt::WA_OpaquePaintEvent) || child->autoFillBackground())
            child->update(part);
        repaintUnder(child, part, uncovering);
    }
}

} // namespace

void repaintUncovered(QWidget* widget, const QRegion& uncovered)
{
    if (!widget || uncovered.isEmpty() || widget->isWindow() || !widget->isVisible())
        return;
    QWidget* top = widget->window();
    const QRegion inTop = uncovered.translated(widget->mapTo(top, QPoint(0, 0)));
    top->update(inTop);
    repaintUnder(top, inTop, widget);
}

} // namespace tovan
