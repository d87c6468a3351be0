/*
 * Drives a modal delete sheet through its field, buttons and keys and checks what happens and in
 * what order. A rig opens the sheet over a small window and appends to one event list from two
 * places: the dialog's finished signal adds "dismissed", and the confirm callback adds an entry
 * saying whether the sheet was still visible. Comparing the whole list therefore shows whether
 * confirming ran, how often, and whether the sheet had closed first. The static functions for the
 * typed word and the sheet's placement are also tested directly.
 */
#include "TestRegistry.h"

#include "ui-kit/DestructiveDeleteConfirmationView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// The shared delete confirmation: the typed "DELETE" rule, dismissal before confirm, the ways out.
class DestructiveDeleteConfirmation : public QObject {
    Q_OBJECT

    struct SheetRig {
        QWidget window;
        QStringList events;
        // Owned by the window, its parent. The callbacks capture the rig itself, so a rig has to
        // stay where it was built.
        tovan::DestructiveDeleteConfirmationView* sheet = nullptr;

        SheetRig(bool typed, bool dismissOnConfirm, std::optional<QString> error = std::nullopt)
        {
            window.resize(600, 400);
            window.show();
            sheet = new tovan::DestructiveDeleteConfirmationView(
                QStringLiteral("Delete 2 Sources"), QStringLiteral("Both sources go."), QStringLiteral("source"), error,
                dismissOnConfirm, typed, QStringLiteral("Delete"),
                [this] { events << (sheet->isVisible() ? QStringLiteral("confirm-open") : QStringLiteral("confirm-closed")); },
                &window);
            // QDialog emits finished() for accepting, rejecting and closing alike, so each way of
            // closing leaves this entry.
            QObject::connect(sheet, &QDialog::finished, sheet, [this] { events << QStringLiteral("dismissed"); });
            // open() shows the sheet and returns at once, whereas exec() would block the test in
            // its own event loop.
            sheet->open();
        }
        void pressReturn(bool autoRepeat = false)
        {
            // Return goes to the focused widget, or to the sheet itself where no widget has the
            // focus. Only the press is sent, so the caller decides when, if ever, the key is
            // released.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : sheet;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
            QApplication::sendEvent(target, &press);
        }
    };

private slots:
    void typedRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("lower case") << "delete" << false;
        QTest::newRow("capitalised") << "Delete" << false;
        QTest::newRow("leading space") << " DELETE" << false;
        QTest::newRow("trailing space") << "DELETE " << false;
        QTest::newRow("line break") << "DELETE\n" << false;
        QTest::newRow("exact") << "DELETE" << true;
    }

    void typedRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        QCOMPARE(tovan::DestructiveDeleteConfirmationView::confirmationAllowed(true, text), allowed);
        QVERIFY(tovan::DestructiveDeleteConfirmationView::confirmationAllowed(false, text));
        SheetRig rig(true, true);
        rig.sheet->confirmationField()->setText(text);
        QCOMPARE(rig.sheet->confirmButton()->isEnabled(), allowed);
        rig.pressReturn();
        // Refused text leaves the list empty: no confirmation and the sheet still open. "DELETE"
        // gives the closing first and the callback second.
        QCOMPARE(rig.events, allowed ? (QStringList{"dismissed", "confirm-closed"}) : QStringList());
    }

    void typingThenDeletingALetterDisablesAgain()
    {
        SheetRig rig(true, true);
        auto* field = rig.sheet->confirmationField();
        QVERIFY(field->hasFocus() || !QApplication::focusWidget());
        QTest::keyClicks(field, QStringLiteral("DELETE"));
        QVERIFY(rig.sheet->confirmButton()->isEnabled());
        // Leaves "DELET". The click below does nothing because QAbstractButton::click() ignores a
        // disabled button.
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(!rig.sheet->confirmButton()->isEnabled());
        rig.sheet->confirmButton()->click();
        QVERIFY(rig.events.isEmpty());
    }

    void withoutTypingThereIsNoFieldAndReturnConfirms()
    {
        SheetRig rig(false, true, QStringLiteral("Not shown"));
        QVERIFY(!rig.sheet->confirmationField());
        QVERIFY(!rig.sheet->errorLabel());
        QVERIFY(rig.sheet->confirmButton()->isEnabled());
        rig.pressReturn();
        QCOMPARE(rig.events, (QStringList{"dismissed", "confirm-closed"}));
    }

    void stayingOpenConfirmsAgain()
    {
        SheetRig rig(false, false);
        rig.sheet->confirmButton()->click();
        rig.sheet->confirmButton()->click();
        // With dismissOnConfirm false the callback runs while the sheet is visible, and the button
        // stays usable: two clicks, two entries, no dismissal.
        QCOMPARE(rig.events, (QStringList{"confirm-open", "confirm-open"}));
        QVERIFY(rig.sheet->isVisible());
    }

    void waysOutNeverConfirm_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("close button") << 0;
        QTest::newRow("Cancel") << 1;
        QTest::newRow("Escape") << 2;
        QTest::newRow("window closed") << 3;
    }

    void waysOutNeverConfirm()
    {
        QFETCH(int, way);
        SheetRig rig(true, true);
        // The exact word arms the confirm button; with it disabled, the absence of a confirmation
        // would prove nothing.
        rig.sheet->confirmationField()->setText(QStringLiteral("DELETE"));
        switch (way) {
        case 0: rig.sheet->closeButton()->click(); break;
        case 1: rig.sheet->cancelButton()->click(); break;
        case 2: QTest::keyClick(rig.sheet, Qt::Key_Escape); break;
        case 3: rig.sheet->close(); break;
        }
        QCOMPARE(rig.events, QStringList{"dismissed"});
    }

    void heldReturnFromBeforeDoesNotConfirm()
    {
        SheetRig rig(false, true);
        // No typed word is required here, so confirming is enabled from the start and only the
        // handling of the held key stops it. Repeats are ignored, the release by itself confirms
        // nothing, and the next fresh press counts.
        rig.pressReturn(true); // the key that chose the menu item, repeating
        rig.pressReturn(true);
        QVERIFY(rig.events.isEmpty());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(rig.sheet, &release);
        QVERIFY(rig.events.isEmpty());
        rig.pressReturn(); // a new press
        QCOMPARE(rig.events, (QStringList{"dismissed", "confirm-closed"}));
    }

    void errorShowsOnlyWithTheField()
    {
        SheetRig rig(true, true, QStringLiteral("Couldn’t delete"));
        QVERIFY(rig.sheet->errorLabel());
        QCOMPARE(rig.sheet->errorLabel()->text(), QStringLiteral("Couldn’t delete"));
    }

    void textsAndWidth()
    {
        SheetRig rig(true, true);
        QCOMPARE(rig.sheet->closeButton()->accessibleName(), QStringLiteral("Close source delete confirmation"));
        QCOMPARE(rig.sheet->confirmButton()->text(), QStringLiteral("Delete"));
        QCOMPARE(rig.sheet->confirmationField()->placeholderText(), QStringLiteral("DELETE"));
        QCOMPARE(rig.sheet->width(), 440);
        // Markup in a message is shown as text.
        tovan::DestructiveDeleteConfirmationView sheet(QStringLiteral("T"), QStringLiteral("<b>x</b> & y"),
                                                       QStringLiteral("question"), std::nullopt, true, false,
                                                       QStringLiteral("T"), {});
        QCOMPARE(sheet.messageText(), QStringLiteral("<b>x</b> & y"));
        // The label holds escaped markup while messageText() returns the original string. The
        // label is found by its object name, so renaming it makes findChild() return null.
        QVERIFY(sheet.findChild<QLabel*>(QStringLiteral("message"))->text().contains(QStringLiteral("&lt;b&gt;")));
    }

    // Over a window it is that window's sheet, not a second framed window with its own title bar.
    void isAFramelessSheetOverItsWindow()
    {
        SheetRig rig(false, true);
        QVERIFY(rig.sheet->isWindow());
        QCOMPARE(rig.sheet->windowModality(), Qt::WindowModal);
        QVERIFY(rig.sheet->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(rig.sheet->windowType(), Qt::Sheet);
        QCOMPARE(rig.sheet->parentWidget(), &rig.window);
        const QRect host = rig.window.geometry();
        // Retried because the window system may apply a window's geometry some time after it is
        // asked for.
        QTRY_COMPARE(rig.sheet->geometry(), tovan::DestructiveDeleteConfirmationView::sheetGeometry(host, rig.sheet->size()));
        QVERIFY(host.contains(rig.sheet->geometry()));
        QCOMPARE(rig.sheet->geometry().center().x(), host.center().x());
        // It stays with its window.
        rig.window.move(rig.window.pos() + QPoint(40, 30));
        QTRY_COMPARE(rig.sheet->geometry().center().x(), rig.window.geometry().center().x());
    }

    void sheetHangsNearTheTopOfItsWindow_data()
    {
        QTest::addColumn<QRect>("host");
        QTest::addColumn<QRect>("expected");
        // The sheet is centred: 100 + (1600 - 440) / 2 = 680. It hangs 64 below the tall window's
        // top, 50 in the short one, and 0 when the window is lower than the sheet, where x becomes
        // (400 - 440) / 2 = -20 and the sheet sticks out equally on both sides.
        QTest::newRow("tall window") << QRect(100, 50, 1600, 1000) << QRect(680, 114, 440, 200);
        QTest::newRow("short window") << QRect(0, 0, 800, 400) << QRect(180, 50, 440, 200);
        QTest::newRow("window smaller than the sheet") << QRect(0, 0, 400, 150) << QRect(-20, 0, 440, 200);
    }

    void sheetHangsNearTheTopOfItsWindow()
    {
        QFETCH(QRect, host);
        QFETCH(QRect, expected);
        QCOMPARE(tovan::DestructiveDeleteConfirmationView::sheetGeometry(host, QSize(440, 200)), expected);
    }

    void presentingAgainStartsEmptyWithFocus()
    {
        SheetRig rig(true, false);
        rig.sheet->confirmationField()->setText(QStringLiteral("DEL"));
        // reject() hides the sheet but keeps the object, so the text would survive into the next
        // showing unless presenting clears it, and a fully typed word would leave the delete
        // armed.
        rig.sheet->reject();
        rig.sheet->open();
        QCOMPARE(rig.sheet->confirmationField()->text(), QString());
        QTRY_VERIFY(rig.sheet->confirmationField()->hasFocus());
    }
};

TOVAN_TEST(DestructiveDeleteConfirmation)
#include "tst_DestructiveDeleteConfirmation.moc"
