/*
 * Drives a real WorkspaceOverview widget through Qt Test and checks its texts, its layout at given
 * window widths, its hover and press feedback, and what it reports when clicked. Each test builds
 * a projection from the fixtures, hands it to a rig that shows the widget and records its
 * callbacks, then reads the widget's accessors or sends it events. A click is judged by what lands
 * in the rig's lists and counters, and a data change by calling setValue on the live widget and
 * reading it again. Time, zone, locale and motion preference are pinned so that the expected
 * strings and animation states do not depend on the machine.
 */
#include "TestRegistry.h"

#include "OverviewFixtures.h"

#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTextBlock.h"
#include "workspaces/view/NotebookHoverButtonStyle.h"
#include "workspaces/view/NotebookRow.h"
#include "workspaces/view/OverviewCardStyle.h"
#include "workspaces/view/OverviewNotebookRow.h"
#include "workspaces/view/RecentNotebookCard.h"
#include "workspaces/view/WorkspaceOverview.h"
#include "workspaces/view/WorkspaceReviewPreview.h"
#include "workspaces/view/WorkspaceTopics.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace tovan;
using namespace tovan::test::overviewfixtures;

// Lets the column layout travel through QVariant, which QTest::addColumn and QFETCH use to carry
// the expected values. The macro has to stand at global scope, ahead of the first use of the type
// as a test column.
Q_DECLARE_METATYPE(tovan::NotebookRow::Columns)

namespace overviewview_tests {

// An overview at a given width over a fixed projection, recording what its callbacks receive.
struct OverviewRig {
    // The lists and counters are declared before the widget so that they outlive it: members are
    // destroyed in reverse order, and the callbacks write here through the captured rig. For the
    // same reason a rig has to stay where it was built.
    QList<QUuid> selected;
    int creates = 0;
    QList<QList<QUuid>> deletes;
    int openReviews = 0;
    std::unique_ptr<WorkspaceOverview> overview;

    // The header is optional and is handed on as a raw pointer. The value is taken by copy and
    // moved into the widget, so a test can keep changing its own projection afterwards without
    // touching the one on screen.
    explicit OverviewRig(WorkspaceProjection value, int width = 1200, QWidget* header = nullptr)
    {
        WorkspaceOverview::Callbacks callbacks;
        callbacks.select = [this](const WorkspaceNotebook& n) { selected << n.id; };
        callbacks.create = [this] { ++creates; };
        // Deleting is only requested here. The rig notes the ids and leaves the projection alone,
        // so a test that needs the notebook gone has to call setValue itself.
        callbacks.requestDelete = [this](const QList<QUuid>& ids) { deletes << ids; };
        callbacks.openReview = [this] { ++openReviews; };
        WorkspaceOverview::Environment environment;
        // A clock that stands still makes relative texts such as "2h ago" come out the same on
        // each run. UTC and US English fix the remaining inputs the widget could otherwise take
        // from the system.
        environment.now = [] { return kNow; };
        environment.zone = QTimeZone::utc();
        environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        overview = std::make_unique<WorkspaceOverview>(header, std::move(value), nullptr, std::move(callbacks), nullptr,
                                                       std::move(environment));
        overview->resize(width, 900);
        overview->show();
        // Waits until the window is on screen, since the tests go on to read isVisible() and
        // laid-out sizes. On failure QVERIFY marks the test as failed and leaves the constructor,
        // which is why it stands last.
        QVERIFY(QTest::qWaitForWindowExposed(overview.get()));
    }
    QList<QUuid> cardIDs() const
    {
        QList<QUuid> ids;
        // Asks the widget for its current cards on each call, so the result is still right after
        // setValue has replaced or refilled them. The order is the order on screen, and callers
        // compare it as such.
        for (RecentNotebookCard* card : overview->recentCards())
            ids << card->notebook().id;
        return ids;
    }
    QList<QUuid> rowIDs() const
    {
        QList<QUuid> ids;
        for (OverviewNotebookRow* row : overview->rows())
            ids << row->notebook().id;
        return ids;
    }
};

QList<QUuid> notebookIDs(const QList<WorkspaceNotebook>& notebooks)
{
    QList<QUuid> ids;
    for (const WorkspaceNotebook& n : notebooks)
        ids << n.id;
    return ids;
}

// Ten notebooks whose activity dates run against their order: the one studied last is listed fourth.
QList<WorkspaceNotebook> shuffledActivity()
{
    QList<WorkspaceNotebook> list = notebooks(10);
    // Entry 0 was active 2 days ago and entry 9 was active 11 days ago. Index 3 is then moved to
    // one minute ago, so a view that sorted by activity would pull it to the front and fail the
    // order checks.
    for (int i = 0; i < list.size(); ++i)
        list[i].projectedLastActiveAt = kNow.addDays(-(i + 2));
    list[3].projectedLastActiveAt = kNow.addSecs(-60);
    return list;
}

} // namespace overviewview_tests

using namespace overviewview_tests;

// Qt Test runs each private slot as a test, apart from the reserved names: init and cleanup
// surround each run, and a slot ending in _data supplies the rows for the slot it is named after.
// With a data table, init and cleanup run once per row.
class WorkspaceOverviewTest : public QObject {
    Q_OBJECT
private slots:
    // Reduced motion is the default here so that visual states can be compared straight after an
    // event. Tests about easing switch it off in their own body, which works because init has
    // already run by then.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // The preference is shared by the whole process, so the override is lifted after each test,
    // failed ones included. Otherwise it would leak into whatever test runs next.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void titleBlock()
    {
        WorkspaceProjection value = projection(notebooks(2), QStringLiteral("<i>Cell</i> Biology"));
        // The counter is set to 9 while the list holds 2, so the two sources can be told apart:
        // the metrics line has to say 9 and the list total has to say 2.
        value.metrics.notebookCount = 9;
        OverviewRig rig(value);
        QCOMPARE(rig.overview->titleText(), QStringLiteral("<i>Cell</i> Biology"));
        QCOMPARE(rig.overview->metricsText(), QStringLiteral("9 notebooks · 4 sources · 12 questions · 6 flashcards"));
        QCOMPARE(rig.overview->activityText(), QStringLiteral("Last studied 2h ago"));
        // The list counts its own entries, not the backend's counter.
        QCOMPARE(rig.overview->listTotalText(), QStringLiteral("2 total"));
    }

    void cardsAndRowsFollowTheProjectionOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("footer");
        // Cards stop at 3 and rows at 7, while the total and the footer's second number follow the
        // full count. Ten notebooks therefore give 3 cards, 7 rows and "7 of 10 notebooks".
        QTest::newRow("none") << 0 << 0 << 0 << "0 total" << "0 of 0 notebooks";
        QTest::newRow("two") << 2 << 2 << 2 << "2 total" << "2 of 2 notebooks";
        QTest::newRow("seven") << 7 << 3 << 7 << "7 total" << "7 of 7 notebooks";
        QTest::newRow("ten") << 10 << 3 << 7 << "10 total" << "7 of 10 notebooks";
        QTest::newRow("five hundred") << 500 << 3 << 7 << "500 total" << "7 of 500 notebooks";
    }
    void cardsAndRowsFollowTheProjectionOrder()
    {
        QFETCH(int, count);
        QFETCH(int, cards);
        QFETCH(int, rows);
        QFETCH(QString, total);
        QFETCH(QString, footer);
        QList<WorkspaceNotebook> list = shuffledActivity();
        // Brings the ten shuffled entries to the wanted count: 2 keeps the first two, while 500
        // keeps all ten and adds notebook(11) to notebook(500). From seven upwards the most
        // recently active entry sits at index 3, just outside the three cards, where sorting would
        // show.
        while (list.size() > count)
            list.removeLast();
        for (int i = list.size(); i < count; ++i)
            list << notebook(i + 1);
        OverviewRig rig(projection(list));
        const QList<QUuid> ids = notebookIDs(list);
        QCOMPARE(rig.cardIDs(), ids.mid(0, cards));
        QCOMPARE(rig.rowIDs(), ids.mid(0, rows));
        QCOMPARE(rig.overview->listTotalText(), total);
        QCOMPARE(rig.overview->listFooterText(), footer);
        QCOMPARE(rig.overview->showsEmptyState(), count == 0);
        // Nothing beyond the slices is ever built.
        QCOMPARE(rig.overview->findChildren<RecentNotebookCard*>().size(), cards);
        // findChildren searches the whole widget tree and also returns hidden widgets, so a row
        // that was built and merely hidden would raise this count.
        QCOMPARE(rig.overview->findChildren<OverviewNotebookRow*>().size(), rows);
    }

    void emptyWorkspaceOffersANotebook()
    {
        OverviewRig rig(projection({}));
        ContentUnavailableView* empty = rig.overview->emptyState();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("No notebooks yet"));
        QCOMPARE(empty->symbolName(), QStringLiteral("book.closed"));
        QCOMPARE(empty->description(), QStringLiteral("Create a notebook to start studying this workspace."));
        QCOMPARE(empty->actionButton()->text(), QStringLiteral("New notebook"));
        QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
        QCOMPARE(rig.creates, 1);
        QVERIFY(rig.selected.isEmpty());
        // The list card stays on screen in an empty workspace; the empty state does not take the
        // whole page.
        QVERIFY(rig.overview->listCard()->isVisible());
    }

    void lowerSectionByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("padding");
        // 939 and 940 sit on either side of the switch, so a comparison that is off by one fails
        // one of the two rows. Padding does not change at that switch; it is 32 on both sides of
        // it.
        QTest::newRow("939 stacks") << 939 << false << 32;
        QTest::newRow("940 side by side") << 940 << true << 32;
        QTest::newRow("1100") << 1100 << true << 36;
        QTest::newRow("1600") << 1600 << true << 48;
    }
    void lowerSectionByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, padding);
        OverviewRig rig(projection(notebooks(4)), width);
        QCOMPARE(rig.overview->isSideBySide(), sideBySide);
        QCOMPARE(rig.overview->horizontalPadding(), padding);
        QWidget* side = rig.overview->sideColumn();
        QWidget* list = rig.overview->listCard();
        // The widgets are larger than the cards they draw, because they leave a margin for the
        // shadow. The 330 is the width of the drawn card, so the margin has to come off before
        // comparing.
        const QRectF visibleSide = OverviewCardStyle::cardRect(QRectF(side->rect()));
        if (sideBySide) {
            QCOMPARE(visibleSide.width(), 330.0);
            // Compares drawn edges, not widget edges. The side card starts one shadow margin
            // inside its widget and the list card ends one margin before its own right edge, so a
            // gap between the cards means side x is greater than the list's right edge minus two
            // margins. The widgets themselves may overlap.
            QVERIFY(side->x() > list->x() + list->width() - 2 * OverviewCardStyle::kShadowMargin);
            QCOMPARE(side->y(), list->y());
        } else {
            // The same two-margin allowance, applied vertically: the side card has to begin at or
            // below the drawn bottom of the list.
            QVERIFY(side->y() >= list->y() + list->height() - 2 * OverviewCardStyle::kShadowMargin);
            QCOMPARE(side->width(), list->width());
        }
        // The visible cards start at the content inset.
        const QPoint listTopLeft = list->mapTo(rig.overview.get(), QPoint(0, 0));
        QCOMPARE(listTopLeft.x() + OverviewCardStyle::kShadowMargin, padding);
    }

    void resizingSwitchesTheLayout()
    {
        OverviewRig rig(projection(notebooks(3)), 1200);
        QVERIFY(rig.overview->isSideBySide());
        // A visible widget gets its resize event inside resize(), so the mode can be read on the
        // next line without running the event loop. Going to 939 and back to 940 also shows that
        // the switch point is the same in both directions.
        rig.overview->resize(939, 900);
        QVERIFY(!rig.overview->isSideBySide());
        rig.overview->resize(940, 900);
        QVERIFY(rig.overview->isSideBySide());
    }

    void headerScrollsWithThePage()
    {
        // Created without a parent and never deleted here. The ancestor check below shows that the
        // scrolled page has taken it in, so it is destroyed along with the overview.
        auto* header = new QWidget;
        header->setFixedHeight(90);
        OverviewRig rig(projection(notebooks(10)), 1000, header);
        QCOMPARE(rig.overview->header(), header);
        QVERIFY(rig.overview->scrollArea()->widget()->isAncestorOf(header));
        // The header spans the full viewport, unlike the cards, which are inset by the horizontal
        // padding.
        QCOMPARE(header->width(), rig.overview->scrollArea()->viewport()->width());
    }

    void cardSelectsItsNotebook()
    {
        OverviewRig rig(projection(notebooks(5)));
        QTest::mouseClick(rig.overview->recentCards().at(1), Qt::LeftButton);
        // The second argument of the fixture id counts from 1, so the card at index 1 belongs to
        // id(0x3, 2).
        QCOMPARE(rig.selected, QList<QUuid>{id(0x3, 2)});
        QVERIFY(rig.deletes.isEmpty());
    }

    void cardTexts()
    {
        QList<WorkspaceNotebook> list = notebooks(2);
        list[0].questions << question(1, QStringLiteral("What does the <b>mitochondrion</b> do?"), true, 30)
                          << question(2, QStringLiteral("An older one?"), true, 120);
        // Thirty seconds ago still reads "1m ago", so the text has no smaller step than one minute
        // for a recent activity.
        list[0].projectedLastActiveAt = kNow.addSecs(-30);
        OverviewRig rig(projection(list));
        // The first card has to quote one question, with its markup shown literally, yet count
        // both. The second has none and falls back to the prompt.
        RecentNotebookCard* asked = rig.overview->recentCards().at(0);
        QCOMPARE(asked->questionText(), QStringLiteral("What does the <b>mitochondrion</b> do?"));
        QCOMPARE(asked->countsText(), QStringLiteral("2 questions · 0 sources"));
        QCOMPARE(asked->activityText(), QStringLiteral("1m ago"));
        RecentNotebookCard* fresh = rig.overview->recentCards().at(1);
        QCOMPARE(fresh->questionText(), QStringLiteral("Ask your first question"));
        QCOMPARE(fresh->countsText(), QStringLiteral("0 questions · 0 sources"));
        QCOMPARE(fresh->activityText(), QStringLiteral("3d ago"));
    }

    void rowShowsItsNotebook()
    {
        QList<WorkspaceNotebook> list = notebooks(2);
        list[0].title = QStringLiteral("<b>Energy</b>");
        // No unresolved items and two due ones give "Ready to revisit" in green. The second
        // notebook keeps its fixture values and reads "Not started" in gray.
        list[0].projectedUnresolvedCount = 0;
        list[0].projectedDueCount = 2;
        // Five topics go in and the row joins only the first three. The number given to each topic
        // is the current list size plus one, so they run from 1 to 5.
        for (const char* t : {"ATP", "Glycolysis", "Krebs cycle", "Electron transport", "Fermentation"})
            list[0].topics << topic(int(list[0].topics.size()) + 1, QString::fromLatin1(t), QStringLiteral("practiced"));
        list[0].noteCount = 4;
        list[0].cardCount = 3;
        OverviewRig rig(projection(list));
        OverviewNotebookRow* row = rig.overview->rows().at(0);
        QCOMPARE(row->content()->topicsLine(), QStringLiteral("ATP · Glycolysis · Krebs cycle"));
        QCOMPARE(row->content()->statusText(), QStringLiteral("Ready to revisit"));
        QCOMPARE(row->content()->statusColor(), TovanPalette::color(SemanticColor::green));
        QCOMPARE(row->content()->activityText(), QStringLiteral("3d ago"));
        QCOMPARE(row->content()->height(), NotebookRow::kMinimumHeight);
        QCOMPARE(row->mainButton()->accessibleName(), QStringLiteral("Open <b>Energy</b> canvas"));
        // The tooltip shows the title as written, not as markup.
        QVERIFY(row->mainButton()->toolTip().contains(QStringLiteral("Open &lt;b&gt;Energy&lt;/b&gt; canvas")));
        // A screen reader hears the words of the tooltip, not its markup.
        QCOMPARE(QAccessible::queryAccessibleInterface(row->mainButton())->text(QAccessible::Description),
                 QStringLiteral("Open <b>Energy</b> canvas"));
        QCOMPARE(row->actionsButton()->accessibleName(), QStringLiteral("Actions for <b>Energy</b>"));
        QCOMPARE(row->actionsButton()->size(), QSize(28, 28));
        OverviewNotebookRow* empty = rig.overview->rows().at(1);
        QCOMPARE(empty->content()->topicsLine(), QStringLiteral("No concepts mapped yet"));
        QCOMPARE(empty->content()->statusText(), QStringLiteral("Not started"));
        QCOMPARE(empty->content()->statusColor(), TovanPalette::color(SemanticColor::gray));
    }

    // The window widths a learner meets: the row's title stays whole, the trailing columns give way.
    void rowNamesStayReadable_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("allColumns");
        // The results do not grow steadily with the width. At 800 the section is stacked and the
        // row gets the full content width; at 980 and 1100 the side column takes 330 of it, so the
        // row is narrower than at 800 and drops columns. At 1600 there is room for both.
        QTest::newRow("800 (stacked)") << 800 << true;
        QTest::newRow("980, the default window") << 980 << false;
        QTest::newRow("1100") << 1100 << false;
        QTest::newRow("1600") << 1600 << true;
    }
    void rowNamesStayReadable()
    {
        QFETCH(int, width);
        QFETCH(bool, allColumns);
        QList<WorkspaceNotebook> list = notebooks(2);
        list[0].title = QStringLiteral("Cellular Respiration");
        for (const char* t : {"ATP", "Glycolysis"})
            list[0].topics << topic(int(list[0].topics.size()) + 1, QString::fromLatin1(t), QStringLiteral("practiced"));
        OverviewRig rig(projection(list), width);
        NotebookRow* row = rig.overview->rows().at(0)->content();
        QCOMPARE(row->shownTitle(), QStringLiteral("Cellular Respiration"));
        QCOMPARE(row->shownTopics(), QStringLiteral("ATP · Glycolysis"));
        const NotebookRow::Columns columns = NotebookRow::columnsFor(row->width());
        QVERIFY(columns.titleWidth >= NotebookRow::kMinimumTitleWidth);
        // Borrows the computed title width, so the comparison below depends on the five column
        // flags alone: it is true exactly when no column was dropped.
        const NotebookRow::Columns whole{true, true, true, true, true, columns.titleWidth};
        QCOMPARE(columns == whole, allColumns);
    }

    // The workspace's name, its counts and its activity stay whole: under the name when the row
    // is too narrow for the three side by side.
    void titleBlockStaysWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("800") << 800 << true;
        QTest::newRow("1600") << 1600 << false;
    }
    void titleBlockStaysWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        WorkspaceProjection value = projection(notebooks(2), QStringLiteral("Cell Biology and Genetics"));
        // Larger counts and a longer name make the title row wide, so that at 800 the three texts
        // no longer fit beside each other.
        value.metrics.notebookCount = 9;
        value.metrics.sourceCount = 64;
        value.metrics.cardCount = 10;
        OverviewRig rig(value, width);
        QCOMPARE(rig.overview->isTitleStacked(), stacked);
        // The text blocks are picked out by their content, since the tree holds others too. A
        // width of at least the size hint means that the text has the room it asks for and need
        // not be cut.
        for (auto* block : rig.overview->findChildren<TovanTextBlock*>()) {
            if (block->text() != rig.overview->titleText() && block->text() != rig.overview->metricsText()
                && block->text() != rig.overview->activityText())
                continue;
            QVERIFY2(block->width() >= block->sizeHint().width(), qPrintable(block->text()));
        }
    }

    void columnsGiveWayInTurn_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<NotebookRow::Columns>("columns");
        // Bare row: 16 + 42 + 14 + 16 = 88 around the title; each count 66, the pill 120, the activity 82.
        QTest::newRow("everything") << 88.0 + 160 + 3 * 66 + 120 + 82 << NotebookRow::Columns{true, true, true, true, true, 160};
        // At 647 the title would get 159, so the notes column goes and its 66 passes to the title:
        // 159 + 66 = 225, written as 160 + 65. The next two rows repeat this one pixel short for
        // cards and then questions.
        QTest::newRow("notes go first") << 88.0 + 160 + 3 * 66 + 120 + 81 << NotebookRow::Columns{true, false, true, true, true, 160 + 65};
        QTest::newRow("then cards") << 88.0 + 160 + 2 * 66 + 120 + 81 << NotebookRow::Columns{true, false, false, true, true, 160 + 65};
        QTest::newRow("then questions") << 88.0 + 160 + 66 + 120 + 81 << NotebookRow::Columns{false, false, false, true, true, 160 + 65};
        // The row is 449 wide and would need 450 to keep the activity. Dropping that column frees
        // 82, so the title gets 449 - 88 - 120 = 241, which is 160 + 81.
        QTest::newRow("then the activity") << 88.0 + 160 + 120 + 81 << NotebookRow::Columns{false, false, false, false, true, 160 + 81};
        // With no column left to drop, the title takes what remains even though it is below 160:
        // 188 - 88 = 100.
        QTest::newRow("the pill last") << 88.0 + 100 << NotebookRow::Columns{false, false, false, false, false, 100};
        // 40 - 88 is negative, and the title width has to stop at 0 instead of going below it.
        QTest::newRow("narrower than the avatar") << 40.0 << NotebookRow::Columns{false, false, false, false, false, 0};
    }
    void columnsGiveWayInTurn()
    {
        QFETCH(double, width);
        QFETCH(NotebookRow::Columns, columns);
        QCOMPARE(NotebookRow::columnsFor(width), columns);
    }

    void rowMainButtonSelects()
    {
        OverviewRig rig(projection(notebooks(3)));
        QTest::mouseClick(rig.overview->rows().at(2)->mainButton(), Qt::LeftButton);
        QCOMPARE(rig.selected, QList<QUuid>{id(0x3, 3)});
    }

    void rowMenuOpensTheNotebook()
    {
        OverviewRig rig(projection(notebooks(3)));
        DestructiveActionMenuButton* actions = rig.overview->rows().at(1)->actionsButton();
        QCOMPARE(actions->configuration().secondaryTitle, std::optional(QStringLiteral("Open notebook")));
        QCOMPARE(actions->configuration().secondarySymbol, std::optional(QStringLiteral("arrow.up.right.square")));
        QCOMPARE(actions->configuration().accessibilityContext, QStringLiteral("Notebook"));
        QVERIFY(!actions->configuration().detailText);
        // The panel is checked only once the menu has been opened, and its rows are clicked at a
        // point inside them. The "Open notebook" row has to end in the same select callback as a
        // click on the row itself.
        actions->showMenu();
        QVERIFY(actions->menuPanel());
        QTest::mouseClick(actions->menuPanel()->secondaryRow(), Qt::LeftButton, {}, QPoint(30, 14));
        QCOMPARE(rig.selected, QList<QUuid>{id(0x3, 2)});
        QVERIFY(rig.deletes.isEmpty());
    }

    void rowMenuDeletesOnlyThatNotebook()
    {
        OverviewRig rig(projection(notebooks(3)));
        DestructiveActionMenuButton* actions = rig.overview->rows().at(2)->actionsButton();
        QCOMPARE(actions->configuration().destructiveTitle, QStringLiteral("Delete notebook"));
        actions->showMenu();
        QTest::mouseClick(actions->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 14));
        // The request carries a list of ids, so the comparison checks both that there was a single
        // request and that it names a single notebook.
        QCOMPARE(rig.deletes, QList<QList<QUuid>>{QList<QUuid>{id(0x3, 3)}});
        QVERIFY(rig.selected.isEmpty());
    }

    // The last notebook deleted from its row's "…": focus goes on to the empty state's "New notebook"
    // (ringed when the keyboard had it), not nowhere.
    void deletingTheLastNotebookLeavesFocusOnNewNotebook_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("keyboard") << true;
        QTest::newRow("pointer") << false;
    }
    void deletingTheLastNotebookLeavesFocusOnNewNotebook()
    {
        QFETCH(bool, keyboard);
        OverviewRig rig(projection(notebooks(1)));
        // A widget reports hasFocus() only while its window is active, so the window is activated
        // and waited for before focus is placed.
        QApplication::setActiveWindow(rig.overview.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.overview.get()));
        QWidget* actions = rig.overview->rows().first()->actionsButton();
        // Both branches focus the same button; they differ in whether the focus counts as coming
        // from the keyboard. That is what decides below whether the new button carries the ring.
        if (keyboard)
            KeyboardFocusRing::giveKeyboardFocus(actions);
        else
            actions->setFocus(Qt::OtherFocusReason);
        QVERIFY(actions->hasFocus());
        // The new projection removes the row whose button holds the focus, as happens when the
        // deletion has gone through.
        rig.overview->setValue(projection({}));
        QVERIFY(rig.overview->showsEmptyState());
        QAbstractButton* create = rig.overview->emptyState()->actionButton();
        QCOMPARE(create->text(), QStringLiteral("New notebook"));
        // QTRY_COMPARE keeps the event loop running while it waits, so the focus may also arrive
        // after setValue has returned. The cast gives both sides the same type, which QCOMPARE
        // requires.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(create));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget() == create, keyboard);
        QTest::keyClick(create, Qt::Key_Space);
        QCOMPARE(rig.creates, 1);
    }

    // Past seven notebooks "Show all" lists the rest, by mouse or keyboard, and keeps them listed when
    // a new projection comes; with seven or fewer there is nothing more to show and no button.
    void showAllListsEveryNotebook_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void showAllListsEveryNotebook()
    {
        QFETCH(bool, keyboard);
        OverviewRig rig(projection(notebooks(9)));
        QAbstractButton* showAll = rig.overview->showAllButton();
        QVERIFY(showAll->isVisible());
        QCOMPARE(showAll->text(), QStringLiteral("Show all"));
        QCOMPARE(rig.overview->listFooterText(), QStringLiteral("7 of 9 notebooks"));
        if (keyboard) {
            // The button is reached by focus and pressed with Space, to show that listing the rest
            // does not depend on the mouse.
            showAll->setFocus(Qt::TabFocusReason);
            QVERIFY(showAll->hasFocus());
            QTest::keyClick(showAll, Qt::Key_Space);
        } else {
            QTest::mouseClick(showAll, Qt::LeftButton);
        }
        // The fixture gives the same ids on each call, so a fresh notebooks(9) can serve as the
        // expected list.
        QCOMPARE(rig.rowIDs(), notebookIDs(notebooks(9)));
        QCOMPARE(rig.overview->listFooterText(), QStringLiteral("9 of 9 notebooks"));
        QVERIFY(!showAll->isVisible());
        // The ninth row opens its notebook like any other.
        QTest::mouseClick(rig.overview->rows().last()->mainButton(), Qt::LeftButton);
        QCOMPARE(rig.selected, QList<QUuid>{notebooks(9).last().id});
        QVERIFY(rig.selected.size() == 1 && rig.creates == 0 && rig.deletes.isEmpty());

        // The widget has to remember that all rows were asked for: with ten notebooks a fresh
        // overview would go back to seven rows.
        rig.overview->setValue(projection(notebooks(10)));
        QCOMPARE(rig.overview->rows().size(), 10);
        QCOMPARE(rig.overview->listFooterText(), QStringLiteral("10 of 10 notebooks"));

        // Seven is the largest count that fits without the button, so this second rig checks the
        // edge itself.
        OverviewRig few(projection(notebooks(7)));
        QVERIFY(!few.overview->showAllButton()->isVisible());
        QCOMPARE(few.overview->listFooterText(), QStringLiteral("7 of 7 notebooks"));
    }

    void rowHoverIsImmediate()
    {
        // Motion is switched on so that the result means something: under reduced motion an eased
        // hover would also look immediate.
        TovanMotionPreference::shared().setOverride(false);
        OverviewRig rig(projection(notebooks(2)));
        OverviewNotebookRow* row = rig.overview->rows().first();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->isHovered());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->isHovered());
    }

    void cardFeedbackUnderReduceMotion()
    {
        OverviewRig rig(projection(notebooks(1)));
        RecentNotebookCard* card = rig.overview->recentCards().first();
        NotebookHoverButtonStyle* style = card->hoverStyle();
        QCOMPARE(style->scale(), 1.0);
        QEvent enter(QEvent::Enter);
        // sendEvent delivers the event before it returns, so the checks that follow see the state
        // directly after entering, with no timer having run.
        QCoreApplication::sendEvent(card, &enter);
        // At once: no easing runs under reduce motion.
        QCOMPARE(style->overlayOpacity(), NotebookHoverButtonStyle::kOverlayOpacity);
        QCOMPARE(style->scale(), NotebookHoverButtonStyle::kPressedScale);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QCOMPARE(style->overlayOpacity(), 0.0);
        QCOMPARE(style->scale(), 1.0);
        // The hover has ended by now, so the scale that follows comes from the press alone.
        // Hovering and pressing lead to the same scale, and releasing brings it back to 1.
        QTest::mousePress(card, Qt::LeftButton);
        QVERIFY(style->isPressed());
        QCOMPARE(style->scale(), NotebookHoverButtonStyle::kPressedScale);
        QTest::mouseRelease(card, Qt::LeftButton);
        QCOMPARE(style->scale(), 1.0);
    }

    void cardFeedbackEasesWithMotion()
    {
        TovanMotionPreference::shared().setOverride(false);
        OverviewRig rig(projection(notebooks(1)));
        RecentNotebookCard* card = rig.overview->recentCards().first();
        NotebookHoverButtonStyle* style = card->hoverStyle();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(card, &enter);
        QVERIFY(style->isHovering());
        // The wash starts from nothing and eases in; it is not there at once.
        QVERIFY(style->overlayOpacity() < NotebookHoverButtonStyle::kOverlayOpacity);
        QTRY_COMPARE(style->overlayOpacity(), NotebookHoverButtonStyle::kOverlayOpacity);
        QTRY_COMPARE(style->scale(), NotebookHoverButtonStyle::kPressedScale);
    }

    void newProjectionRedraws()
    {
        OverviewRig rig(projection(notebooks(2)));
        QList<WorkspaceNotebook> next = notebooks(8);
        // Reversing the list changes which notebook stands in each place, so cards or rows that
        // kept their earlier content would show the wrong ids.
        std::reverse(next.begin(), next.end());
        rig.overview->setValue(projection(next));
        QCOMPARE(rig.cardIDs(), notebookIDs(next).mid(0, 3));
        QCOMPARE(rig.rowIDs(), notebookIDs(next).mid(0, 7));
        QCOMPARE(rig.overview->listFooterText(), QStringLiteral("7 of 8 notebooks"));
        // The topics count all 8 notebooks of the projection, not just the 7 that are listed.
        QCOMPARE(rig.overview->topics()->headerText(), QStringLiteral("across 8 notebooks"));
        // Checked without running the event loop, so rows from the earlier projection have to be
        // reused or gone from the widget tree by the time setValue returns.
        QCOMPARE(rig.overview->findChildren<OverviewNotebookRow*>().size(), 7);
    }

    void openReviewGoesThroughTheCallback()
    {
        OverviewRig rig(projection(notebooks(1)));
        QTest::mouseClick(rig.overview->recallPreview()->openReviewButton(), Qt::LeftButton);
        QCOMPARE(rig.openReviews, 1);
    }
};

// The test class carries Q_OBJECT inside a source file, so its generated meta-object code is
// included below, after the class definition it refers to.
TOVAN_TEST(WorkspaceOverviewTest)
#include "tst_WorkspaceOverview.moc"
