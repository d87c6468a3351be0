/*
 * Checks how a custom-painted button is presented to a screen reader after
 * accessibleSelection::mark gives it a role. One test marks a button as a tab, check box or radio
 * button, then switches its chosen state and presses it through the accessible interface; the
 * other leaves a button unmarked to show that Qt's own presentation is untouched.
 */
#include "TestRegistry.h"

#include "ui-kit/AccessibleSelection.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

namespace {
namespace accessibleselectiontest {

// Draws nothing, so what the accessible interface says comes from the text, the role and the
// chosen state rather than from the look. paintEvent is pure virtual in QAbstractButton and has to
// be given.
class Painted : public QAbstractButton {
public:
    explicit Painted(const QString& title, QWidget* parent) : QAbstractButton(parent) { setText(title); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace accessibleselectiontest
} // namespace

class AccessibleSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A painted tab reads as a tab, selected or not; a chip as a check box, checked or not; the
    // chosen state follows the look, and Press clicks.
    void choicesReadAsTheyLook_data()
    {
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("a section tab") << QAccessible::PageTab;
        QTest::newRow("a filter chip") << QAccessible::CheckBox;
        QTest::newRow("a choice") << QAccessible::RadioButton;
    }
    void choicesReadAsTheyLook()
    {
        QFETCH(QAccessible::Role, role);
        QWidget window;
        auto* button = new accessibleselectiontest::Painted(QStringLiteral("Notes"), &window);
        button->setFocusPolicy(Qt::TabFocus);
        accessibleSelection::mark(button, role);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face);
        QCOMPARE(face->role(), role);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Notes"));
        // Read afresh on each call. A tab carries its choice in `selected`, the other two roles in
        // `checked`.
        const auto chosen = [&] {
            const QAccessible::State s = face->state();
            return role == QAccessible::PageTab ? bool(s.selected) : bool(s.checked);
        };
        QVERIFY(!chosen());
        QVERIFY(face->state().focusable);
        accessibleSelection::setChosen(button, true);
        QVERIFY(chosen());
        accessibleSelection::setChosen(button, false);
        QVERIFY(!chosen());

        QAccessibleActionInterface* actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 1);
        // A disabled button must not be clicked by the press action, so the count stays at 1.
        button->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 1);
    }

    void anUnmarkedButtonKeepsQtsOwnPresentation()
    {
        QWidget window;
        auto* button = new accessibleselectiontest::Painted(QStringLiteral("Plain"), &window);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Button);
        // A button that was not marked must not start to sound like a choice.
        QVERIFY(!face->state().checkable);
    }
};

TOVAN_TEST(AccessibleSelectionTest)
#include "tst_AccessibleSelection.moc"
