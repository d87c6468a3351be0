/*
 * Drives focus and the Tab key through a real window to check that a layer holding a
 * ModalFocusScope keeps the keyboard to itself and gives focus back when it leaves. Each test
 * builds its own Stage, waits until the window is active, and only then calls openLayer(), which
 * shows the layer and moves focus to its field. The wait has to come first because Qt gives
 * keyboard focus only to widgets of the active window.
 */
#include "TestRegistry.h"

#include "ui-kit/ModalFocusScope.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tovan;

namespace {
namespace modalfocusscopetest {

// A page with two controls and, over it, a layer with a field and two buttons.
struct Stage {
    // Declared before the buttons, which take its address as their parent. The window deletes its
    // children, so the raw pointers here own nothing.
    QWidget window;
    QPushButton* pageFirst = new QPushButton(QStringLiteral("Page first"), &window);
    QPushButton* pageSecond = new QPushButton(QStringLiteral("Page second"), &window);
    QWidget* layer = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* save = nullptr;
    QPushButton* close = nullptr;

    Stage()
    {
        window.resize(400, 300);
        pageSecond->move(0, 40);
        window.show();
        window.activateWindow();
    }
    void openLayer(bool withNotes = false)
    {
        layer = new QWidget(&window);
        // Attached before the layer is shown and before its field takes the focus, so the scope is
        // there for both.
        new ModalFocusScope(layer);
        layer->setGeometry(0, 0, 400, 300);
        // Qt's default tab order is the order of creation: field, Save, the notes if asked for,
        // Close.
        field = new QLineEdit(layer);
        save = new QPushButton(QStringLiteral("Save"), layer);
        save->move(0, 40);
        if (withNotes) {
            auto* notes = new QPlainTextEdit(layer);
            notes->setObjectName(QStringLiteral("notes"));
            notes->move(0, 80);
        }
        close = new QPushButton(QStringLiteral("Close"), layer);
        close->move(0, 200);
        // A child added to a window that is already shown stays hidden until it is shown itself.
        layer->show();
        field->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace modalfocusscopetest
} // namespace

class ModalFocusScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tab goes round the layer's own controls, forward and back, never onto the page behind it.
    void tabStaysInsideTheLayer_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QStringList>("stops");
        // Starting from the field, two Tabs reach Close and the third has to wrap to the field. In
        // the window's plain tab chain the page buttons would come next.
        QTest::newRow("Tab") << true << QStringList{"Save", "Close", "field", "Save", "Close"};
        QTest::newRow("Shift+Tab") << false << QStringList{"Close", "Save", "field", "Close"};
    }
    void tabStaysInsideTheLayer()
    {
        QFETCH(bool, forward);
        QFETCH(QStringList, stops);
        modalfocusscopetest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.pageFirst->setFocus();
        stage.openLayer();
        stage.field->setObjectName(QStringLiteral("field"));
        QTRY_VERIFY(stage.field->hasFocus());
        for (const QString& stop : stops) {
            QWidget* focus = QApplication::focusWidget();
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
            QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now);
            const QString name = qobject_cast<QPushButton*>(now) ? static_cast<QPushButton*>(now)->text() : now->objectName();
            QCOMPARE(name, stop);
        }
    }

    // Leaving gives focus back to where it was, whether the layer hides or goes.
    void leavingGivesFocusBack_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("hidden") << false;
        QTest::newRow("deleted") << true;
    }
    void leavingGivesFocusBack()
    {
        QFETCH(bool, deleted);
        modalfocusscopetest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.pageSecond->setFocus(Qt::TabFocusReason);
        stage.openLayer();
        QTRY_VERIFY(stage.field->hasFocus());
        // Deleting the layer also deletes field, save and close; only the page's buttons may be
        // used after it.
        if (deleted)
            delete stage.layer;
        else
            stage.layer->hide();
        QTRY_VERIFY(stage.pageSecond->hasFocus());
    }

    // A text box that takes Tab as text keeps it.
    void aTextBoxKeepsItsTab()
    {
        modalfocusscopetest::Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        stage.openLayer(true);
        auto* notes = stage.layer->findChild<QPlainTextEdit*>(QStringLiteral("notes"));
        notes->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(notes->hasFocus());
        QTest::keyClick(notes, Qt::Key_Tab);
        QVERIFY(notes->hasFocus());
        // Exactly one tab character: the key reached the box as text, and only once.
        QCOMPARE(notes->toPlainText(), QStringLiteral("\t"));
    }
};

TOVAN_TEST(ModalFocusScopeTest)
#include "tst_ModalFocusScope.moc"
