/*
 * Drives a citation chip and its hover preview through showing, grace, clicking and removal, and
 * checks the chip's titles and scaling. Two kinds of time are kept apart: the preview's first show
 * waits for a turn of the event loop, while its dismissal waits on a manual clock that moves only
 * when a test advances it. The interaction tests go through ChipRig, which puts a chip in an
 * exposed window and counts how often it asks to open its citation. A typical test hovers, runs a
 * turn, then leaves, clicks or removes the chip, and ends by letting time and events pass to show
 * that nothing reopens.
 */
#include "TestRegistry.h"
#include "ManualClock.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/CanvasCitationChip.h"
#include "ui-kit/TovanDropdownMenuButton.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

// Both types are columns of the data tables below, and Qt Test stores and fetches a column by its
// metatype.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(tovan::TovanDropdownMenuButton::PanelHosting)

class CanvasCitationChipTest : public QObject {
    Q_OBJECT

    struct ChipRig {
        // Declared before the window, so it is destroyed after it: the chip, a child of the
        // window, is gone before the clock it was given.
        tovan::test::ManualClock clock;
        QWidget window;
        int opens = 0;
        std::function<void()> whenOpened;
        // Some tests delete the chip themselves; the guarded pointer then reads null instead of
        // dangling.
        QPointer<tovan::CanvasCitationChip> chip;

        explicit ChipRig(bool available = true)
        {
            tovan::CanvasCitation c = tovan::test::citationN(1);
            c.pageNumber = 12;
            c.sourceAvailable = available;
            window.resize(600, 400);
            chip = new tovan::CanvasCitationChip(
                c, 1.0,
                [this] {
                    // Counted before the hook runs, so a hook already sees this opening in the
                    // count.
                    ++opens;
                    // Most tests set no hook, and calling an empty std::function would throw.
                    if (whenOpened)
                        whenOpened();
                },
                &window, clock);
            // At y 250 in a window 400 high, there is room above the chip, where the overlay
            // preview is expected.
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
        // The optional is spelled out because a row's value must have exactly the column's type; a
        // bare 12 would be an int.
        QTest::newRow("page") << std::optional<qint64>(12) << "" << "Biology · p. 12" << "p. 12";
        QTest::newRow("page wins over section") << std::optional<qint64>(12) << "Introduction" << "Biology · p. 12"
                                                << "p. 12";
        QTest::newRow("section") << std::optional<qint64>() << "Introduction" << "Biology · Introduction"
                                 << "Introduction";
        // With neither page nor section the title drops its separator and is just the source's
        // name, while the location still has a word to show.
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
        // 22 and 68 are twice 11 and 34, the sizes a linear scale gives at 1.0.
        QCOMPARE(chip.chipFont().pixelSize(), 22);
        QCOMPARE(chip.sizeHint().height(), 68);
    }

    void hoverShowsThePreviewOnTheNextTurn()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        QVERIFY(rig.chip->isHovered());
        // Hovering counts at once, but the preview must not appear within the same call.
        QVERIFY(!rig.chip->isPreviewShown());
        rig.nextTurn();
        QVERIFY(rig.chip->isPreviewShown());
        QCOMPARE(rig.chip->preview()->passageText(), QStringLiteral("Passage 1"));
        QCOMPARE(rig.chip->preview()->footerText(), QStringLiteral("Click to open in reader"));
        QVERIFY(rig.chip->preview()->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(rig.chip->preview()->focusPolicy(), Qt::NoFocus);
        // A popup window would grab the mouse; without a grab, pointer events keep going to
        // whatever lies under the pointer.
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
        // 300 ms have now passed since the pointer left, well over the 140 ms grace, so coming
        // back must have cancelled the dismissal.
        rig.clock.advance(200ms);
        QVERIFY(rig.chip->isHovered());
        QVERIFY(rig.chip->isPreviewShown());
        // Leaving the preview: closed 0.14 s later, not before.
        rig.chip->setHovered(false);
        // 139 ms and then 1 ms more pin the limit at exactly 140 ms.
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
        // Guarded, so a deleted preview reads null and fails the comparison below; a raw address
        // could match a new preview allocated in the same place.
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
        // The show is still queued here, so activating has to make it void as well as open the
        // citation.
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
        // Opening sees the preview already let go.
        std::optional<bool> hoveredWhenOpened;
        // Optionals tell "never called" from "called and false"; a plain bool starting at false
        // would pass even if the hook never ran.
        std::optional<bool> shownWhenOpened;
        rig.whenOpened = [&] {
            hoveredWhenOpened = rig.chip->isHovered();
            shownWhenOpened = rig.chip->isPreviewShown();
        };
        rig.chip->setHovered(false); // a grace is running when the click lands
        QTest::mouseClick(rig.chip, Qt::LeftButton);
        QCOMPARE(rig.opens, 1);
        QCOMPARE(hoveredWhenOpened, std::optional<bool>(false));
        QCOMPARE(shownWhenOpened, std::optional<bool>(false));
        QVERIFY(!rig.chip->isDismissalPending());
        // Far past the 140 ms grace, so a timer left running by the click would have fired by now.
        rig.clock.advance(1s);
        rig.nextTurn();
        QCOMPARE(rig.opens, 1);
        QVERIFY(!rig.chip->isPreviewShown());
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

    void removalMidGraceClosesForGood_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("chip deleted") << true;
        QTest::newRow("chip hidden with its card") << false;
    }

    void removalMidGraceClosesForGood()
    {
        QFETCH(bool, deleted);
        ChipRig rig;
        rig.chip->setHovered(true);
        rig.nextTurn();
        QPointer<tovan::CitationPassagePreview> preview = rig.chip->preview();
        rig.chip->setHovered(false);
        // The one timer is the grace started by leaving; both kinds of removal must take it off
        // the clock, not merely ignore it when it fires.
        QCOMPARE(rig.clock.pendingTimers(), 1);
        if (deleted) {
            delete rig.chip.data();
            // Checked with no event loop turn in between, so the preview has to go together with
            // the chip, not by a later deletion.
            QVERIFY(preview.isNull());
        } else {
            rig.chip->hide();
            QVERIFY(!rig.chip->isHovered());
            QVERIFY(!preview->isVisible());
        }
        QCOMPARE(rig.clock.pendingTimers(), 0);
        rig.clock.advance(1s);
        rig.nextTurn();
        QCOMPARE(rig.opens, 0);
        // The null test comes first because in the deleted case there is no preview left to ask.
        QVERIFY(preview.isNull() || !preview->isVisible());
    }

    void removalBeforeTheDeferredShow()
    {
        ChipRig rig;
        rig.chip->setHovered(true);
        delete rig.chip.data();
        rig.nextTurn(); // the deferred show finds nothing to show
        QVERIFY(rig.window.findChildren<tovan::CitationPassagePreview*>().isEmpty());
    }

    void previewTakesNoFocusAndNoGrab_data()
    {
        QTest::addColumn<tovan::TovanDropdownMenuButton::PanelHosting>("hosting");
        QTest::newRow("frameless window") << tovan::TovanDropdownMenuButton::PanelHosting::floatingWindow;
        QTest::newRow("overlay in the window") << tovan::TovanDropdownMenuButton::PanelHosting::windowOverlay;
    }

    void previewTakesNoFocusAndNoGrab()
    {
        QFETCH(tovan::TovanDropdownMenuButton::PanelHosting, hosting);
        tovan::TovanDropdownMenuButton::setPanelHostingOverride(hosting);
        // A failed check returns early from the test, so the guard is what keeps the override from
        // leaking into later tests. Declared before the rig, it runs after the rig is torn down.
        const auto restore = qScopeGuard([] { tovan::TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt); });
        ChipRig rig;
        auto* field = new QLineEdit(&rig.window);
        field->move(10, 10);
        field->show();
        rig.window.activateWindow();
        field->setFocus();
        // Activation and focus can arrive through later events, so this waits for them; the focus
        // check after hovering means something only if the field had focus first.
        QTRY_VERIFY(field->hasFocus());
        rig.chip->setHovered(true);
        rig.nextTurn();
        tovan::CitationPassagePreview* preview = rig.chip->preview();
        QVERIFY(rig.chip->isPreviewShown());
        if (hosting == tovan::TovanDropdownMenuButton::PanelHosting::floatingWindow) {
            QVERIFY(preview->isWindow());
            const Qt::WindowFlags flags = preview->windowFlags();
            QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
            QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
            // The whole window type is compared because Qt's types share bits: Qt::Tool contains
            // those of Qt::Popup, so testing single flags could confuse them.
            QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
            QVERIFY(preview->testAttribute(Qt::WA_ShowWithoutActivating));
            // The offscreen platform activates every window it shows, whatever its flags, so the
            // focus is checked on the overlay only.
        } else {
            QVERIFY(!preview->isWindow());
            QCOMPARE(preview->parentWidget(), &rig.window);
            // The preview and the chip are both children of the window, so their geometries share
            // its coordinates and can be compared directly.
            QVERIFY(rig.window.rect().contains(preview->geometry()));
            // Above the chip, clear of it.
            QVERIFY(preview->geometry().bottom() < rig.chip->geometry().top());
            QVERIFY(field->hasFocus());
        }
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(preview->passageText(), QStringLiteral("Passage 1"));
    }
};

TOVAN_TEST(CanvasCitationChipTest)
#include "tst_CanvasCitationChip.moc"
