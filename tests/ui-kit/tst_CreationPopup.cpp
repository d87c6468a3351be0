#include "TestRegistry.h"

#include "foundation/Async.h"
#include "foundation/SignalAwait.h"

#include "ui-kit/IdentityArtworkView.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace tovan;

namespace {
struct Host {
    QWidget window;
    TovanCreationPopup* popup = nullptr;
    int prepared = 0;
    QList<bool> presented;
    QList<QPair<QString, QUuid>> creations;
    QTimer gate; // fires to let a pending creation finish
    // What the creation awaits: not the timer's own signal, whose private argument a queued await
    // receives as a null reference (UndefinedBehaviorSanitizer reports it).
    tovan::async::Wakeup opened;
    bool result = true;
    bool answersAtOnce = false;

    Host()
    {
        window.resize(900, 700);
        gate.setSingleShot(true);
        QObject::connect(&gate, &QTimer::timeout, &opened, &tovan::async::Wakeup::fire);
        TovanCreationPopupConfiguration c;
        c.title = QStringLiteral("New notebook");
        c.subtitle = QStringLiteral("Lives in Biology and starts empty, ready for sources");
        c.fieldTitle = QStringLiteral("Notebook name");
        c.placeholder = QStringLiteral("Long-context architectures");
        c.lookTitle = QStringLiteral("A color and icon, picked for you");
        c.lookSubtitle = QStringLiteral("Shuffle until this notebook feels right.");
        c.footerNote = QStringLiteral("You can add sources right after");
        c.primaryTitle = QStringLiteral("Create notebook");
        c.shuffleHelp = QStringLiteral("Generate another color and icon");
        c.prepare = [this] { ++prepared; };
        c.setPresented = [this](bool p) { presented.append(p); };
        c.create = [this](QString name, QUuid look) -> QCoro::Task<bool> {
            creations.append({name, look});
            if (!answersAtOnce)
                co_await tovan::async::signalled(&opened, &tovan::async::Wakeup::fire);
            co_return result;
        };
        c.artwork = [](const QUuid& id, double size, QWidget* parent) -> QWidget* { return new NotebookArtwork(id, size, parent); };
        popup = new TovanCreationPopup(c, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    void finishCreation()
    {
        gate.start(0);
    }
};

// Counts the paints of the widget it watches.
struct CardPainted : QObject {
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

QUuid shownId(QWidget* artwork)
{
    auto* view = qobject_cast<IdentityArtworkView*>(artwork);
    return view ? view->id() : QUuid();
}
} // namespace

class CreationPopupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void appearsPreparedWithFocusInTheField()
    {
        Host h;
        QCOMPARE(h.prepared, 1);
        QTRY_VERIFY(h.popup->nameField()->hasFocus());
        QCOMPARE(h.popup->geometry(), h.window.rect());
        // The card is drawn at 0.72 of its 700-point design width.
        QCOMPARE(h.popup->card()->width(), 504 + 2 * 22);
        QVERIFY(!h.popup->createButton()->isEnabled());
        QCOMPARE(h.popup->closeButton()->accessibleName(), QStringLiteral("Close"));
        QCOMPARE(h.popup->shuffleButton()->toolTip(), QStringLiteral("Generate another color and icon"));
        QCOMPARE(h.popup->nameField()->placeholderText(), QStringLiteral("Long-context architectures"));
        QVERIFY(!h.popup->errorLabel()->isVisibleTo(h.popup));
        QCOMPARE(shownId(h.popup->headerArtwork()), h.popup->appearanceID());
        QCOMPARE(shownId(h.popup->lookArtwork()), h.popup->appearanceID());
    }

    void nameLimit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        const QString eighty(80, QLatin1Char('a'));
        QTest::newRow("100 characters keep 80") << QString(100, QLatin1Char('a')) << eighty;
        QTest::newRow("80 stay") << eighty << eighty;
        QTest::newRow("spaces count before trimming") << QString(85, QLatin1Char(' ')) << QString(80, QLatin1Char(' '));
        const QString accented = QStringLiteral("e\u0301");
        QTest::newRow("combining marks are one character") << accented.repeated(90) << accented.repeated(80);
        const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
        QTest::newRow("flags are one character") << flag.repeated(81) << flag.repeated(80);
    }
    void nameLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(TovanCreationPopup::limitedName(typed), kept);
        Host h;
        h.popup->nameField()->setText(typed);
        QCOMPARE(h.popup->name(), kept);
    }

    void blankNamesNeverCreate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and newlines") << QStringLiteral("  \t \u00A0 ");
    }
    void blankNamesNeverCreate()
    {
        QFETCH(QString, name);
        Host h;
        h.popup->nameField()->setText(name);
        QVERIFY(!h.popup->canCreate());
        QVERIFY(!h.popup->createButton()->isEnabled());
        QTest::keyClick(h.popup->nameField(), Qt::Key_Return);
        h.popup->submit();
        QVERIFY(h.creations.isEmpty());
        QVERIFY(h.presented.isEmpty());
    }

    void returnCreatesOnceWithTheTrimmedNameAndShownLook()
    {
        Host h;
        h.popup->shuffleLook();
        const QUuid look = h.popup->appearanceID();
        QCOMPARE(shownId(h.popup->headerArtwork()), look);
        QCOMPARE(shownId(h.popup->lookArtwork()), look);
        h.popup->nameField()->setText(QStringLiteral("  Protein  folding \n"));
        QVERIFY(h.popup->createButton()->isEnabled());
        QTest::keyClick(h.popup->nameField(), Qt::Key_Return);
        QTest::keyClick(h.popup->nameField(), Qt::Key_Return);
        QTest::mouseClick(h.popup->createButton(), Qt::LeftButton);
        QCOMPARE(h.creations.size(), 1);
        QCOMPARE(h.creations[0].first, QStringLiteral("Protein  folding"));
        QCOMPARE(h.creations[0].second, look);
        QVERIFY(h.popup->isCreating());
        QVERIFY(!h.popup->createButton()->isEnabled());
        // Shuffling while it runs does not change what was handed over.
        h.popup->shuffleLook();
        h.finishCreation();
        QTRY_VERIFY(!h.popup->isCreating());
        QCOMPARE(h.presented, QList<bool>{false});
        QCOMPARE(h.creations.size(), 1);
    }

    // The field's Return is one creation, even when the answer comes before the key has finished
    // travelling (the field passes Return on to the popup).
    void returnInTheFieldCreatesOnceWhenTheAnswerIsImmediate()
    {
        Host h;
        h.answersAtOnce = true;
        h.result = false;
        h.popup->nameField()->setText(QStringLiteral("Protein folding"));
        QTest::keyClick(h.popup->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!h.popup->isCreating());
        QCOMPARE(h.creations.size(), 1);
    }

    void failedCreationStaysOpenWithTheError()
    {
        Host h;
        h.result = false;
        h.popup->nameField()->setText(QStringLiteral("Genetics"));
        const QUuid look = h.popup->appearanceID();
        h.popup->submit();
        h.popup->setErrorMessage(QStringLiteral("The notebook couldn’t be created. Check your connection and try again."));
        h.finishCreation();
        QTRY_VERIFY(!h.popup->isCreating());
        QVERIFY(h.presented.isEmpty());
        QCOMPARE(h.popup->name(), QStringLiteral("Genetics"));
        QCOMPARE(h.popup->appearanceID(), look);
        QVERIFY(h.popup->createButton()->isEnabled());
        QVERIFY(h.popup->errorLabel()->isVisibleTo(h.popup));
        QCOMPARE(h.popup->errorLabel()->text(),
                 QStringLiteral("The notebook couldn’t be created. Check your connection and try again."));
        QCOMPARE(h.popup->errorLabel()->textFormat(), Qt::PlainText);
        h.popup->setErrorMessage(std::nullopt);
        QVERIFY(!h.popup->errorLabel()->isVisibleTo(h.popup));
    }

    void everyWayOfClosingSkipsCreate_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("backdrop") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("cancel button") << 2;
        QTest::newRow("escape") << 3;
    }
    void everyWayOfClosingSkipsCreate()
    {
        QFETCH(int, way);
        Host h;
        h.popup->nameField()->setText(QStringLiteral("Kept"));
        switch (way) {
        case 0:
            QTRY_VERIFY(h.popup->takesBackdropClicks());
            QTest::mouseClick(h.popup, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case 1:
            QTest::mouseClick(h.popup->closeButton(), Qt::LeftButton);
            break;
        case 2:
            QTest::mouseClick(h.popup->cancelButton(), Qt::LeftButton);
            break;
        case 3:
            QTest::keyClick(h.popup->nameField(), Qt::Key_Escape);
            break;
        }
        QCOMPARE(h.presented, QList<bool>{false});
        QVERIFY(h.creations.isEmpty());
        QVERIFY(h.popup->isHidden());
    }

    // A press on the backdrop that was aimed at what lay there before the popup (one waiting in the
    // queue while the popup was being made, or the second half of a double click on the button
    // that opened it) leaves the popup open; once it has stood a double click's time, a click on
    // the backdrop closes it. No press on the backdrop or the card takes the keyboard from the name
    // field.
    void onlyAClickAfterItShowsClosesIt()
    {
        Host h;
        h.popup->hide();
        QCoreApplication::processEvents();
        h.popup->show();
        // Before its first frame.
        QVERIFY(!h.popup->takesBackdropClicks());
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(h.popup->isVisible());
        QVERIFY(!h.popup->isDismissed());
        // Drawn, and at once pressed again.
        QTRY_VERIFY(h.popup->card()->isVisible());
        h.popup->card()->repaint();
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!h.popup->isDismissed());
        QVERIFY(h.presented.isEmpty());
        // Neither press took the keyboard from the name field.
        QTRY_VERIFY(h.popup->nameField()->hasFocus());
        // A press on the card never closes it, nor takes the keyboard from the field.
        QTRY_VERIFY(h.popup->takesBackdropClicks());
        // Through the window, as the window system delivers a press, focus by click included.
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {},
                          h.popup->card()->mapTo(&h.window, h.popup->card()->rect().center()));
        QVERIFY(!h.popup->isDismissed());
        QVERIFY(h.popup->nameField()->hasFocus());
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(h.popup->isDismissed());
        QCOMPARE(h.presented, QList<bool>{false});
    }

    // Tab goes round the card's controls after the field, in reading order: Shuffle look, Cancel,
    // Create notebook (once a name makes it usable), Close; Shift+Tab goes back. Return or Space on
    // a button Tab reached presses that button, never the create.
    void tabReachesEveryControl()
    {
        Host h;
        QTRY_VERIFY(h.popup->nameField()->hasFocus());
        const auto tab = [](bool back = false) {
            QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        QWidget* field = h.popup->nameField();
        QCOMPARE(tab(), h.popup->shuffleButton());
        QCOMPARE(tab(), h.popup->cancelButton());
        QCOMPARE(tab(), h.popup->closeButton());
        QCOMPARE(tab(), field);
        h.popup->nameField()->setText(QStringLiteral("Genetics"));
        for (QWidget* next : {static_cast<QWidget*>(h.popup->shuffleButton()), static_cast<QWidget*>(h.popup->cancelButton()),
                              static_cast<QWidget*>(h.popup->createButton()), static_cast<QWidget*>(h.popup->closeButton()), field})
            QCOMPARE(tab(), next);
        QCOMPARE(tab(true), h.popup->closeButton());
        QCOMPARE(tab(true), h.popup->createButton());

        QCOMPARE(tab(true), h.popup->cancelButton());
        QCOMPARE(tab(true), h.popup->shuffleButton());
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            const QUuid before = h.popup->appearanceID();
            QTest::keyClick(h.popup->shuffleButton(), key);
            QVERIFY(h.popup->appearanceID() != before);
            QCOMPARE(shownId(h.popup->lookArtwork()), h.popup->appearanceID());
        }
        QVERIFY(h.creations.isEmpty());
        QCOMPARE(tab(), h.popup->cancelButton());
        QTest::keyClick(h.popup->cancelButton(), Qt::Key_Return);
        QVERIFY(h.creations.isEmpty());
        QCOMPARE(h.presented, QList<bool>{false});
    }

    // The popup may stay open while the appearance changes: its texts and the typed name take the
    // new scheme's ink.
    void textsFollowTheScheme()
    {
        Host h;
        h.popup->nameField()->setText(QStringLiteral("Genetics"));
        const auto label = [&h](const QString& text) -> QLabel* {
            for (QLabel* l : h.popup->findChildren<QLabel*>())
                if (l->text() == text)
                    return l;
            return nullptr;
        };
        const QList<std::pair<QString, SemanticColor>> inks{
            {QStringLiteral("New notebook"), SemanticColor::label},
            {QStringLiteral("A color and icon, picked for you"), SemanticColor::label},
            {QStringLiteral("Shuffle until this notebook feels right."), SemanticColor::secondaryLabel},
            {QStringLiteral("You can add sources right after"), SemanticColor::tertiaryLabel}};
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            TovanPalette::apply(scheme);
            for (const auto& [text, ink] : inks) {
                QLabel* shown = label(text);
                QVERIFY2(shown, qPrintable(text));
                QTRY_COMPARE(shown->palette().color(QPalette::WindowText), TovanPalette::color(ink, scheme));
            }
            QTRY_COMPARE(h.popup->nameField()->palette().color(QPalette::Text), TovanPalette::color(SemanticColor::label, scheme));
        }
    }

    // A popup is made anew at every opening: its card's shadow, blurred at the first, is kept, so
    // the next opening at the same size and scheme draws its first frame without blurring it again.
    // In the other scheme the card is drawn with that scheme's body.
    void aSecondOpeningDoesNotBlurItsShadowAgain()
    {
        QSize size;
        const auto openAndPaint = [&size] {
            Host h;
            CardPainted painted;
            h.popup->card()->installEventFilter(&painted);
            h.popup->card()->update();
            QTRY_VERIFY(painted.paints > 0);
            size = h.popup->card()->size();
        };
        openAndPaint();
        const QSize first = size;
        const int made = TovanCreationPopup::shadowedBodiesMade();
        QVERIFY(made > 0);
        openAndPaint();
        QCOMPARE(size, first);
        QCOMPARE(TovanCreationPopup::shadowedBodiesMade(), made);
        TovanPalette::apply(ColorScheme::dark);
        const auto light = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        openAndPaint();
        const int madeDark = TovanCreationPopup::shadowedBodiesMade();
        QVERIFY(madeDark <= made + 1);
        openAndPaint();
        QCOMPARE(TovanCreationPopup::shadowedBodiesMade(), madeDark);
    }

    void clickOnTheCardDoesNotClose()
    {
        Host h;
        QTest::mouseClick(h.popup->card(), Qt::LeftButton, {}, h.popup->card()->rect().center());
        QVERIFY(h.presented.isEmpty());
    }

    void escapeClosesWhileCreating()
    {
        Host h;
        h.popup->nameField()->setText(QStringLiteral("Slow"));
        h.popup->submit();
        QVERIFY(h.popup->isCreating());
        QTest::keyClick(h.popup->nameField(), Qt::Key_Escape);
        QCOMPARE(h.presented, QList<bool>{false});
        // The creation still ends on its own; closing again is harmless.
        h.finishCreation();
        QTRY_VERIFY(!h.popup->isCreating());
        QCOMPARE(h.creations.size(), 1);
    }

    void entranceGrowsFromJustUnderFullSize_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion on") << false;
        QTest::newRow("reduce motion: only the fade") << true;
    }
    void entranceGrowsFromJustUnderFullSize()
    {
        QFETCH(bool, reduceMotion);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        Host h;
        h.popup->hide();
        h.popup->show(); // enters the window again, with nothing run in between
        QCOMPARE(h.popup->presence(), 0.0);
        QCOMPARE(h.popup->cardScale(), reduceMotion ? 1.0 : 0.985);
        QVERIFY(h.popup->card()->graphicsEffect());
        QTRY_COMPARE(h.popup->presence(), 1.0);
        QCOMPARE(h.popup->cardScale(), 1.0);
        QVERIFY(!h.popup->card()->graphicsEffect()); // painted directly at rest
        h.popup->dismiss();
        if (reduceMotion) {
            QVERIFY(h.popup->isHidden()); // closing is at once
            return;
        }
        QVERIFY(h.popup->isVisible());
        QTRY_VERIFY(h.popup->isHidden());
        QCOMPARE(h.popup->presence(), 0.0);
        QCOMPARE(h.popup->cardScale(), 0.985); // leaves the way it came
    }

    void closingFadesWhenMotionIsOn()
    {
        TovanMotionPreference::shared().setOverride(false);
        Host h;
        h.popup->dismiss();
        QCOMPARE(h.presented, QList<bool>{false});
        QTRY_VERIFY(h.popup->isHidden());
    }
};

TOVAN_TEST(CreationPopupTest)
#include "tst_CreationPopup.moc"
