/*
 * Walks the "Add sources" sheet with key presses sent through an X server, and judges each step by
 * what a listener on the accessibility bus hears. One class runs for each desktop row and has the
 * probe class run there, getting back a fault text that is empty on success; the probe does the
 * walking. Its road is a list of steps, each a condition to wait for and, for most, a key to press
 * once it holds, so the next condition waits for the effect of that key. Conditions and actions
 * share the test's local variables by reference.
 */
#include "AccessibilityBus.h"
#include "KeyRoad.h"
#include "FakeSourceRepository.h"
#include "FocusInSight.h"
#include "HelperProcess.h"
#include "ManualClock.h"
#include "RealDesktop.h"
#include "TestRegistry.h"
#include "XServerKeys.h"
#include "XServerQueries.h"

#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadView.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/WindowKeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace tovan;

namespace keysthroughthedesktop {

// Null is an ordinary input: Qt returns it when no widget has the focus or no popup is open. Both
// parts go into one arg() call, so a title that itself holds "%1" is left as it is.
QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    const QString name = w->accessibleName().isEmpty() ? w->windowTitle() : w->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

// The dialog lives on the stack of the sheet's file chooser, so the test can reach it only through
// the application's top-level windows. Null also serves as the sign that the dialog has closed.
QFileDialog* shownFileDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace keysthroughthedesktop

// Keyboard roads as a person walks them on a desktop: keys pressed through the X server, heard by a
// screen reader's listener on an accessibility bus, under openbox and with no window manager.
class KeysThroughTheDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onARealDesktop_data() { test::realDesktopRows(); }
    void onARealDesktop()
    {
        QFETCH(bool, windowManager);
        // The string names the probe class below; rename the two together.
        const QString fault = test::probeFaultOnARealDesktop(windowManager, QStringLiteral("KeysThroughTheDesktopProbe"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

// Runs only under the X server the test above starts, with a screen reader's listener of its own.
class KeysThroughTheDesktopProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so an ordinary run never reaches the walk
        // with its two helpers still null.
        if (qEnvironmentVariableIsEmpty(test::kRealDesktopProbe))
            QSKIP("run by KeysThroughTheDesktopTest under Xvfb");
        // Fills both members, which the walk uses without checking. A failure here keeps Qt Test
        // from running the walk.
        const QString unready = test::startOnARealDesktop(m_keys, m_listener);
        QVERIFY2(unready.isEmpty(), qPrintable(unready));
    }

    // "Add sources" by keys alone: Tab to "Browse files", Return, the file's path typed into the
    // file dialog's name field, Return. Once the file is in, the keyboard is back in the sheet on
    // Finish, which a screen reader hears focused in the active window; Tab and Shift+Tab move
    // there, and Return finishes with the file.
    void aFileIsAddedByKeys()
    {
        using namespace keysthroughthedesktop;
        using test::AtspiListener;
        KeyboardFocusRing::install();
        WindowKeyboardFocus::install();
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tovan"));
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(new QWidget);
        window.resize(1100, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::tryPatienceMs));

        test::ManualClock clock;
        // Declared before the model, which is given its address: locals are destroyed in reverse
        // order, so the manager outlasts the test's hold on the model.
        BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
        auto repository = std::make_shared<test::FakeSourceRepository>();
        auto model = SourceUploadModel::make(QUuid::createUuid(), repository, &activities);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("lab-notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Cells divide.");
        // QFile buffers what is written; closing puts the words on disk before the sheet reads the
        // file.
        file.close();
        QList<QList<SourceProcessingInput>> finished;
        // Watched: Finish closes the sheet, and a message may be written after that.
        QPointer<SourceUploadView> sheet = new SourceUploadView(model, [&](const QList<SourceProcessingInput>& added) { finished.append(added); },
                                           window.centralWidget());
        // Closing deletes the sheet and turns the QPointer null. The raw button pointers taken
        // from it below are dangling from then on, so nothing may use them after Finish has closed
        // it.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The desktop's file dialog as Qt draws it.
        sheet->setFileChooser([](QWidget* parent) {
            QFileDialog dialog(parent);
            SourceUploadView::configureChooser(dialog);
            // Qt's own dialog is made of widgets, which the walk needs: it looks for a QLineEdit
            // inside it.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            // exec() runs an event loop of its own, so the walk types into the dialog while this
            // function has not yet returned. A cancelled dialog gives an empty list.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
        });
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, test::tryPatienceMs));

        const QString sheetPath = AtspiListener::pathOf(sheet);
        QAbstractButton* browse = sheet->browseButton();
        QAbstractButton* finish = sheet->finishButton();
        // Set by one step and read by the next. The dialog goes when the chooser returns, so it is
        // watched; the plain name pointer may be followed only while dialog is not null.
        QPointer<QFileDialog> dialog;
        QLineEdit* name = nullptr;
        int movesBefore = 0;
        const auto pressed = [&](const char* key, bool shift = false) {
            // Counted before the key goes out; counted after, a move heard at once would be missed
            // and the step would wait for another.
            movesBefore = m_listener->focusMoves();
            QVERIFY(m_keys->press(key, shift));
        };
        const auto focusMoved = [&] { return m_listener->focusMoves() > movesBefore; };

        test::KeyRoad road;
        // Both the listener and the X server must agree before the first key, or Tab could land in
        // another window.
        road.then(QStringLiteral("the sheet has the keyboard"),
                  [&] { return m_listener->activeWindowPath() == sheetPath && test::xserver::hasTheKeyboard(sheet); },
                  [&] { pressed("Tab"); });
        road.then(QStringLiteral("Tab reaches Browse files"), [&] {
            if (!focusMoved())
                return false;
            if (m_listener->focusedPath() == AtspiListener::pathOf(browse))
                return true;
            // One Tab for each move heard: if the count goes from 3 to 4 on some other widget,
            // pressed() notes 4 and the next Tab waits for 5. From 12 moves on no more are sent,
            // and the step stays unmet.
            if (m_listener->focusMoves() < 12)
                pressed("Tab");
            return false;
        }, [&] { pressed("Return"); });
        road.then(QStringLiteral("the file dialog has the keyboard in its name field"), [&] {
            dialog = shownFileDialog();
            // The object name Qt gives the name field of its own dialog. The line below needs the
            // listener and the X server to agree on it before anything is typed.
            name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            return name && m_listener->focusedPath() == AtspiListener::pathOf(name) && test::xserver::hasTheKeyboard(dialog);
        }, [&] { QVERIFY(m_keys->type(file.fileName())); });
        road.then(QStringLiteral("the path is typed"), [&] { return dialog && name->text() == file.fileName(); },
                  [&] { pressed("Return"); });
        road.then(QStringLiteral("the file is added"), [&] {
            // A closed dialog is not enough: the file must also be ready and no upload running.
            return !shownFileDialog() && !model->readyCandidates().isEmpty() && !model->isUploading();
        });
        // No key is pressed for this step or the one before: the focus has to reach Finish by
        // itself once the file is in.
        road.then(QStringLiteral("Finish is heard focused in the active sheet"), [&] {
            return m_listener->focusedPath() == AtspiListener::pathOf(finish) && m_listener->activeWindowPath() == sheetPath;
        });
        QString stopped = road.walk();
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + situation(sheet)));

        // What a reader asks of it, and what a sighted learner sees.
        QCOMPARE(m_listener->nameOf(AtspiListener::pathOf(finish)), QStringLiteral("Finish"));
        QVERIFY2(m_listener->hasState(AtspiListener::pathOf(finish), 12), qPrintable(situation(sheet)));
        QVERIFY2(m_listener->hasState(sheetPath, 1), qPrintable(situation(sheet)));
        QVERIFY2(test::xserver::hasTheKeyboard(sheet), qPrintable(situation(sheet)));
        const QString unseen = test::focusInSightFault(finish);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen));

        // Met at once; it is here for its action, the Tab whose effect the next step waits for.
        road.then(QStringLiteral("the focus is on Finish"), [] { return true; }, [&] { pressed("Tab"); });
        road.then(QStringLiteral("Tab moves on in the sheet"), [&] {
            QWidget* now = QApplication::focusWidget();
            // Qt's focus and the focus heard must be the same widget, inside the sheet and other
            // than Finish; the sheet is checked first as it may have gone.
            return focusMoved() && now && sheet && sheet->isAncestorOf(now) && now != finish
                   && m_listener->focusedPath() == AtspiListener::pathOf(now);
        }, [&] { pressed("Tab", true); });
        road.then(QStringLiteral("Shift+Tab comes back to Finish"),
                  [&] { return focusMoved() && m_listener->focusedPath() == AtspiListener::pathOf(finish); },
                  [&] { pressed("Return"); });
        road.then(QStringLiteral("Return on Finish adds the source"), [&] { return !finished.isEmpty(); });
        stopped = road.walk();
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + situation(sheet)));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().size(), 1);
        // Holds for a title with or without the file's extension.
        QVERIFY2(finished.first().first().title.startsWith(QStringLiteral("lab-notes")),
                 qPrintable(finished.first().first().title));
        QCOMPARE(repository->uploadCalls.size(), 1);
    }

private:
    // Who has the keyboard, as the X server, Qt and the listener each say: for a failure's message.
    QString situation(const QWidget* sheet) const
    {
        using namespace test::xserver;
        // Reached when Finish has already closed the sheet, where asking for its window id would
        // follow a null pointer.
        if (!sheet)
            return QStringLiteral("the sheet has closed; Qt focus window %1, focus %2; heard: %3")
                .arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title() : QStringLiteral("none"),
                     keysthroughthedesktop::describe(QApplication::focusWidget()), m_listener->heard());
        // _NET_ACTIVE_WINDOW is kept by the window manager, so on the row without one the X input
        // focus is the figure to go by.
        return QStringLiteral("X input focus %1 (sheet %2), _NET_ACTIVE_WINDOW %3; Qt focus window %4, active window %5, "
                              "focus %6, popup %7; heard: %8")
            .arg(windowText(inputFocus()), windowText(xcb_window_t(sheet->winId())), windowText(activeWindow()),
                 QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title() : QStringLiteral("none"),
                 keysthroughthedesktop::describe(QApplication::activeWindow()),
                 keysthroughthedesktop::describe(QApplication::focusWidget()),
                 keysthroughthedesktop::describe(QApplication::activePopupWidget()), m_listener->heard());
    }

    std::unique_ptr<test::XServerKeys> m_keys;
    std::unique_ptr<test::AtspiListener> m_listener;
};

// Both are registered; the probe skips itself unless the environment variable is set.
TOVAN_TEST(KeysThroughTheDesktopTest)
TOVAN_TEST(KeysThroughTheDesktopProbe)
#include "tst_KeysThroughTheDesktop.moc"
