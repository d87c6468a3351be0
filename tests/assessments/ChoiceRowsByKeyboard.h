#pragma once

// The keyboard over a list of choice rows, as the quiz and practice-test screens show it.

#include <QList>
#include <QTest>
#include <QWidget>

namespace tovan::test {

// Tab from the first row reaches each row in turn, and Shift+Tab from the last goes back to the one
// before it, which keeps the focus. Check QTest::currentTestFailed() after it.
template <class Row>
void tabWalksTheRows(QWidget* window, const QList<Row*>& rows)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    rows.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QCOMPARE(window->focusWidget(), rows.at(i));
    }
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(window->focusWidget(), rows.at(rows.size() - 2));
}

} // namespace tovan::test
