/*
 * Checks shared parts of the UI kit: the reduced-motion preference, the announcer and what
 * accessibility hears from it, the view for empty and failed screens, the animation clock, the
 * shadow pictures and the colour scheme of widgets. The preference, announcer, clock and shadow
 * cache are shared between cases, so overrides are put back and cache misses are counted from a
 * number taken at the start. Cases with windows wait for exposure or activation first, and those
 * about late effects let the event loop run before they conclude that nothing happened.
 */
#include "AccessibleEventRecorder.h"
#include "AnnouncementLog.h"
#include "FocusInSight.h"
#include "TestRegistry.h"

#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace tovan;

class KitLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed check leaves its case early, so the override is cleared here, where it happens in
    // any event.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // An override wins over the desktop's value; without one the desktop decides, and without
    // either motion stays on.
    void desktopValueAndOverride()
    {
        auto& preference = TovanMotionPreference::shared();
        QSignalSpy changed(&preference, &TovanMotionPreference::reduceMotionChanged);
        preference.setDesktopReduceMotion(true);
        QCOMPARE(preference.desktopReduceMotion(), std::optional(true));
        QVERIFY(preference.reduceMotion());
        preference.setOverride(false);
        QVERIFY(!preference.reduceMotion());
        preference.setOverride(std::nullopt);
        QVERIFY(preference.reduceMotion());
        preference.setDesktopReduceMotion(false);
        QVERIFY(!preference.reduceMotion());
        // A desktop that has said nothing leaves motion on.
        preference.setDesktopReduceMotion(std::nullopt);
        QVERIFY(!preference.reduceMotion());
        // The four changes are: desktop on, override off, override removed, desktop off. Clearing
        // the desktop's value leaves the result at false and so sends nothing.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().first().toBool(), false);
    }

    void announcerReportsEveryRequest()
    {
        QSignalSpy spy(&TovanAnnouncer::shared(), &TovanAnnouncer::announced);
        QObject source;
        TovanAnnouncer::shared().announce(&source, QStringLiteral("Loading"));
        // An empty text has nothing to say and must send no signal, so the count stays at 1.
        TovanAnnouncer::shared().announce(&source, QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(1).toString(), QStringLiteral("Loading"));
        // A call that names no priority gets the medium one.
        QCOMPARE(spy.first().at(2).toInt(), TovanAnnouncer::mediumPriority);
    }

    // A failure screen tells its title and description as it appears, once (a relayout, a
    // repaint or the same text set again say nothing), again
    // with new texts, and again when it appears anew; its title and description changed together
    // are told as one. An empty state is not told at all.
    void aFailureScreenIsToldAsItAppears()
    {
        tovan::test::AnnouncementLog said;
        QWidget window;
        window.resize(500, 400);
        auto* other = new QWidget(&window);
        auto* failure = new ContentUnavailableView(QStringLiteral("Couldn’t load Review"), QStringLiteral("wifi.exclamationmark"),
                                                   QStringLiteral("Reconnect to load your review schedule."), &window);
        auto* empty = new ContentUnavailableView(QStringLiteral("No notebooks yet"), QStringLiteral("book.closed"),
                                                 QString(), &window);
        // Telling has to be asked for. The empty state below keeps the default and stays silent,
        // although it appears with the window.
        failure->setToldWhenShown(true);
        // Hidden before the window is shown, so it does not appear along with it.
        failure->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets anything waiting in the event loop be told, so an empty list means silence and not
        // just too early a look.
        QCoreApplication::processEvents();
        QCOMPARE(said.texts(), QStringList());

        failure->show();
        // Title and description are joined into one text, with a full stop put after the title
        // because it has none.
        const QString first = QStringLiteral("Couldn’t load Review. Reconnect to load your review schedule.");
        QTRY_COMPARE(said.texts(), QStringList{first});
        failure->resize(300, 300);
        failure->repaint();
        failure->setDescription(failure->description());
        QCoreApplication::processEvents();
        QCOMPARE(said.texts(), QStringList{first});

        // Both setters run before the event loop does. Telling at once would give a text with the
        // new title and the old description in between.
        failure->setTitle(QStringLiteral("Request timed out"));
        failure->setDescription(QStringLiteral("Tovan couldn’t finish loading your review schedule in time."));
        const QString second = QStringLiteral("Request timed out. Tovan couldn’t finish loading your review schedule in time.");
        QTRY_COMPARE(said.texts(), (QStringList{first, second}));

        // The texts are the same as before, yet they are told again: a new appearance counts, not
        // only a new text.
        failure->hide();
        other->show();
        failure->show();
        QTRY_COMPARE(said.texts(), (QStringList{first, second, second}));
        empty->hide();
        empty->show();
        QCoreApplication::processEvents();
        QCOMPARE(said.texts().size(), 3);
    }

    // Focus a screen gives its empty state or failure view (the last row deleted, a retry that
    // failed again) is on the view's button, the first stop Tab finds in it: named, ringed when the
    // keyboard had it, and Space and Return press it; by the pointer too, without the ring.
    void focusOnTheViewIsOnItsButton_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<int>("key");
        QTest::newRow("keyboard, Space") << true << int(Qt::Key_Space);
        QTest::newRow("keyboard, Return") << true << int(Qt::Key_Return);
        QTest::newRow("pointer, Space") << false << int(Qt::Key_Space);
        QTest::newRow("pointer, Return") << false << int(Qt::Key_Return);
    }
    // Focus is given to the view and not to its button, so the view itself has to pass it on,
    // keeping the difference between keyboard and program.
    void focusOnTheViewIsOnItsButton()
    {
        QFETCH(bool, keyboard);
        QFETCH(int, key);
        KeyboardFocusRing::install();
        QWidget window;
        window.resize(600, 400);
        auto* empty = new ContentUnavailableView(QStringLiteral("No notebooks yet"), QStringLiteral("book.closed"),
                                                 QString(), &window);
        empty->resize(600, 400);
        int pressed = 0;
        empty->setAction(QStringLiteral("New notebook"), [&] { ++pressed; });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The view must not be a Tab stop itself, or Tab would halt on something that cannot be
        // pressed.
        QCOMPARE(firstTabStopIn(empty), static_cast<QWidget*>(empty->actionButton()));
        // Focus comes from elsewhere (the row that went).
        auto* before = new QPushButton(QStringLiteral("Elsewhere"), &window);
        before->show();
        before->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), before);
        if (keyboard)
            KeyboardFocusRing::giveKeyboardFocus(empty);
        else
            empty->setFocus(Qt::OtherFocusReason);
        // Returns an empty text when nothing is wrong; the second argument says whether the button
        // is expected to be ringed.
        const QString fault = test::focusInSightFault(empty->actionButton(), keyboard);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Sent to whatever has focus, so a count of 1 also shows that the button, and not the view
        // around it, has it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(pressed, 1);
    }

    // "Try Again" pressed on a failure screen: the screen loads again, the view hides and Qt hands
    // the keyboard on ("Go to Home"); failed again, the view shows and the keyboard is back on Try
    // Again, ringed when the keyboard pressed it. Moved on by the learner meanwhile, it stays.
    void aFailedRetryKeepsTheKeyboardOnTryAgain_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("movedOn");
        QTest::newRow("keyboard") << true << false;
        QTest::newRow("pointer") << false << false;
        QTest::newRow("moved on meanwhile") << true << true;
    }
    // The view hides while its own button is being pressed, so the focus is lost in the middle of
    // the click. When the view shows again it has to take the focus back, unless the focus was
    // moved on purpose in the meantime.
    void aFailedRetryKeepsTheKeyboardOnTryAgain()
    {
        QFETCH(bool, keyboard);
        QFETCH(bool, movedOn);
        KeyboardFocusRing::install();
        QWidget window;
        window.resize(700, 500);
        // Stands outside the stack, so it stays visible while the pages change and can receive the
        // focus Qt passes on.
        auto* home = new QPushButton(QStringLiteral("Go to Home"), &window);
        auto* stack = new QStackedWidget(&window);
        stack->setGeometry(0, 60, 700, 440);
        auto* failure = new ContentUnavailableView(QStringLiteral("Couldn’t open this quiz"),
                                                   QStringLiteral("exclamationmark.triangle"), QString(), stack);
        auto* loading = new QWidget(stack);
        stack->addWidget(failure);
        stack->addWidget(loading);
        failure->setAction(QStringLiteral("Try Again"), [&] { stack->setCurrentWidget(loading); });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QAbstractButton* tryAgain = failure->actionButton();
        // Focus starts elsewhere, so the button gets it from the key or the click under test.
        home->setFocus(Qt::OtherFocusReason);
        if (keyboard) {
            KeyboardFocusRing::giveKeyboardFocus(tryAgain);
            QTest::keyClick(tryAgain, Qt::Key_Space);
        } else {
            QTest::mouseClick(tryAgain, Qt::LeftButton);
        }
        QCOMPARE(stack->currentWidget(), loading);
        QVERIFY(!tryAgain->isVisible());
        // Whatever the hiding left for the event loop is done before the page comes back, as it
        // would be during a real load.
        QCoreApplication::processEvents();
        // Home may already have the focus from Qt. Giving it by keyboard must still count as a
        // move made on purpose, which the view then leaves alone.
        if (movedOn)
            KeyboardFocusRing::giveKeyboardFocus(home);
        stack->setCurrentWidget(failure);
        if (movedOn) {
            // Gives a late return of the focus the chance to happen, so the check would catch it.
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), home);
            return;
        }
        const QString fault = test::focusInSightFault(tryAgain, keyboard);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // What the platform is told: a notification named by the text appears beside the source (the
    // AT-SPI bridge drops the alert and sends the showing); the source's next text appears as a
    // notification of its own, so the first still reads as it was said to a reader that asks late;
    // the last few are kept and all go with the source.
    void anAnnouncementAppearsAsANotification()
    {
        test::AccessibleEventRecorder recorder;
        // Without a listener nothing would be recorded, and the checks below would have nothing to
        // look at.
        QVERIFY(test::AccessibleEventRecorder::isListening());
        // Held by pointer, so the case can destroy the source while it is still running.
        auto source = std::make_unique<QWidget>();
        source->setAccessibleName(QStringLiteral("Exports"));
        // Searches from the end for the latest object shown. With nothing recorded the index
        // starts at -1, the loop does not run, and the result is null.
        const auto lastShown = [&recorder]() -> QObject* {
            for (qsizetype i = recorder.told().size() - 1; i >= 0; --i)
                if (recorder.told().at(i).type == QAccessible::ObjectShow)
                    return recorder.told().at(i).object;
            return nullptr;
        };
        TovanAnnouncer::shared().announce(source.get(), QStringLiteral("Exporting flashcards. Preparing…"));
        // A QPointer turns null when its object is deleted, which is how the checks further down
        // see which notifications are gone.
        QPointer<QObject> said = lastShown();
        QVERIFY(said);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(said);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Notification);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Exporting flashcards. Preparing…"));
        QVERIFY(face->parent() && face->parent()->object() == source.get());
        QCOMPARE(recorder.count(QAccessible::Alert, source.get()), 1);

        // Emptied so that the list of types compared below holds the second announcement alone.
        recorder.clear();
        TovanAnnouncer::shared().announce(source.get(), QStringLiteral("Couldn’t export flashcards."));
        QPointer<QObject> next = lastShown();
        QVERIFY(next && next != said);
        QCOMPARE(QAccessible::queryAccessibleInterface(next)->text(QAccessible::Name), QStringLiteral("Couldn’t export flashcards."));
        // The first notification keeps its text: the second announcement made a new object and did
        // not rename the old one.
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Exporting flashcards. Preparing…"));
        QList<QAccessible::Event> told;
        for (const auto& t : recorder.told())
            told << t.type;
        // The order counts: first the alert on the source, then the showing of the notification.
        QCOMPARE(told, (QList<QAccessible::Event>{QAccessible::Alert, QAccessible::ObjectShow}));

        // Three more make five announcements. The first is gone and the second is still there, so
        // four are kept, with the oldest dropped first. The interface in face belonged to the
        // first and must not be used from here on.
        for (int i = 0; i < 3; ++i)
            TovanAnnouncer::shared().announce(source.get(), QStringLiteral("Retrying %1").arg(i));
        QVERIFY(!said);
        QVERIFY(next);
        source.reset();
        // Checked without running the event loop: the notifications go together with their source,
        // not later.
        QVERIFY(!next);
    }

    // Follows the number of visible subscribers through each change: none before the window shows,
    // then 2, 1 after hiding the first, none after the second unsubscribes, 1 when the first is
    // shown again, and none once it is deleted.
    void clockTicksOnlyForVisibleSubscribers()
    {
        auto& clock = TovanAnimationClock::shared();
        QWidget window;
        auto* a = new QWidget(&window);
        auto* b = new QWidget(&window);
        clock.subscribe(a, 1.0 / 30.0);
        clock.subscribe(b, 1.0 / 60.0);
        QVERIFY(!clock.isTicking());
        window.show();
        QVERIFY(clock.isTicking());
        QCOMPARE(clock.visibleSubscriberCount(), 2);
        a->hide();
        QCOMPARE(clock.visibleSubscriberCount(), 1);
        QVERIFY(clock.isTicking());
        clock.unsubscribe(b);
        QVERIFY(!clock.isTicking());
        // Hiding only pauses a subscription: shown again, the widget counts without subscribing
        // anew.
        a->show();
        QVERIFY(clock.isTicking());
        int frames = 0;
        clock.subscribe(a, 1.0 / 30.0, [&] { ++frames; });
        QTRY_VERIFY(frames > 0);
        // Deleting a widget has to end its subscription, or the clock would go on for an object
        // that no longer exists.
        delete a;
        QVERIFY(!clock.isTicking());
        QVERIFY(!clock.isSubscribed(b));
    }

    void clockFollowsTheReferenceDate()
    {
        auto& clock = TovanAnimationClock::shared();
        // 1 January 2001 UTC is the zero: today is well over 700 million seconds after it.
        QVERIFY(TovanAnimationClock::referenceTime() > 7.0e8);
        clock.setTimeOverride(12.5);
        QCOMPARE(clock.now(), 12.5);
        // The clock is shared, so the fixed time has to be taken away again or later animations
        // would stand still.
        clock.setTimeOverride(std::nullopt);
        QVERIFY(clock.now() > 7.0e8);
    }

    void shadowsAreBlurredOnceAndCached()
    {
        const QColor color = QColor::fromRgbF(0, 0, 0, 0.16f);
        // The cache may already hold pictures from other cases, so only the difference from this
        // number is compared.
        const int before = TovanShadow::cacheMisses();
        const QPixmap first = TovanShadow::pixmap(QSizeF(390, 90), 14, color, 27, 1.0);
        const QPixmap second = TovanShadow::pixmap(QSizeF(390, 90), 14, color, 27, 1.0);
        QCOMPARE(TovanShadow::cacheMisses(), before + 1);
        // The same key means the second call gave back the same picture, not an equal copy.
        QCOMPARE(first.cacheKey(), second.cacheKey());
        const int reach = int(TovanShadow::reach(27));
        // The picture is larger than the shape by the blur's reach on each side, which is also why
        // the shape's left edge lies at x = reach.
        QCOMPARE(first.size(), QSize(390 + 2 * reach, 90 + 2 * reach));
        const QImage image = first.toImage();
        // Full strength well inside the shape, nearly nothing at the far corner, soft at the edge.
        QVERIFY(qAbs(image.pixelColor(image.width() / 2, image.height() / 2).alphaF() - 0.16) < 0.03);
        QVERIFY(image.pixelColor(0, 0).alpha() <= 1);
        // Full strength is 0.16 of 255, about 41. Half way up the left edge the blur should be at
        // about half of that, near 20, so 6 to 34 is accepted.
        const int edge = image.pixelColor(reach, image.height() / 2).alpha();
        QVERIFY(edge > 5 && edge < 35);
        // The pixel ratio is part of what tells pictures apart: the same shadow at a ratio of 2
        // has to be made anew.
        TovanShadow::pixmap(QSizeF(390, 90), 14, color, 27, 2.0);
        QCOMPARE(TovanShadow::cacheMisses(), before + 2);
    }

    void largeShadowsAreDrawnInPiecesOfOneSmallPicture_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("corner");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("alpha"); // each row a colour of its own, so no earlier one made its pictures
        QTest::newRow("a page at 500 %") << QSizeF(1400, 1900) << 0.0 << 3.0 << 1.0 << 50;
        QTest::newRow("the same page at a ratio of 2") << QSizeF(1400, 1900) << 0.0 << 3.0 << 2.0 << 51;
        QTest::newRow("a wide rounded card") << QSizeF(900, 120) << 14.0 << 27.0 << 1.0 << 52;
    }
    // Paints the same shadow twice, once from pieces and once as a full-size picture, and compares
    // them pixel by pixel. The miss counts show that the pieces come from a single cached picture.
    void largeShadowsAreDrawnInPiecesOfOneSmallPicture()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, corner);
        QFETCH(qreal, blur);
        QFETCH(qreal, ratio);
        QFETCH(int, alpha);
        const QColor color(0, 0, 0, alpha);
        const qreal reach = TovanShadow::reach(blur);
        const QRectF shape(QPointF(reach + 4, reach + 4), size);
        // Leaves 4 units free beyond the shadow on each side, and one more in height because the
        // shadow is painted 1 lower than its shape.
        const QSize canvas = (size + QSizeF(2 * reach + 8, 2 * reach + 9)).toSize() * ratio;
        // A new QImage holds undefined pixels, so it is cleared first. The ratio is set on the
        // image so that both paintings can use the same logical coordinates.
        const auto blank = [&] {
            QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            return image;
        };
        QImage pieces = blank();
        const int before = TovanShadow::cacheMisses();
        {
            // The block ends the painter before the image is read.
            QPainter painter(&pieces);
            TovanShadow::paintRoundedRect(painter, shape, corner, color, blur, QPointF(0, 1));
        }
        QCOMPARE(TovanShadow::cacheMisses(), before + 1);
        {
            // Longer still along its long sides: the same small picture.
            const auto longer = [](qreal side) { return side > TovanShadow::ninePieceSize ? side * 1.5 : side; };
            QImage scratch = blank();
            QPainter painter(&scratch);
            TovanShadow::paintRoundedRect(painter, QRectF(shape.topLeft(), QSizeF(longer(size.width()), longer(size.height()))),
                                          corner, color, blur);
        }
        QCOMPARE(TovanShadow::cacheMisses(), before + 1);
        // The full-size picture is made only now, after the last count, because it may add a miss
        // of its own.
        QImage whole = blank();
        {
            QPainter painter(&whole);
            // A shadow picture starts one reach before its shape, so that is taken off, and the
            // same offset of 1 downwards is added as for the pieces.
            painter.drawPixmap(shape.topLeft() + QPointF(0, 1) - QPointF(reach, reach),
                               TovanShadow::pixmap(size, corner, color, blur, ratio));
        }
        // Comparing alpha is enough, because the shadow is black and its other channels stay 0. A
        // difference of 1 in 255 is allowed for rounding.
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(pieces.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])));
        }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("alpha differs by %1").arg(worst)));
    }

    // The child has no palette of its own, so it has to follow its parent, also when the parent
    // changes later. It is declared after the parent and therefore destroyed first, so the parent
    // does not try to delete it.
    void widgetsTakeTheSchemeOfTheirPalette()
    {
        QWidget parent;
        QWidget child(&parent);
        parent.setPalette(TovanPalette::palette(ColorScheme::dark));
        QCOMPARE(colorSchemeOf(&child), ColorScheme::dark);
        parent.setPalette(TovanPalette::palette(ColorScheme::light));
        QCOMPARE(colorSchemeOf(&child), ColorScheme::light);
    }
};

TOVAN_TEST(KitLayersTest)
#include "tst_KitLayers.moc"
