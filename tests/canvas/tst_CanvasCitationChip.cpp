#include "TestRegistry.h"
#include "ManualClock.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/CanvasCitationChip.h"

#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<qint64>)

class CanvasCitationChipTest : public QObject {
    Q_OBJECT

    struct ChipRig {
        tovan::test::ManualClock clock;
        QWidget window;
        int opens = 0;
        QPointer<tovan::CanvasCitationChip> chip;

        explicit ChipRig(bool available = true)
        {
            tovan::CanvasCitation c = tovan::test::citationN(1);
            c.pageNumber = 12;
            c.sourceAvailable = available;
            window.resize(600, 400);
            chip = new tovan::CanvasCitationChip(c, 1.0, [this] { ++opens; }, &window, clock);
            chip->move(100, 250);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // The deferred show runs on the next turn of the event loop.
        void nextTurn() { QCoreApplication::processEvents(); }
    };

private slots:
    void titlesAndLocations_data()
    {
        QTest::addColumn<std::optional<qint64>>("page");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("location");
        QTest::newRow("page") << std::optional<qint64>(12) << "" << "Biology · p. 12" << "p. 12";
        QTest::newRow("page wins over section") << std::optional<qint64>(12) << "Introduction" << "Biology · p. 12"
                                                << "p. 12";
        QTest::newRow("section") << std::optional<qint64>() << "Introduction" << "Biology · Introduction"
                                 << "Introduction";
        QTest::newRow("neither") << std::optional<qint64>() << "" << "Biology" << "saved";
    }

    void titlesAndLocations()
    {
        QFETCH(std::optional<qint64>, page);
        QFETCH(QString, section);
        QFETCH(QString, title);
        QFETCH(QString, location);
        tovan::CanvasCitation c = tovan::test::citationN(1);
        c.pageNumber = page;
        c.sectionLabel = section;
        QCOMPARE(tovan::CanvasCitationChip::chipTitle(c), title);
        QCOMPARE(tovan::CanvasCitationChip::passageLocation(c), location);
    }

    void scaleTwoDoublesTheChip()
    {
        tovan::test::ManualClock clock;
        tovan::CanvasCitationChip chip(tovan::test::citationN(1), 2.0, {}, nullptr, clock);
        QCOMPARE(chip.chipFont().pixelSize(), 22);
        QCOMPARE(chip.sizeHint().height(), 68);
    }

    void hoverShowsThePreviewOnTheNextTurn()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        QVERIFY(rig.chip->isHovered());
        QVERIFY(!rig.chip->isPreviewShown());
        rig.nextTurn();
        QVERIFY(rig.chip->isPreviewShown());
        QCOMPARE(rig.chip->preview()->passageText(), QStringLiteral("Passage 1"));
        QCOMPARE(rig.chip->preview()->footerText(), QStringLiteral("Click to open in reader"));
        QVERIFY(rig.chip->preview()->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(rig.chip->preview()->focusPolicy(), Qt::NoFocus);
        QVERIFY(QWidget::mouseGrabber() == nullptr);
    }

    void graceKeepsThePreviewWhileThePointerCrosses()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.nextTurn();
        auto* preview = rig.chip->preview();
        rig.chip->setHovered(false);
        QVERIFY(rig.chip->isDismissalPending());
        rig.clock.advance(100ms);
        preview->setFocus(); // no effect: it takes no focus
        rig.chip->setHovered(true); // the pointer reached the preview in time
        rig.clock.advance(200ms);
        QVERIFY(rig.chip->isHovered());
        QVERIFY(rig.chip->isPreviewShown());
        // Leaving the preview: closed 0.14 s later, not before.
        rig.chip->setHovered(false);
        rig.clock.advance(139ms);
        QVERIFY(rig.chip->isPreviewShown());
        rig.clock.advance(1ms);
        QVERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->isPreviewShown());
        rig.nextTurn();
        QVERIFY(!rig.chip->isPreviewShown());
    }

    void oneAndTheSamePreviewIsReused()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.nextTurn();
        QPointer<tovan::CitationPassagePreview> first = rig.chip->preview();
        rig.chip->setHovered(false);
        rig.clock.advance(140ms);
        rig.chip->setHovered(true);
        rig.nextTurn();
        QCOMPARE(rig.chip->preview(), first.data());
    }

    void closeBeforeTheDeferredShowWins()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.chip->activate(); // before the next turn
        rig.nextTurn();
        QVERIFY(!rig.chip->isPreviewShown());
        QCOMPARE(rig.opens, 1);
    }

    void clickClosesThenOpensOnce()
    {
        ChipRig rig(false);
        rig.chip->setHovered(true);
        rig.nextTurn();
        QVERIFY(rig.chip->preview()->showsUnavailableNote());
        QCOMPARE(rig.chip->preview()->footerText(), QStringLiteral("Saved passage"));
        QCOMPARE(tovan::CanvasCitationChip::symbolName(rig.chip->citation()), QStringLiteral("exclamationmark.triangle"));
        bool hoveredWhenOpened = true;
        tovan::CanvasCitationChip* chip = rig.chip;
        // Opening sees the preview already let go.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [&] { hoveredWhenOpened = chip->isHovered(); });
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(rig.opens, 1);
        QVERIFY(!hoveredWhenOpened || !chip->isHovered());
        QVERIFY(!chip->isPreviewShown());
        rig.clock.advance(1s);
        QCOMPARE(rig.opens, 1);
    }

    void aClickOnThePreviewOpensToo()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.nextTurn();
        rig.chip->preview()->clickAnywhere();
        QCOMPARE(rig.opens, 1);
        QVERIFY(!rig.chip->isPreviewShown());
    }

    void removalMidGraceClosesForGood()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.nextTurn();
        QPointer<tovan::CitationPassagePreview> preview = rig.chip->preview();
        rig.chip->setHovered(false);
        QCOMPARE(rig.clock.pendingTimers(), 1);
        delete rig.chip.data();
        QVERIFY(preview.isNull());
        QCOMPARE(rig.clock.pendingTimers(), 0);
        rig.clock.advance(1s);
        rig.nextTurn();
        QCOMPARE(rig.opens, 0);
    }

    void removalBeforeTheDeferredShow()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        delete rig.chip.data();
        rig.nextTurn(); // the deferred show finds nothing to show
        QVERIFY(rig.window.findChildren<tovan::CitationPassagePreview*>().isEmpty());
    }
};

TOVAN_TEST(CanvasCitationChipTest)
#include "tst_CanvasCitationChip.moc"
