// Renders the workspace's Sources screen offscreen into PNGs so its look can be checked:
//   bench_render_workspace_sources <folder> [--scale N]
// Each picture is written light and dark at 1600 × 1000 and 800 × 600: loading, failure, no
// sources, the list, no match, a selection with a failed row, the open row menu and the delete
// confirmation.

#include "../tests/sources/FakeSourceRepository.h"

#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include "PictureProgram.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace benchrendersources_detail {

// Builds one ready, uploaded row whose fields all follow from n, so a row looks the same on each
// run. The number is padded to twelve digits to fill the last group of the id: 7 becomes
// 000000000007. Distinct n give distinct ids, which selection and deletion rely on because titles
// repeat.
SourceDirectoryItem source(int n, const QString& title, const QString& mime, const QString& path = {})
{
    SourceDirectoryItem s;
    s.id = QUuid(QStringLiteral("5eed0023-0000-4000-8000-%1").arg(QString::number(n).rightJustified(12, u'0')));
    s.title = title;
    s.mimeType = mime;
    s.storagePath = path.isEmpty() ? QStringLiteral("workspaces/x/%1").arg(QString::number(n)) : path;
    // A higher n is older: 1 gives 28 February 2026 and 42 gives 18 January, so a list built by
    // counting up runs from newest to oldest.
    s.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()).addDays(-n);
    s.ingestion.status = SourceIngestionStatus::uploaded;
    s.processing.stage = SourceProcessingStage::ready;
    // Spreads the counts over 0 to 4: n of 1, 2, 3, 4 and 5 gives 2, 4, 1, 3 and 0, so each fifth
    // row shows the case without questions.
    s.questionCount = (n * 7) % 5;
    return s;
}

// Fills the directory by cycling through six kinds of source, then overwrites a few fixed rows
// with special states. A count of 42 gives seven of each kind; a count of 0 skips the loop and all
// overwrites and yields a loaded but empty directory.
SourceDirectorySnapshot snapshot(int count)
{
    const QString pdf = QStringLiteral("application/pdf");
    const QString deck = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
    QList<SourceDirectoryItem> list;
    for (int i = 1; i <= count; ++i) {
        switch (i % 6) {
        case 0: list << source(i, QStringLiteral("Ribosome Structure Notes %1.pdf").arg(QString::number(i)), pdf); break;
        case 1: list << source(i, QStringLiteral("Week %1 Lecture Slides.pptx").arg(QString::number(i)), deck); break;
        // The title has no file extension here or in the next case, and a path is passed in place
        // of the default numbered one. The animation shares text/plain with the bench log, so its
        // MIME type alone does not tell the two apart.
        case 2:
            list << source(i, QStringLiteral("Histology Image Bank"), QStringLiteral("text/html"),
                           QStringLiteral("workspaces/x/histology-web-page.html"));
            break;
        case 3:
            list << source(i, QStringLiteral("Mitosis Animation"), QStringLiteral("text/plain"),
                           QStringLiteral("workspaces/x/mitosis-youtube-clip.txt"));
            break;
        case 4: list << source(i, QStringLiteral("Study Plan.md"), QStringLiteral("text/markdown")); break;
        default: list << source(i, QStringLiteral("Bench Log.txt"), QStringLiteral("text/plain")); break;
        }
    }
    // Indexes start at 0 while the loop starts at 1, so list[2] is the source built with i = 3.
    // The selection picture picks this same index to show a failed row; moving the failure means
    // changing the settle step too.
    if (count >= 3) {
        list[2].processing.stage = SourceProcessingStage::failed;
        list[2].processing.error = QStringLiteral("The page has no text the backend could read.");
    }
    // Index 4 is the source with i = 5, a row caught partway through processing.
    if (count >= 5)
        list[4].processing.stage = SourceProcessingStage::embedding;
    // Only the first source belongs to notebooks, three at once. Their ids are random on each run,
    // unlike the source ids, so nothing should depend on them.
    if (count >= 1) {
        const QDateTime at(QDate(2026, 2, 1), QTime(9, 0), QTimeZone::utc());
        list[0].notebooks = {{QUuid::createUuid(), QStringLiteral("Energy in the Cell"), at},
                             {QUuid::createUuid(), QStringLiteral("Membranes"), at},
                             {QUuid::createUuid(), QStringLiteral("Genetics"), at}};
    }
    SourceDirectorySnapshot s;
    s.contractVersion = QStringLiteral("source-ingestion-v1");
    s.workspaceName = QStringLiteral("Cell Biology");
    s.sources = list;
    return s;
}

// Everything a picture's screen lives on, owned by its stage.
struct Rig : QObject {
    // Declared before the coordinator, whose initializer takes its address; members are
    // constructed in declaration order.
    BackgroundActivityManager activities;
    std::shared_ptr<test::FakeSourceRepository> repository = std::make_shared<test::FakeSourceRepository>();
    std::shared_ptr<SourceProcessingCoordinator> processing = std::make_shared<SourceProcessingCoordinator>(&activities);
    WorkspaceSourcesModel* model = nullptr;
};

// Puts the screen on the stage in one of three load states. A failure wins over the count, so the
// 0 passed with it is ignored; a count answers with that many sources; no count leaves the request
// held, which keeps the screen loading.
WorkspaceSourcesView* screen(QWidget* stage, std::optional<int> count, bool fails = false)
{
    auto* rig = new Rig;
    rig->setParent(stage);
    // The repository gets its behaviour before the model is created, so a load can't reach it
    // unprepared.
    if (fails)
        rig->repository->directories.failWith(TransportError(TransportError::Kind::notConnectedToInternet));
    else if (count)
        rig->repository->directories.answer = snapshot(*count);
    else
        rig->repository->directories.hold();
    rig->model = new WorkspaceSourcesModel({QUuid::createUuid(), rig->repository, rig->processing, &rig->activities, [] {}},
                                           rig);
    auto* view = new WorkspaceSourcesView(
        [] {
            auto* header = new QLabel(QStringLiteral("Cell Biology"));
            header->setContentsMargins(36, 24, 36, 0);
            header->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::medium));
            return header;
        },
        rig->model, [] {}, stage);
    // Without margins the view covers the whole stage, so the picture's size is the screen's size.
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// Lists eight states at two sizes, sixteen entries in all. States beyond plain loading are
// requested through dynamic properties on the stage, which the settle step in main reads back by
// the same names; a misspelt name would silently give the ordinary list.
QList<pictures::Picture> sourcesPictures()
{
    QList<pictures::Picture> list;
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        list << pictures::Picture{QStringLiteral("loading-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { screen(stage, std::nullopt); }};
        list << pictures::Picture{QStringLiteral("failure-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { screen(stage, 0, true); }};
        list << pictures::Picture{QStringLiteral("empty-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { screen(stage, 0); }};
        list << pictures::Picture{QStringLiteral("list-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { screen(stage, 42); }};
        list << pictures::Picture{QStringLiteral("no-match-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { stage->setProperty("query", QStringLiteral("zebra")); screen(stage, 42); }};
        list << pictures::Picture{QStringLiteral("selection-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      stage->setProperty("select", true);
                                      screen(stage, 42);
                                  }};
        list << pictures::Picture{QStringLiteral("menu-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      stage->setProperty("openMenu", true);
                                      screen(stage, 42);
                                  }};
        list << pictures::Picture{QStringLiteral("confirmation-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      stage->setProperty("confirm", true);
                                      screen(stage, 42);
                                  }};
    }
    return list;
}

} // namespace benchrendersources_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        TovanMotionPreference::shared().setOverride(true);
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    // Brings a built stage into its final state before it is drawn. The waits run the event loop,
    // so queued loading, layout and painting can happen.
    run.settle = [](QWidget* stage) {
        QTest::qWait(50);
        auto* view = stage->findChild<WorkspaceSourcesView*>();
        // Without a loaded snapshot there are no rows to act on, so such a stage only gets more
        // time. An empty directory does pass, which is why the steps below index rows only when a
        // property asks for it; those pictures have 42 sources.
        if (!view || !view->model()->loadedSnapshot()) {
            QTest::qWait(150);
            return;
        }
        WorkspaceSourcesModel* model = view->model();
        if (const QString query = stage->property("query").toString(); !query.isEmpty()) {
            // The field and the model are both set, so the visible text and the filter agree
            // however the field is wired: setText does not emit textEdited.
            view->searchField()->setText(query);
            model->setQuery(query);
        }
        if (stage->property("select").toBool()) {
            for (int i : {0, 2, 3})
                model->toggleSelection(model->loadedSnapshot()->sources.at(i).id);
            // No real pointer is over the stage, so the hover look is triggered by sending the
            // enter event directly. sendEvent delivers it before returning, so the event can live
            // on the stack.
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(view->table()->rows().at(2), &enter);
        }
        if (stage->property("openMenu").toBool())
            view->table()->rows().at(2)->menuButton()->showMenu();
        if (stage->property("confirm").toBool()) {
            model->toggleSelection(model->loadedSnapshot()->sources.at(0).id);
            model->toggleSelection(model->loadedSnapshot()->sources.at(1).id);
            model->requestDeletion({model->loadedSnapshot()->sources.at(0).id, model->loadedSnapshot()->sources.at(1).id});
            // Drawn inside the stage, where it stands over the window.
            if (auto* sheet = view->confirmation()) {
                // Turns the sheet from a window into a plain child widget. Changing flags or
                // parent hides a widget, hence the show at the end.
                sheet->setWindowFlags(Qt::Widget);
                sheet->setParent(stage);
                // The size must be final before the move, which centres by width: a 400 wide sheet
                // on a 1600 stage lands at x = 600.
                sheet->adjustSize();
                sheet->move((stage->width() - sheet->width()) / 2, 60);
                sheet->show();
            }
        }
        QTest::qWait(200);
    };
    return pictures::runPictureProgram(argc, argv, "bench_render_workspace_sources",
                                       &benchrendersources_detail::sourcesPictures, run);
}
