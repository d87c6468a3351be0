// Renders the home headers and the command search offscreen into PNGs so their look can be checked:
//   bench_render_home <folder> [--scale N]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png: the route header wide
// and narrow (a two-segment breadcrumb), the top navigation on each tab, and the command search
// with a short query, loading, grouped results and a failed search, at 1600 × 1000 and 800 × 600.

#include "foundation/ContinuousClock.h"
#include "foundation/TovanError.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include "PictureProgram.h"

#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace benchrenderhome_detail {

// The backend's search as each picture needs it: answering with hits, never answering, or failing.
class PictureSearch final : public GlobalSearchService {
public:
    enum class Way { answers, waits, fails };
    explicit PictureSearch(Way way) : m_way(way) {}
    QCoro::Task<GlobalSearchResponse> search(QString, GlobalSearchMode mode, std::stop_token) const override
    {
        return run(m_way, mode);
    }

private:
    static QCoro::Task<GlobalSearchResponse> run(Way way, GlobalSearchMode mode)
    {
        if (way == Way::fails)
            throw TovanError(QStringLiteral("offline"));
        if (way == Way::waits) {
            static async::Wakeup never;
            co_await qCoro(&never, &async::Wakeup::fire);
        }
        co_return hits(mode);
    }
    static GlobalSearchResponse hits(GlobalSearchMode)
    {
        GlobalSearchResponse r;
        r.schemaVersion = 1;
        const QUuid workspace = QUuid::createUuid();
        auto add = [&](GlobalSearchItemType type, const char* title, const char* meta, bool ids) {
            GlobalSearchItem i;
            i.id = QUuid::createUuid().toString();
            i.type = type;
            i.title = QString::fromUtf8(title);
            i.meta = QString::fromUtf8(meta);
            i.workspaceId = workspace;
            i.workspaceName = QStringLiteral("Cell Biology");
            if (ids) {
                i.canvasId = QUuid::createUuid();
                i.artifactId = QUuid::createUuid();
            }
            r.items << i;
        };
        add(GlobalSearchItemType::question, "What does the cell membrane control?", "Membranes", true);
        add(GlobalSearchItemType::card, "Which organelle makes most of the cell's ATP?", "Energy in the Cell", true);
        add(GlobalSearchItemType::note, "Cell membranes and transport", "Notes · Membranes", true);
        add(GlobalSearchItemType::principle, "The membrane's lipids keep water-soluble molecules out", "Membranes", true);
        add(GlobalSearchItemType::source, "Cell Biology Primer", "PDF · 3 pages", false);
        add(GlobalSearchItemType::quiz, "Which transport needs no energy?", "Energy in the Cell: quick check", false);
        return r;
    }
    Way m_way;
};

HomeDashboard dashboard()
{
    HomeDashboard d;
    const char* names[] = {"Cell Biology", "Cellular Respiration", "Organic Chemistry", "History of Medicine"};
    for (int i = 0; i < 4; ++i) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QString::fromUtf8(names[i]);
        w.questionCount = 12 - i * 3;
        w.notebookCount = 3 - i / 2;
        d.workspaces << w;
    }
    HomeQuestion q;
    q.id = QUuid::createUuid();
    q.workspaceID = d.workspaces[0].id;
    q.notebookID = QUuid::createUuid();
    q.text = QStringLiteral("How does the cell make ATP from glucose?");
    q.status = QStringLiteral("answered");
    d.searchQuestions << q;
    return d;
}

void header(QWidget* stage, HomeNavigationTab tab, bool withTop)
{
    // The window buttons as the application measures them under a native title bar.
    auto* metrics = new TovanWindowChromeMetrics(stage);
    metrics->attach(stage);
    metrics->captureTrafficLightEdges(0, 0);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* shown;
    if (withTop) {
        auto* route = new TovanRouteHeader(tab, 1234, stage);
        route->setNames(QStringLiteral("ada-learner"), QStringLiteral("Cell Biology / Energy in the Cell"));
        route->setHistory(true, false);
        shown = route;
    } else {
        auto* global = new TovanGlobalHeader(stage);
        global->setNames(QStringLiteral("ada-learner"), QStringLiteral("Cell Biology / Energy in the Cell"));
        global->setHistory(true, false);
        shown = global;
    }
    layout->addWidget(shown);
    layout->addStretch(1);
}

pictures::Picture dialogPicture(const QString& name, QSize size, PictureSearch::Way way, const QString& query)
{
    return {name, size, [way, query](QWidget* stage, ColorScheme) {
                header(stage, HomeNavigationTab::home, true);
                auto* dialog = new CommandSearchDialog(dashboard(), std::make_shared<PictureSearch>(way),
                                                       ContinuousClock::system(), {}, stage);
                dialog->show();
                dialog->queryField()->setText(query);
            }};
}

QList<pictures::Picture> homePictures()
{
    using W = PictureSearch::Way;
    QList<pictures::Picture> list{
        {QStringLiteral("route-header-wide"), {1600, 140},
         [](QWidget* stage, ColorScheme) { header(stage, HomeNavigationTab::home, true); }},
        {QStringLiteral("route-header-narrow"), {800, 140},
         [](QWidget* stage, ColorScheme) { header(stage, HomeNavigationTab::home, true); }},
        {QStringLiteral("top-navigation-workspaces"), {1000, 140},
         [](QWidget* stage, ColorScheme) { header(stage, HomeNavigationTab::workspaces, true); }},
        {QStringLiteral("global-header-narrow"), {640, 60},
         [](QWidget* stage, ColorScheme) { header(stage, HomeNavigationTab::home, false); }},
    };
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        list << dialogPicture(QStringLiteral("search-short-") + suffix, size, W::answers, QStringLiteral("c"));
        list << dialogPicture(QStringLiteral("search-loading-") + suffix, size, W::waits, QStringLiteral("zebra"));
        list << dialogPicture(QStringLiteral("search-grouped-") + suffix, size, W::answers, QStringLiteral("cell"));
        list << dialogPicture(QStringLiteral("search-failed-") + suffix, size, W::fails, QStringLiteral("zebra"));
    }
    return list;
}

} // namespace benchrenderhome_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        TovanMotionPreference::shared().setOverride(true);
    };
    // Both passes of the search answer within half a second.
    run.settle = [](QWidget*) { QTest::qWait(600); };
    return pictures::runPictureProgram(argc, argv, "bench_render_home", &benchrenderhome_detail::homePictures, run);
}
