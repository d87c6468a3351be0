// Renders the home headers and the command search offscreen into PNGs so their look can be checked:
//   bench_render_home <folder> [--scale N]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png: the route header wide
// and narrow (a two-segment breadcrumb), the top navigation on each tab, and the command search
// with a short query, loading, grouped results and a failed search, at 1600 × 1000 and 800 × 600;
// the home dashboard loaded at 1600, 1100 and 800 wide, under a notice, failed, forbidden, and
// with the activity calendar's tooltip.

#include "foundation/ContinuousClock.h"
#include "foundation/TovanError.h"
#include "backend/RailwayClientError.h"
#include "foundation/UserDefaults.h"
#include "home/view/ActivityCalendar.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include "PictureProgram.h"

#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace benchrenderhome_detail {

// The backend's search as each picture needs it: answering with hits, never answering, or failing.
class PictureSearch final : public GlobalSearchService {
public:
    enum class Way { answers, waits, fails };
    explicit PictureSearch(Way way) : m_way(way) {}
    // Not a coroutine itself: it hands copies of the way and the mode to the static run(), so a
    // suspended search does not refer back to this object. The query and the stop token are
    // dropped, so the text typed does not change the hits and a stop request does not end a
    // waiting search.
    QCoro::Task<GlobalSearchResponse> search(QString, GlobalSearchMode mode, std::stop_token) const override
    {
        return run(m_way, mode);
    }

private:
    // The failure is thrown inside the coroutine, so it reaches the caller when the task is
    // awaited and not at the call to search().
    static QCoro::Task<GlobalSearchResponse> run(Way way, GlobalSearchMode mode)
    {
        if (way == Way::fails)
            throw TovanError(QStringLiteral("offline"));
        if (way == Way::waits) {
            // Nothing in this class fires it, so the search stays suspended and the dialog keeps
            // loading. Being static, it outlives the coroutines that wait on it.
            static async::Wakeup never;
            co_await qCoro(&never, &async::Wakeup::fire);
        }
        co_return hits(mode);
    }
    // Returns the same six hits whatever the mode, so every pass of a search gets equal content,
    // though with new random ids.
    static GlobalSearchResponse hits(GlobalSearchMode)
    {
        GlobalSearchResponse r;
        r.schemaVersion = 1;
        // One workspace id for all the hits of a response, in keeping with the one workspace name
        // they share.
        const QUuid workspace = QUuid::createUuid();
        // `ids` decides whether the hit points at a canvas and an artifact. The source and the
        // quiz pass false and keep the default ids. The texts go through fromUtf8() because some
        // hold a "·".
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

// The small dashboard that the command search is opened on. The dashboard pictures use
// PictureHomeRepository::sample() instead.
HomeDashboard dashboard()
{
    HomeDashboard d;
    const char* names[] = {"Cell Biology", "Cellular Respiration", "Organic Chemistry", "History of Medicine"};
    for (int i = 0; i < 4; ++i) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QString::fromUtf8(names[i]);
        // Gives 12, 9, 6 and 3 questions.
        w.questionCount = 12 - i * 3;
        // Integer division, so the four workspaces get 3, 3, 2 and 2 notebooks.
        w.notebookCount = 3 - i / 2;
        d.workspaces << w;
    }
    HomeQuestion q;
    q.id = QUuid::createUuid();
    // Must be the id of a workspace in the list above, so the question is added after the
    // workspaces.
    q.workspaceID = d.workspaces[0].id;
    q.notebookID = QUuid::createUuid();
    q.text = QStringLiteral("How does the cell make ATP from glucose?");
    q.status = QStringLiteral("answered");
    d.searchQuestions << q;
    return d;
}

// The home projection as each dashboard picture needs it: answered, or failing with an error.
class PictureHomeRepository final : public HomeDashboardRepository {
public:
    // `error` from the first call, or (with `afterFirst`) from the second on.
    explicit PictureHomeRepository(std::exception_ptr error = nullptr, bool afterFirst = false)
        : m_error(std::move(error)), m_afterFirst(afterFirst)
    {
    }
    // Decides between answer and failure at the call, before the coroutine starts, so the count
    // follows the order of the calls. With an error and `afterFirst`, the first call finds m_calls
    // at 0 and gets the sample, and the second finds 1 and fails. Without an error each call
    // answers.
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        const bool fails = m_error && (!m_afterFirst || m_calls > 0);
        ++m_calls;
        return run(fails ? m_error : nullptr);
    }
    // Static and public so that the calendar picture can take its activity from the same data
    // without a repository.
    static HomeDashboard sample();

private:
    // Takes the error by value, so the coroutine holds its own reference to it. A null pointer
    // means that the sample is returned.
    static QCoro::Task<HomeDashboard> run(std::exception_ptr error)
    {
        if (error)
            std::rethrow_exception(error);
        co_return sample();
    }
    std::exception_ptr m_error;
    bool m_afterFirst;
    // Mutable because fetchDashboard() is const yet has to count its calls.
    mutable int m_calls = 0;
};

// Dates, counts and workspace ids are the same on each call, while question and notebook ids are
// drawn anew. Two calls can therefore be matched by date, as the calendar picture does, but not by
// question id.
HomeDashboard PictureHomeRepository::sample()
{
    HomeDashboard d;
    d.userName = QStringLiteral("Ada");
    d.greeting = QStringLiteral("Good evening");
    d.today = QStringLiteral("Thursday, December 17");
    d.activityInsight = QStringLiteral("You asked most of your questions on Tuesdays this year.");
    // The moment all the sample's times are counted back from, instead of the real clock. It is a
    // Thursday, to match the text in `today`; change the two together.
    const QDateTime now(QDate(2026, 12, 17), QTime(18, 0), QTimeZone::utc());
    const char* names[] = {"Cell Biology", "Cellular Respiration", "Organic Chemistry", "History of Medicine",
                           "Linear Algebra", "Baroque Music"};
    for (int i = 0; i < 6; ++i) {
        HomeWorkspace w;
        // The template leaves room for one digit, so i + 1 must stay below 10. Here it runs from 1
        // to 6.
        w.id = QUuid(QStringLiteral("{aaaaaaaa-0000-4000-8000-00000000000%1}").arg(i + 1));
        w.name = QString::fromUtf8(names[i]);
        // Goes back 20 hours times i² + 1, so the gaps widen: 20 hours, 40 hours, 100 hours, and
        // 520 hours, about three weeks, for the sixth workspace. The list is thus ordered from the
        // most recent to the oldest.
        w.lastActivityAt = now.addSecs(-3600 * 20 * (i * i + 1));
        w.questionCount = 12 - i;
        w.sourceCount = 3 + i % 2;
        w.notebookCount = 1 + i % 3;
        // Only the first workspace has a focus; the others show how an entry looks without one.
        if (i == 0)
            w.focus = QStringLiteral("the citric acid cycle");
        d.workspaces << w;
    }
    const char* texts[] = {"What does the mitochondrion do?", "How does the cell make ATP from glucose?",
                           "What does the cell membrane control?", "Why is fermentation less efficient?"};
    // Paired with `texts` by index, so both arrays need an entry for each of the four rounds.
    const char* statuses[] = {"answered", "open", "answered", "pending"};
    for (int i = 0; i < 4; ++i) {
        HomeQuestion q;
        q.id = QUuid::createUuid();
        q.workspaceID = d.workspaces[0].id;
        q.notebookID = QUuid::createUuid();
        q.text = QString::fromUtf8(texts[i]);
        q.status = QString::fromUtf8(statuses[i]);
        // Gives 1, 5, 9 and 13 days before `now`, newest first.
        q.updatedAt = now.addDays(-i * 4 - 1);
        d.questions << q;
    }
    // Saved items repeat the id, notebook and text of the first three questions, so this has to
    // come after the questions are filled in. The first item is the one marked done.
    for (int i = 0; i < 3; ++i) {
        SavedLaterItem item;
        item.id = d.questions[i].id;
        item.workspaceID = d.workspaces[0].id;
        item.notebookID = d.questions[i].notebookID;
        item.text = d.questions[i].text;
        item.metadata = QStringLiteral("Cell Biology · Energy in the Cell");
        item.done = i == 0;
        d.savedLater << item;
    }
    d.stats.workspaces = 6;
    // The figures are set by hand and not summed from the lists: the six workspaces above hold 57
    // questions between them. Changing a list does not change its figure.
    d.stats.questions = 12345;
    d.stats.flashcards = 48;
    d.stats.tangents = 7;
    d.stats.sources = 21;
    d.stats.workspacesThisWeek = 1;
    d.stats.questionsThisWeek = 23;
    d.stats.sourcesThisWeek = 2;
    d.stats.workspaceSpark = {0, 1, 0, 0, 2, 0, 1};
    d.stats.questionSpark = {4, 9, 2, 0, 7, 12, 5};
    // All zeros, the case of a sparkline with nothing to draw.
    d.stats.flashcardSpark = {0, 0, 0, 0, 0, 0, 0};
    d.stats.tangentSpark = {1, 0, 3, 0, 0, 1, 2};
    d.stats.sourceSpark = {0, 1, 1, 0, 0, 0, 0};
    // k counts days back, so the 365 entries run from the oldest to today, and entry j lies 364 -
    // j days back.
    for (int k = 364; k >= 0; --k) {
        // Mixes single empty days with long gaps. k = 13 is quiet because 13 % 9 is 4, k = 26
        // because it divides by 13, and the whole blocks from 90 to 119 and from 240 to 269
        // because k / 30 is 3 or 8. The last six days, k from 0 to 5, are kept active.
        const bool quiet = k > 5 && (k % 9 == 4 || k % 13 == 0 || (k / 30) % 5 == 3);
        // An active day counts from 1 to 12: k = 4 gives 1 + 28 % 12, which is 5. Quiet days get 0
        // but carry the same three workspace names.
        d.activity << ActivityDay{now.date().addDays(-k).toString(Qt::ISODate), quiet ? 0 : 1 + (k * 7) % 12,
                                  {QStringLiteral("Cell Biology"), QStringLiteral("Organic Chemistry"),
                                   QStringLiteral("Linear Algebra")}};
    }
    d.fetchedAt = now.addSecs(-7200);
    return d;
}

// A dashboard screen on its own defaults and repository.
HomeDashboardView* dashboardScreen(QWidget* stage, std::shared_ptr<const HomeDashboardRepository> repository)
{
    // Declared before the defaults that write into it: statics are destroyed in reverse order, so
    // the folder is removed only after they are gone. Both are shared by all the dashboard
    // pictures of a run.
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    // A new random id for each model, since the models share one set of defaults.
    auto* model = new HomeDashboardModel(std::move(repository), HomeDashboardCache(defaults), QUuid::createUuid());
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new HomeDashboardView(model, QStringLiteral("ada-learner"), {}, stage);
    layout->addWidget(view);
    return view;
}

// The function keeps its own copy of the error and makes a new repository whenever the stage is
// built, so the call count starts at zero each time. A null error gives the loaded dashboard.
pictures::Picture dashboardPicture(const QString& name, QSize size, std::exception_ptr error)
{
    return {name, size, [error](QWidget* stage, ColorScheme) {
                dashboardScreen(stage, std::make_shared<PictureHomeRepository>(error));
            }};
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
    // Set in both branches, so that the layout code below serves either header.
    QWidget* shown;
    if (withTop) {
        auto* route = new TovanRouteHeader(tab, 1234, stage);
        // The " / " in the text is what makes this the two-segment breadcrumb.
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
    // Takes up the rest of the stage, so the header stays at the top instead of being spread over
    // the full height.
    layout->addStretch(1);
}

// Builds the route header first and the dialog over it. `way` and `query` are captured by value
// because the function runs after this one has returned.
pictures::Picture dialogPicture(const QString& name, QSize size, PictureSearch::Way way, const QString& query)
{
    return {name, size, [way, query](QWidget* stage, ColorScheme) {
                header(stage, HomeNavigationTab::home, true);
                auto* dialog = new CommandSearchDialog(dashboard(), std::make_shared<PictureSearch>(way),
                                                       ContinuousClock::system(), {}, stage);
                dialog->show();
                // Set once the dialog is shown. setText() emits textChanged(), though not
                // textEdited(), so the query arrives without key events. The results come later,
                // within the wait that main() sets in `settle`.
                dialog->queryField()->setText(query);
            }};
}

// Nineteen pictures: four headers, eight searches, three loaded dashboards, two that fail, the
// notice and the calendar. Building the list creates no widgets; these are made when a picture's
// function is called with its stage.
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
    // The suffix is only the width, so the names read "search-short-1600" and "search-short-800".
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        // The one-letter query gets the same six hits from the service as "cell" below, so any
        // difference between the two pictures comes from the dialog.
        list << dialogPicture(QStringLiteral("search-short-") + suffix, size, W::answers, QStringLiteral("c"));
        list << dialogPicture(QStringLiteral("search-loading-") + suffix, size, W::waits, QStringLiteral("zebra"));
        list << dialogPicture(QStringLiteral("search-grouped-") + suffix, size, W::answers, QStringLiteral("cell"));
        list << dialogPicture(QStringLiteral("search-failed-") + suffix, size, W::fails, QStringLiteral("zebra"));
    }
    // The two wider stages are 1000 high and the narrow one 600, the same sizes as the search
    // pictures at 1600 and 800.
    for (const int width : {1600, 1100, 800})
        list << dashboardPicture(QStringLiteral("dashboard-%1").arg(width), QSize(width, width == 800 ? 600 : 1000), nullptr);
    // `afterFirst` is left false, so the very first load fails and no earlier content is there to
    // show.
    list << dashboardPicture(QStringLiteral("dashboard-failed"), QSize(1100, 700),
                             std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet)));
    list << dashboardPicture(QStringLiteral("dashboard-forbidden"), QSize(1100, 700),
                             std::make_exception_ptr(RailwayClientError::forbidden()));
    list << pictures::Picture{QStringLiteral("dashboard-notice"), QSize(1600, 1000), [](QWidget* stage, ColorScheme) {
                                  // Loaded first, then a refresh the service refuses: the notice over it.
                                  HomeDashboardView* view = dashboardScreen(
                                      stage, std::make_shared<PictureHomeRepository>(
                                                 std::make_exception_ptr(RailwayClientError::server("internal", "", true)), true));
                                  // The order matters: the repository answers its first fetch
                                  // only, so the dashboard has to load before the refresh runs
                                  // into the error.
                                  view->model()->start();
                                  view->model()->refresh();
                              }};
    list << pictures::Picture{QStringLiteral("dashboard-calendar-tooltip"), QSize(1100, 360), [](QWidget* stage, ColorScheme) {
                                  auto* layout = new QVBoxLayout(stage);
                                  layout->setContentsMargins(24, 24, 24, 24);
                                  // The calendar is built alone, without a model. 12345 and 23
                                  // repeat the question figures of the sample.
                                  auto* calendar = new ActivityCalendar(PictureHomeRepository::sample().activity, 12345, 23,
                                                                        QStringLiteral("You asked most of your questions on Tuesdays."),
                                                                        stage);
                                  layout->addWidget(calendar);
                                  layout->addStretch(1);
                                  // Waits for the event loop, so focus is set after the stage has
                                  // been built. With the calendar as context, the call is dropped
                                  // if the calendar is destroyed first, and the captured pointer
                                  // is not used after that.
                                  QTimer::singleShot(0, calendar, [calendar] {
                                      calendar->grid()->setFocus();
                                      // Entry 360 lies 364 - 360 = 4 days back, which is
                                      // 2026-12-13 with a count of 5. A second sample() serves
                                      // here because its dates do not change between calls.
                                      calendar->grid()->setFocusedDay(PictureHomeRepository::sample().activity[360].date);
                                  });
                              }};
    return list;
}

} // namespace benchrenderhome_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        // Holds the animation clock at one moment, so anything that takes its phase from it is
        // drawn alike in each run.
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        TovanMotionPreference::shared().setOverride(true);
    };
    // Both passes of the search answer within half a second.
    run.settle = [](QWidget*) { QTest::qWait(600); };
    return pictures::runPictureProgram(argc, argv, "bench_render_home", &benchrenderhome_detail::homePictures, run);
}
