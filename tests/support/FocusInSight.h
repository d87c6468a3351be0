#pragma once

#include "TestPatience.h"

#include "ui-kit/KeyboardFocusRing.h"

#include <QAccessible>
#include <QTest>
#include <QApplication>
#include <QWidget>

namespace tovan::test {

// What keeps the learner from finding the keyboard on `focus`: that it is not the focus, has no
// name for a screen reader, is hidden or outside its window, or shows no ring. Empty when none.
// `ringed` false: focus a click gave, which shows no ring.
inline QString focusOutOfSightFault(const QWidget* focus, bool ringed = true)
{
    QWidget* now = QApplication::focusWidget();
    if (!focus || now != focus)
        return QStringLiteral("the focus is on %1 \"%2\"")
            .arg(now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("nothing"),
                 now ? now->objectName() : QString());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(focus));
    const QString name = face ? face->text(QAccessible::Name) : QString();
    if (name.trimmed().isEmpty())
        return QStringLiteral("the focused %1 has no name").arg(QString::fromLatin1(focus->metaObject()->className()));
    // What of it its ancestors let show (a scroll area's viewport clips what scrolled away).
    QRect shown = focus->rect();
    for (const QWidget* w = focus; !w->isWindow(); w = w->parentWidget())
        shown = QRect(w->mapToParent(shown.topLeft()), shown.size()).intersected(w->parentWidget()->rect());
    if (!focus->isVisible() || shown.size() != focus->size())
        return QStringLiteral("\"%1\" is not shown whole (%2x%3 of %4x%5 in sight)")
            .arg(name)
            .arg(shown.width())
            .arg(shown.height())
            .arg(focus->width())
            .arg(focus->height());
    const QRect inWindow(focus->mapTo(focus->window(), QPoint(0, 0)), focus->size());
    if (!focus->window()->rect().contains(inWindow))
        return QStringLiteral("\"%1\" lies at (%2,%3 %4x%5), outside its %6x%7 window")
            .arg(name)
            .arg(inWindow.x())
            .arg(inWindow.y())
            .arg(inWindow.width())
            .arg(inWindow.height())
            .arg(focus->window()->width())
            .arg(focus->window()->height());
    if (ringed && KeyboardFocusRing::install().ringedWidget() != focus)
        return QStringLiteral("\"%1\" has the focus without its ring").arg(name);
    return {};
}

// The same once the focus has settled (the ring is placed after the focus moves): empty when it
// is in sight within the suite's patience, else what still keeps it out of sight.
inline QString focusInSightFault(const QWidget* focus, bool ringed = true)
{
    if (QTest::qWaitFor([&] { return focusOutOfSightFault(focus, ringed).isEmpty(); }, tryPatienceMs))
        return {};
    return focusOutOfSightFault(focus, ringed);
}

} // namespace tovan::test
