#include "AnimationDriving.h"
#include "TestRegistry.h"

#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

using namespace tovan;
using namespace tovan::test;

namespace blurredbackdroptest {

// A child that repaints on its own, as a turning beam or a spinner does; it counts its paints.
class Ticker : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::red);
    }
};

struct Rig {
    QWidget window;
    QWidget* content = new QWidget(&window);
    Ticker* ticker = new Ticker(content);
    BlurredBackdrop* backdrop = new BlurredBackdrop(content, 7, &window);

    Rig()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        ticker->setGeometry(20, 20, 40, 40);
        window.resize(320, 200);
        window.show();
    }
};

// Keeps every thread of the shared pool busy until released, so that a blur handed to it waits.
struct HeldPool {
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    int held = 0;

    HeldPool()
    {
        QSemaphore started;
        held = pool->maxThreadCount();
        for (int i = 0; i < held; ++i)
            pool->start([this, &started] {
                started.release();
                gate.acquire();
            });
        started.acquire(held);
    }
    void release()
    {
        gate.release(held);
        held = 0;
        pool->waitForDone();
    }
    ~HeldPool()
    {
        if (held)
            release();
    }
};

} // namespace blurredbackdroptest

// The content behind a sheet blurs as one picture: made when the sheet opens, again on a resize or
// a change its owner names, never because a child repaints; it fades over 0.16 s, at once under
// reduce motion or when asked to.
class BlurredBackdropTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        TovanMotionPreference::shared().setOverride(std::nullopt);
        TovanPalette::apply(ColorScheme::light);
    }

    void aRepaintingChildNeverMakesThePictureAgain()
    {
        using namespace blurredbackdroptest;
        TovanMotionPreference::shared().setOverride(true);
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QVERIFY(!rig.backdrop->isVisible());
        QCOMPARE(rig.backdrop->pictureCount(), 0);
        rig.backdrop->setShown(true);
        // Taken once the backdrop has been drawn, blurred off the interface thread.
        QTRY_COMPARE(rig.backdrop->pictureCount(), 1);
        QCOMPARE(rig.backdrop->geometry(), rig.content->geometry());
        QVERIFY(rig.backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The picture is blurred: the ticker's hard red edge is soft in it.
        const QImage picture = rig.backdrop->picture().toImage();
        QVERIFY(qRed(picture.pixel(20, 40)) < 250);
        QVERIFY(qRed(picture.pixel(20, 40)) > 0);
        // The child asks to repaint: nothing is drawn under the standing picture, and the picture is
        // not made again.
        const int paintsBefore = rig.ticker->paints;
        for (int i = 0; i < 5; ++i) {
            rig.ticker->update();
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.ticker->paints, paintsBefore);
        QCOMPARE(rig.backdrop->pictureCount(), 1);
        // A new size makes one new picture, once the queued layout has run.
        rig.window.resize(400, 260);
        QTRY_COMPARE(rig.backdrop->pictureCount(), 2);
        QCOMPARE(rig.backdrop->geometry(), rig.content->geometry());
        QCOMPARE(rig.backdrop->picture().deviceIndependentSize().toSize(), rig.content->size());
        // A change the owner names makes one more, however often it is named before it runs.
        rig.backdrop->sourceChanged();
        rig.backdrop->sourceChanged();
        QTRY_COMPARE(rig.backdrop->pictureCount(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(rig.backdrop->pictureCount(), 3);
        rig.backdrop->setShown(false);
        QVERIFY(!rig.backdrop->isVisible());
        QVERIFY(rig.backdrop->picture().isNull());
        rig.ticker->update();
        QTRY_VERIFY(rig.ticker->paints > paintsBefore);
        // Hidden, a change makes nothing.
        rig.backdrop->sourceChanged();
        QCoreApplication::processEvents();
        QCOMPARE(rig.backdrop->pictureCount(), 3);
    }

    // The scheme switched while a sheet stands: the page behind it is taken again in the new scheme.
    // Hidden, a switch makes nothing; the next showing takes the page as it is then.
    void aSchemeSwitchedWhileShownMakesThePictureAgain()
    {
        using namespace blurredbackdroptest;
        TovanMotionPreference::shared().setOverride(true);
        TovanPalette::apply(ColorScheme::light);
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        // Away from the ticker and the picture's soft edges: the page's own colour.
        const QPoint plain(240, 120);
        const auto lightness = [&rig, plain] { return rig.backdrop->picture().toImage().pixelColor(plain).lightnessF(); };
        rig.backdrop->setShown(true);
        QTRY_COMPARE(rig.backdrop->pictureCount(), 1);
        QVERIFY2(lightness() > 0.5, qPrintable(QString::number(lightness())));
        TovanPalette::apply(ColorScheme::dark);
        QTRY_COMPARE(rig.backdrop->pictureCount(), 2);
        QVERIFY2(lightness() < 0.5, qPrintable(QString::number(lightness())));
        TovanPalette::apply(ColorScheme::light);
        QTRY_COMPARE(rig.backdrop->pictureCount(), 3);
        QVERIFY2(lightness() > 0.5, qPrintable(QString::number(lightness())));
        rig.backdrop->setShown(false);
        TovanPalette::apply(ColorScheme::dark);
        QCoreApplication::processEvents();
        QCOMPARE(rig.backdrop->pictureCount(), 3);
        rig.backdrop->setShown(true);
        QTRY_COMPARE(rig.backdrop->pictureCount(), 4);
        QVERIFY2(lightness() < 0.5, qPrintable(QString::number(lightness())));
    }

    // A blur on the worker that ends after its sheet has gone (hidden, or the backdrop destroyed with
    // its screen) is dropped: nothing is drawn, nothing of the backdrop is touched.
    void aBlurEndingAfterItsSheetHasGoneIsDropped_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }
    void aBlurEndingAfterItsSheetHasGoneIsDropped()
    {
        using namespace blurredbackdroptest;
        QFETCH(bool, destroyed);
        TovanMotionPreference::shared().setOverride(true);
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QPointer<BlurredBackdrop> backdrop = rig.backdrop;
        int requests = 0;
        backdrop->setBlurRunner([&requests, worker = BlurredBackdrop::workerRunner(backdrop)](
                                    QImage image, double radius, std::function<void(QImage)> done) {
            ++requests;
            worker(std::move(image), radius, std::move(done));
        });
        HeldPool held;
        backdrop->setShown(true);
        QTRY_COMPARE(requests, 1);
        if (destroyed)
            delete backdrop;
        else
            backdrop->setShown(false);
        held.release();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(backdrop), !destroyed);
        if (backdrop) {
            QCOMPARE(backdrop->pictureCount(), 0);
            QVERIFY(backdrop->picture().isNull());
            // Shown again, it takes a fresh picture from the worker.
            backdrop->setShown(true);
            QTRY_COMPARE(backdrop->pictureCount(), 1);
            QCOMPARE(requests, 2);
        }
    }

    void fadesInAndOut_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("fades");
        QTest::newRow("motion") << false << true << true;
        QTest::newRow("reduce motion: at once") << true << true << false;
        QTest::newRow("asked for no animation: at once") << false << false << false;
    }
    void fadesInAndOut()
    {
        using namespace blurredbackdroptest;
        QFETCH(bool, reduceMotion);
        QFETCH(bool, animated);
        QFETCH(bool, fades);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.backdrop->setShown(true, animated);
        QVERIFY(rig.backdrop->isShown());
        QVERIFY(rig.backdrop->isVisible());
        const QList<QVariantAnimation*> running = runningAnimations(rig.backdrop);
        QCOMPARE(running.size(), fades ? 1 : 0);
        if (fades) {
            QCOMPARE(running.first()->duration(), 160);
            QCOMPARE(running.first()->easingCurve().type(), QEasingCurve::OutCubic);
            holdAnimationsAtStart(rig.backdrop);
            QCOMPARE(rig.backdrop->opacity(), 0.0);
            finishAnimations(rig.backdrop);
        }
        QCOMPARE(rig.backdrop->opacity(), 1.0);

        rig.backdrop->setShown(false, animated);
        QVERIFY(!rig.backdrop->isShown());
        QCOMPARE(runningAnimations(rig.backdrop).size(), fades ? 1 : 0);
        if (fades) {
            // Still on screen while it fades, from where it was.
            holdAnimationsAtStart(rig.backdrop);
            QCOMPARE(rig.backdrop->opacity(), 1.0);
            QVERIFY(rig.backdrop->isVisible());
            finishAnimations(rig.backdrop);
        }
        QCOMPARE(rig.backdrop->opacity(), 0.0);
        QVERIFY(!rig.backdrop->isVisible());
        QVERIFY(rig.backdrop->picture().isNull());
    }
};

TOVAN_TEST(BlurredBackdropTest)
#include "tst_BlurredBackdrop.moc"
