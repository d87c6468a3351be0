#include "AnimationDriving.h"
#include "TestRegistry.h"

#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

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

} // namespace blurredbackdroptest

// The content behind a sheet blurs as one picture: made when the sheet opens, again on a resize or
// a change its owner names, never because a child repaints; it fades over 0.16 s, at once under
// reduce motion or when asked to.
class BlurredBackdropTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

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
