#include "TestRegistry.h"

#include "ui-kit/SchemeCrossFade.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

using namespace tovan;

// A scheme change fades the old look of every shown window away together, or happens at once
// under reduce motion; the pointer always reaches the window beneath.
class SchemeCrossFadeTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void fadesOrChangesAtOnce_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion: old look fades") << false;
        QTest::newRow("reduce motion: immediate") << true;
    }
    void fadesOrChangesAtOnce()
    {
        QFETCH(bool, reduceMotion);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        QWidget window;
        window.resize(300, 200);
        QWidget hidden;
        hidden.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int changes = 0;
        schemeCrossFade::run([&] {
            ++changes;
            // The picture is taken before the change and already lies over the window.
            QCOMPARE(schemeCrossFade::overlayOf(&window) != nullptr, !reduceMotion);
        });
        QCOMPARE(changes, 1);
        QVERIFY(!schemeCrossFade::overlayOf(&hidden));
        QPointer<QWidget> overlay = schemeCrossFade::overlayOf(&window);
        QCOMPARE(overlay != nullptr, !reduceMotion);
        if (overlay) {
            QCOMPARE(overlay->geometry(), window.rect());
            QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
            QTRY_VERIFY(!overlay);
        }
    }

    // A second change during a fade replaces the picture rather than stacking another.
    void aChangeDuringAFadeKeepsOnePicture()
    {
        TovanMotionPreference::shared().setOverride(false);
        QWidget window;
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        schemeCrossFade::run([] {});
        schemeCrossFade::run([] {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int pictures = 0;
        for (QObject* child : window.children())
            pictures += child->objectName() == QLatin1String("schemeCrossFade");
        QCOMPARE(pictures, 1);
    }
};

TOVAN_TEST(SchemeCrossFadeTest)
#include "tst_SchemeCrossFade.moc"
