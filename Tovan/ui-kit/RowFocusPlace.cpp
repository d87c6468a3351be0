/*
 * Remembers which row and control held focus before a list is rebuilt, then hands focus to the
 * matching control afterwards. find must run while the old rows still exist. restore waits for a
 * turn of the event loop and restoreNow acts at once, but both clamp the row and end in give,
 * which yields to a visible control that already has focus.
 */
#include "ui-kit/RowFocusPlace.h"

#include "ui-kit/KeyboardFocusRing.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tovan {

QList<QWidget*> RowFocusPlace::controlsOf(const QWidget* row)
{
    QList<QWidget*> controls;
    // The focus chain is circular, so the walk stops at the first widget outside the row. A widget
    // with a proxy is skipped because its focus goes elsewhere.
    for (QWidget* w = row->nextInFocusChain(); w && w != row && row->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            controls.append(w);
    return controls;
}

RowFocusPlace RowFocusPlace::find(const QList<QWidget*>& rows)
{
    RowFocusPlace place;
    if (rows.isEmpty())
        return place;
    QWidget* focus = rows.first()->window()->focusWidget();
    if (!focus)
        return place;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i)->isAncestorOf(focus))
            continue;
        place.row = i;
        // This is -1 when focus is in the row but not on a Tab stop; restoreIn then takes the
        // first control.
        place.control = int(controlsOf(rows.at(i)).indexOf(focus));
        place.ring = KeyboardFocusRing::install().hasKeyboardFocus(focus);
        break;
    }
    return place;
}

void RowFocusPlace::restore(const QList<QWidget*>& rows, QWidget* whenNoneLeft) const
{
    if (isEmpty())
        return;
    if (rows.isEmpty()) {
        // The place is copied and the target guarded, as either may be gone when the timer fires.
        if (whenNoneLeft)
            QTimer::singleShot(0, whenNoneLeft, [target = QPointer<QWidget>(whenNoneLeft), place = *this] {
                if (target && target->isVisible() && target->isEnabled())
                    place.give(target);
            });
        return;
    }
    // After deleting the last of five rows, the stored 4 becomes 3, the new last row.
    QWidget* row = rows.at(std::min(this->row, int(rows.size()) - 1));
    // New rows show once their layout has run.
    QTimer::singleShot(0, row, [row = QPointer<QWidget>(row), place = *this] {
        if (row)
            place.restoreIn(row);
    });
}

void RowFocusPlace::restoreNow(const QList<QWidget*>& rows) const
{
    if (!isEmpty() && !rows.isEmpty())
        restoreIn(rows.at(std::min(this->row, int(rows.size()) - 1)));
}

void RowFocusPlace::restoreIn(QWidget* row) const
{
    if (!row->isVisible())
        return;
    const QList<QWidget*> controls = controlsOf(row);
    QWidget* target = control >= 0 && control < controls.size() ? controls.at(control)
                      : controls.isEmpty() ? nullptr : controls.first();
    if (target)
        give(target);
}

void RowFocusPlace::give(QWidget* target) const
{
    QWidget* focus = target->window()->focusWidget();
    // Someone else has put focus on a control of its own meanwhile.
    if (focus && focus->isVisible() && focus != target->window())
        return;
    if (ring)
        KeyboardFocusRing::giveKeyboardFocus(target);
    else
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace tovan
