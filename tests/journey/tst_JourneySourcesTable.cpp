#include "JourneyPictures.h"
#include "JourneyRig.h"

#include "app/TovanAppearance.h"

#include "StandinSources.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/SourceUploadView.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"
#include "sources/view/list/TonalDestructiveButton.h"
#include "sources/view/list/TriStateCheckbox.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "ui-kit/DestructiveActionMenuButton.h"

#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tovan;
using namespace tovan::journey;

namespace journeysourcestable {

const QString kArea = QStringLiteral("sources-table");
// The core seed's four sources and the sixty of the sources table (tools/standin/seed/README.md).
constexpr int kSeededSources = 64;

QString sourcesLink()
{
    return QStringLiteral("tovan://workspace/%1?section=Sources").arg(uuid::lower(seeded(kJourneyWorkspace)));
}

// The Sources section inside the workspace screen.
WorkspaceSourcesView* viewOf(WorkspaceExperienceView* screen)
{
    // Gives null both for a null screen and for a screen whose content is another section, so the
    // result of a wait that failed can be passed straight in and checked once.
    return screen ? qobject_cast<WorkspaceSourcesView*>(screen->content()) : nullptr;
}

bool listShown(WorkspaceExperienceView* screen)
{
    // Asks for rows as well as for the loaded face, because callers go on to take rows().first()
    // or count rows without a further check. A list that loads empty never meets this, and the
    // wait ends with null.
    WorkspaceSourcesView* view = viewOf(screen);
    return view && view->face() == WorkspaceSourcesView::Face::loadedList && view->table()
           && !view->table()->rows().isEmpty();
}

// The Sources table → a search for the primer → its detail, loaded with "Read source" shown; null
// when it does not come.
SourceDetailView* primerDetail(Journey& j)
{
    j.openLink(sourcesLink());
    WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
    WorkspaceSourcesView* view = viewOf(screen);
    if (!view)
        return nullptr;
    QTest::keyClicks(view->searchField(), QStringLiteral("primer"));
    // The table may follow the typing late, so the single row is awaited; first() before that
    // could be some other source. The id check below then makes sure that the one match is the
    // primer.
    if (!QTest::qWaitFor([view] { return view->table()->rows().size() == 1; }, journeyPatience))
        return nullptr;
    WorkspaceSourceRow* row = view->table()->rows().first();
    if (row->sourceID() != seeded(QStringLiteral("source:primer")))
        return nullptr;
    // An explicit point replaces the default click in the middle of the button: 60 pixels from its
    // left edge at half its height, so (60, 22) on a button 44 high.
    QTest::mouseClick(row->openButton(), Qt::LeftButton, {}, QPoint(60, row->openButton()->height() / 2));
    SourceDetailView* detail = view->presenter()->detailView();
    // The detail has to exist as soon as the click returns, since a null here is not waited for.
    // The button is looked up again on each poll because it may appear only once the detail has
    // loaded.
    const bool ready = detail && QTest::qWaitFor([detail] {
        auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
        return detail->face() == SourceDetailView::Face::loaded && read && read->isVisible();
    }, journeyPatience);
    return ready ? detail : nullptr;
}

QString countLine(int count)
{
    // Builds the expected text with the view's own function, so the tests check the number and the
    // workspace name, while a change of wording passes unnoticed.
    return WorkspaceSourcesView::countLine(count, QStringLiteral("Cell Biology"));
}

} // namespace journeysourcestable

// The expected counts all start from the 64 seeded sources, so a test that adds or deletes some
// must not share its Journey with another.
class JourneySourcesTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test and each data row. The preference is shared by the
    // whole process, so what is set here lasts until it is taken back.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // Runs even when a check has failed and left the test early, so the override does not leak
    // into the next test.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // A route link → the workspace's Sources → a search → the next page → one source's detail and
    // back → two sources deleted after typing "DELETE".
    void searchPageOpenAndDelete()
    {
        using namespace journeysourcestable;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("table")));
        j.app->window()->resize(1600, 1000);

        j.openLink(sourcesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceSourcesView* view = viewOf(screen);
        WorkspaceSourcesModel* model = view->model();
        QCOMPARE(view->countLabel()->text(), countLine(kSeededSources));
        // At 15 rows a page, 64 sources fill four pages with 60 and leave 4 for a fifth, hence
        // "Page 1 of 5".
        QCOMPARE(view->table()->rows().size(), 15);
        QCOMPARE(view->table()->pageLabel()->text(), QStringLiteral("Page 1 of 5"));
        // The one seeded failure can be retried from the filter bar.
        QCOMPARE(view->retryButton()->text(), QStringLiteral("Retry failed (1)"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("sources"));

        // A search narrows the list to the lecture slides; the count line still counts every source.
        QTest::keyClicks(view->searchField(), QStringLiteral("lecture slides"));
        QTRY_COMPARE(model->filteredSources().size(), 5);
        // Compared without a wait: once the model's filtered list is down to five, the table must
        // already agree with it.
        QCOMPARE(view->table()->rows().size(), 5);
        QCOMPARE(view->countLabel()->text(), countLine(kSeededSources));
        j.shot(QStringLiteral("search"));

        // Cleared again, the second page.
        view->searchField()->selectAll();
        QTest::keyClick(view->searchField(), Qt::Key_Backspace);
        // The full list has to be back before Next is clicked, since the five matches of the
        // search fit on one page and leave no second page to go to.
        QTRY_COMPARE(model->filteredSources().size(), kSeededSources);
        QTest::mouseClick(view->table()->nextButton(), Qt::LeftButton);
        QCOMPARE(model->page(), 2);
        QCOMPARE(view->table()->pageLabel()->text(), QStringLiteral("Page 2 of 5"));
        // Page 2 starts after the first 15 sources, so it covers 16 to 30. Only the start of the
        // line is compared; what follows it is left open.
        QVERIFY(view->table()->summaryLabel()->text().startsWith(QStringLiteral("Showing 16\u201330 of 64 sources")));
        j.shot(QStringLiteral("page-two"));

        // A row's menu, then the row itself opens its detail in place of the list.
        WorkspaceSourceRow* first = view->table()->rows().first();
        // Copied before the click, so the check below does not need the row to outlive the change
        // from list to detail.
        const QUuid opened = first->sourceID();
        QTest::mouseClick(first->menuButton(), Qt::LeftButton);
        QTRY_VERIFY(first->menuButton()->isMenuOpen());
        j.shot(QStringLiteral("row-menu"));
        first->menuButton()->closeMenu();
        QTest::mouseClick(first->openButton(), Qt::LeftButton, {}, QPoint(60, first->openButton()->height() / 2));
        QCOMPARE(model->presentedSourceID(), std::optional(opened));
        SourceDetailView* detail = view->presenter()->detailView();
        QVERIFY(detail);
        QTRY_COMPARE_WITH_TIMEOUT(detail->face(), SourceDetailView::Face::loaded, journeyPatience);
        j.shot(QStringLiteral("source-detail"));
        QToolButton* back = nullptr;
        // The back button is known only by its text. Should several buttons read "Sources", the
        // last one found is used.
        for (QToolButton* button : detail->findChildren<QToolButton*>())
            if (button->text() == QStringLiteral("Sources"))
                back = button;
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(view->face(), WorkspaceSourcesView::Face::loadedList);
        // The list comes back as it was left.
        QCOMPARE(model->page(), 2);

        // Two sources selected on this page, then deleted through the typed confirmation.
        QList<QUuid> chosen;
        // Indexes count from zero, so these are the second and third rows of page 2, the 17th and
        // 18th sources of the list. The row is fetched anew on each pass, and no row pointer is
        // kept across a click.
        for (int i : {1, 2}) {
            WorkspaceSourceRow* row = view->table()->rows().at(i);
            chosen.append(row->sourceID());
            QTest::mouseClick(row->checkbox(), Qt::LeftButton);
        }
        QCOMPARE(view->deleteButton()->text(), QStringLiteral("Delete 2 Sources"));
        // Two of the page's 15 rows are ticked, so its checkbox is neither off nor fully on.
        QCOMPARE(view->table()->pageCheckbox()->state(), SourcePageSelectionState::mixed);
        j.shot(QStringLiteral("selected"));
        QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(view->confirmation() && view->confirmation()->isVisible());
        SourceDeleteConfirmationView* dialog = view->confirmation();
        QCOMPARE(dialog->title(), QStringLiteral("Delete 2 Sources"));
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("delete"));
        // The word must match in case as well: "delete" leaves the button disabled.
        QVERIFY(!dialog->confirmButton()->isEnabled());
        j.shot(QStringLiteral("confirm-lowercase"));
        // keyClicks adds to what the field holds, so without this the text would become
        // "deleteDELETE" and the button would stay disabled.
        dialog->confirmationField()->clear();
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("DELETE"));
        QVERIFY(dialog->confirmButton()->isEnabled());
        j.shot(QStringLiteral("confirm"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view->countLabel()->text(), countLine(kSeededSources - 2), journeyPatience);
        for (const QUuid& id : chosen)
            QVERIFY(!model->selectedIDs().contains(id));
        // Awaited apart from the count line, since the new count can show before the model ends
        // its deletion.
        QTRY_VERIFY(!model->isDeleting());
        j.shot(QStringLiteral("deleted"));
    }

    // The Sources table → a search for the primer → its detail with the outline the backend made →
    // "Read source" → the reader shows the PDF's pages. Before, the stand-in sent no outline and
    // the detail offered no way on.
    void aSourceDetailReachesTheReader_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("980x680-light") << QSize(980, 680) << false;
        QTest::newRow("800x600-dark") << QSize(800, 600) << true;
    }
    void aSourceDetailReachesTheReader()
    {
        using namespace journeysourcestable;
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const QString before = TovanAppearanceSetting::shared().rawValue();
        TovanAppearanceSetting::shared().setRawValue(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The appearance is shared by the process, and a failed QVERIFY returns at once, so a
        // guard puts it back on each way out. It is declared before the Journey and therefore runs
        // after the Journey is destroyed.
        const auto restore = qScopeGuard([before] { TovanAppearanceSetting::shared().setRawValue(before); });
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, dark ? QStringLiteral("reader-dark") : QStringLiteral("reader")));
        j.app->window()->resize(size);
        SourceDetailView* detail = primerDetail(j);
        QVERIFY(detail);
        auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("primer-detail"));

        QTest::mouseClick(read, Qt::LeftButton);
        QTRY_VERIFY(detail->preview() && detail->preview()->isVisible());
        WorkspaceSourcePreview* reader = detail->preview();
        QTRY_COMPARE_WITH_TIMEOUT(reader->body(), WorkspaceSourcePreview::Body::pdf, journeyPatience);
        // The body can turn to the PDF before the document's pages are known, so the count has its
        // own wait.
        QTRY_COMPARE_WITH_TIMEOUT(reader->pdfPageCount(), 3, journeyPatience);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("primer-reader"));
        reader->close();
        // A null preview is the sign that closing is done; `reader` must not be used from here on.
        QTRY_VERIFY(!detail->preview());
    }

    // The primer, its file gone from storage, read from its detail: the preview says so in its
    // notice bar, without asking for new links, instead of "The source link expired".
    void aFileThatIsNotStoredSaysSoInThePreview()
    {
        using namespace journeysourcestable;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("not-stored")));
        // Only the bytes go and the record stays, so the search still finds the primer and its
        // detail still loads. The loop takes references, as a copy would leave the store
        // unchanged.
        for (standin::Source& s : j.server.store().sources)
            if (s.id == seeded(QStringLiteral("source:primer")))
                s.bytes.clear();
        j.app->window()->resize(980, 680);
        SourceDetailView* detail = primerDetail(j);
        QVERIFY(detail);
        QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("readSourceButton")), Qt::LeftButton);
        QTRY_VERIFY(detail->preview() && detail->preview()->isVisible());
        WorkspaceSourcePreview* reader = detail->preview();
        QTRY_COMPARE_WITH_TIMEOUT(reader->body(), WorkspaceSourcePreview::Body::pdf, journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(reader->noticeBar()->isVisible(), journeyPatience);
        QCOMPARE(reader->noticeLabel()->text(), QString::fromUtf8("File unavailable. The file of this source isn’t available."));
        QCOMPARE(reader->model()->signedURLRetryCount(), 0);
        QVERIFY(j.routeSettled());
        // A QVERIFY that fails inside the lambda leaves the lambda, not the test, so the reader is
        // still closed below.
        shotEverywhere(j, QStringLiteral("preview"), [&] { QVERIFY(reader->noticeBar()->isVisible()); });
        reader->close();
        QTRY_VERIFY(!detail->preview());
    }

    // The bar's Upload → a web page and a YouTube video added as links → Finish: the list shows
    // them with their kinds, processed ("Ready"), without a refresh. Before, both read "Text" and
    // stayed "Chunking" while their card said "Sources ready".
    void addedLinksKeepTheirKindAndFinish()
    {
        using namespace journeysourcestable;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("links")));
        j.app->window()->resize(980, 680);
        j.openLink(sourcesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceSourcesView* view = viewOf(screen);
        QTest::mouseClick(screen->contextBar()->primaryButton(), Qt::LeftButton);
        SourceUploadView* sheet = nullptr;
        // The assignment is part of the polled condition, so the sheet is fetched again on each
        // try, and it is non-null and visible once the check passes.
        QTRY_VERIFY((sheet = qobject_cast<SourceUploadView*>(screen->uploadSheet())) && sheet->isVisible());
        const QStringList links{QStringLiteral("example.com/cell-respiration"),
                                QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")};
        for (qsizetype n = 0; n < links.size(); ++n) {
            sheet->linkField()->setFocus();
            QTest::keyClicks(sheet->linkField(), links.at(n));
            QTest::keyClick(sheet->linkField(), Qt::Key_Return);
            // Waiting for "1 ready to parse" and then "2 ready to parse" makes sure each link has
            // been taken before the next is typed into the same field.
            QTRY_COMPARE_WITH_TIMEOUT(sheet->statusText(), QStringLiteral("%1 ready to parse").arg(n + 1), journeyPatience);
        }
        QTest::mouseClick(sheet->finishButton(), Qt::LeftButton);
        const auto added = [view](SourceKind kind) -> std::optional<SourceDirectoryItem> {
            // The age limit tells a link added now from an older source of the same kind: one made
            // 12 seconds ago passes, one made an hour ago (3600) does not. The item is returned by
            // value, so it stays valid if the model's list changes between polls.
            for (const SourceDirectoryItem& item : view->model()->filteredSources())
                if (item.kind() == kind && item.createdAt.secsTo(QDateTime::currentDateTimeUtc()) < 600)
                    return item;
            return std::nullopt;
        };
        // Both must be found before the next wait, which reads through the optionals without
        // checking them.
        QTRY_VERIFY_WITH_TIMEOUT(added(SourceKind::website) && added(SourceKind::youtube), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(added(SourceKind::website)->processing.stage == SourceProcessingStage::ready
                                     && added(SourceKind::youtube)->processing.stage == SourceProcessingStage::ready,
                                 journeyPatience);
        QCOMPARE(view->countLabel()->text(), countLine(kSeededSources + 2));
        // The page by its address, the video by the name its id gives it, as the table shows them.
        QCOMPARE(added(SourceKind::website)->title, QStringLiteral("example.com/cell-respiration"));
        QCOMPARE(added(SourceKind::youtube)->title, QStringLiteral("YouTube video dQw4w9WgXcQ"));
        QTest::keyClicks(view->searchField(), QStringLiteral("dQw4w9WgXcQ"));
        QTRY_COMPARE(view->table()->rows().size(), 1);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("links-added"));
    }

    // A backend that removes fewer sources than asked: the card says how many went, and the rest
    // stay in the list and selected.
    void partialDeletionKeepsTheRestSelected()
    {
        using namespace journeysourcestable;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("partial")));
        j.app->window()->resize(800, 600);
        j.openLink(sourcesLink());
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>(listShown);
        QVERIFY(screen);
        WorkspaceSourcesView* view = viewOf(screen);
        WorkspaceSourcesModel* model = view->model();
        QTest::mouseClick(view->table()->pageCheckbox(), Qt::LeftButton);
        // The page's checkbox selects the 15 rows of the page shown, not all 64 sources.
        QCOMPARE(model->selectedIDs().size(), 15);
        // Has to be set before the deletion is sent. Of the 15 sources asked for, 5 are kept and
        // 10 go, which gives the 54 in the count line, the 5 still selected and the card's "10 of
        // 15".
        standin::sourceFaults(j.server).keepOnNextDeletion = 5;
        QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(view->confirmation());
        QTest::keyClicks(view->confirmation()->confirmationField(), QStringLiteral("DELETE"));
        // Return in the field confirms the deletion here, where the other deletion test clicks the
        // button.
        QTest::keyClick(view->confirmation()->confirmationField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(view->countLabel()->text(), countLine(kSeededSources - 10), journeyPatience);
        QTRY_VERIFY(!model->isDeleting());
        QCOMPARE(model->selectedIDs().size(), 5);
        bool carded = false;
        // Other activities may be listed too, so one match is enough, but the title and the
        // partial state must belong to the same card.
        for (const BackgroundActivity& a : j.environment->backgroundActivities()->visibleActivities())
            carded = carded || (a.title == QStringLiteral("10 of 15 sources deleted")
                                && a.state == BackgroundActivityState::partialSuccess);
        QVERIFY(carded);
        j.shot(QStringLiteral("partial-deletion"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it, or its
// meta-object code would be missing.
TOVAN_TEST(JourneySourcesTableTest)
#include "tst_JourneySourcesTable.moc"
