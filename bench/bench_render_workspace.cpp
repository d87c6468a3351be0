// Renders the workspace directory, the workspace screen and the workspace overview offscreen into
// PNGs so their look can be checked:
//   bench_render_workspace <folder> [--scale N]
// Each picture is written light and dark at 1600 × 1000 and 800 × 600. The directory: no workspaces,
// no match, two pages (first and second), a hovered card, the open actions menu and the delete
// confirmation. The workspace screen: loading, failed, the stale notice, the Upload bar on Sources,
// the open Media menu (also at 980 × 680), the new-notebook popup with its error, and the deletion confirmations for
// one and for three notebooks. The overview: a full workspace, an empty one, the quick recall card
// empty, asking and answered, and the topics card empty and full (the narrow pictures scroll to the card).

#include "backend/caches/HomeDashboardCache.h"
#include "contracts/home/HomeDashboard.h"
#include "home/view/TovanRouteHeader.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanWindowChromeMetrics.h"
#include "review/model/WorkspaceReviewModel.h"
#include "workspaces/view/WorkspaceOverview.h"
#include "workspaces/view/WorkspaceReviewPreview.h"
#include "workspaces/view/WorkspaceTopics.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryCard.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "foundation/Async.h"
#include "foundation/TovanError.h"
#include "home/view/TovanGlobalHeader.h"
#include "ui-kit/ContentUnavailableView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include "PictureProgram.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace tovan;

namespace {
namespace benchrenderworkspace_detail {

// The one "now" of these pictures. Every age is counted back from it and the views get it as their
// clock, so texts such as "2 hours ago" come out the same on each run.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Makes workspaces that differ by simple arithmetic on the index, so a given count gives the same
// directory each time. Names repeat after 17; the last one is long and shows how the cards and
// rows cut or wrap it.
HomeDashboard dashboard(int count)
{
    const char* names[] = {"Cell Biology", "Organic Chemistry", "World History", "Linear Algebra", "Microeconomics",
                           "Spanish Verbs", "Astronomy", "Music Theory", "Statistics", "Philosophy of Mind",
                           "Marine Biology", "Art History", "Thermodynamics", "Genetics", "Poetry Workshop",
                           "Computer Networks", "Ancient Rome and the Late Republic: sources, politics and war"};
    const char* focuses[] = {"How does the cell make ATP from glucose?", "Reaction mechanisms", "The causes of the Great War"};
    HomeDashboard d;
    for (int i = 0; i < count; ++i) {
        HomeWorkspace w;
        // The number is padded to twelve decimal digits, the length of a UUID's last group: index
        // 0 gives an id ending in 000000000001. Without the padding the text would not parse as a
        // UUID.
        w.id = QUuid(QStringLiteral("5eed001b-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')));
        w.name = QString::fromUtf8(names[i % 17]);
        // Every fourth workspace, at index 3, 7 and so on, gets no focus, so both forms of a card
        // appear.
        if (i % 4 != 3)
            w.focus = QString::fromUtf8(focuses[i % 3]);
        // The age in hours is 1 + 7i², so the list spreads from fresh to old: 1, 8 and 29 hours
        // for the first three, and 1793 hours, about 75 days, for the seventeenth. A higher index
        // is always older.
        w.lastActivityAt = kNow.addSecs(-3600 * (1 + i * i * 7));
        // The remainders bring in zeros as well; the first workspace has none of the three.
        w.questionCount = (i * 7) % 23;
        w.sourceCount = i % 5;
        w.notebookCount = i % 3;
        d.workspaces << w;
    }
    return d;
}

WorkspaceDirectoryView* directory(QWidget* stage, int count, const QString& query = {}, int page = 1)
{
    auto* metrics = new TovanWindowChromeMetrics(stage);
    metrics->attach(stage);
    // The edges are given by hand as zeros, so the header's layout does not hang on the window
    // buttons of the machine that draws.
    metrics->captureTrafficLightEdges(0, 0);
    // The last service is the clock. It returns the same moment that dashboard() counts back from.
    auto* model = new WorkspaceDirectoryModel(dashboard(count), {nullptr, nullptr, {}, nullptr, [] { return kNow; }});
    auto* view = new WorkspaceDirectoryView(model, {}, stage);
    auto* header = new TovanRouteHeader(HomeNavigationTab::workspaces, count);
    header->setNames(QStringLiteral("ada-learner"), QStringLiteral("workspaces"));
    header->setHistory(true, false);
    // The header comes with two functions through which the view passes on its width and inset and
    // the number of workspaces. They hold the header by plain pointer, so it has to live as long
    // as the view may call them.
    view->setHeader(header, {[header](int width, int inset) {
                                 header->setEdgeToEdgeInset(inset);
                                 header->setWindowWidth(width);
                             },
                             [header](int n) { header->setWorkspaceCount(n); }});
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    if (!query.isEmpty()) {
        // The text is set in the field for the look and in the model for the result, so the
        // picture does not depend on when the field passes its text on.
        view->searchField()->setText(query);
        model->setQuery(query);
    }
    // Set after the query, since the query decides which workspaces there are to page through.
    model->setPage(page);
    return view;
}

// The workspace's data as the pictures need it: answered at once, refused as offline, or never.
class PictureRepository final : public WorkspaceExperienceRepository {
public:
    enum class Answer { projection, offline, never };
    // Mutable because fetchProjection is const and yet uses up the list as it answers.
    mutable QList<Answer> answers;
    QCoro::Task<WorkspaceProjection> fetchProjection(QUuid, std::stop_token) const override
    {
        // Works through the list but keeps its last entry, which answers every later call. With
        // {projection, offline} the first fetch succeeds and the second and all after it fail. An
        // empty list answers with the projection.
        const Answer answer = answers.size() > 1 ? answers.takeFirst() : answers.value(0, Answer::projection);
        // An hour is far longer than a picture takes, so the screen stays in its loading state.
        if (answer == Answer::never)
            co_await async::sleep(std::chrono::hours(1));
        if (answer == Answer::offline)
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return projection();
    }
    QCoro::Task<WorkspaceNotebook> createNotebook(QUuid, QUuid, QString, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        // Not reached, but a co_return in the body is what makes this function a coroutine.
        // Without it the exception would leave the call itself instead of being kept in the task
        // and raised where the task is awaited.
        co_return WorkspaceNotebook{};
    }
    QCoro::Task<QList<QUuid>> deleteNotebooks(QList<QUuid>, QUuid, std::stop_token) const override
    {
        // Answers at once with an empty list, so no notebook is reported as deleted.
        co_return QList<QUuid>{};
    }
    // Static, so that workspaceScreen can take the workspace id and the confirmation pictures
    // their notebooks without a repository at hand.
    static WorkspaceProjection projection()
    {
        WorkspaceProjection p;
        p.workspace.id = QUuid(QStringLiteral("5eed001b-0000-4000-8000-000000000001"));
        p.workspace.name = QStringLiteral("Cell Biology");
        const char* titles[] = {"Energy in the Cell", "Membranes", "Ribosomes"};
        for (int i = 0; i < 3; ++i) {
            WorkspaceNotebook n;
            n.id = QUuid(QStringLiteral("5eed001b-0000-4000-8000-%1").arg(100 + i, 12, 10, QLatin1Char('0')));
            n.workspaceID = p.workspace.id;
            n.title = QString::fromUtf8(titles[i]);
            p.notebooks << n;
        }
        // Written by hand, not counted: the 3 has to follow the number of titles above.
        p.metrics.notebookCount = 3;
        p.metrics.sourceCount = 3;
        p.metrics.noteCount = 12;
        p.fetchedAt = kNow;
        return p;
    }
};

// The workspace screen over the picture repository; sections show their name under the header.
WorkspaceExperienceView* workspaceScreen(QWidget* stage, QList<PictureRepository::Answer> answers,
                                         WorkspaceSection section = WorkspaceSection::overview)
{
    auto repository = std::make_shared<PictureRepository>();
    // Filled before the model exists, because the model may fetch as soon as the screen shows.
    repository->answers = std::move(answers);
    WorkspaceExperienceModel::Services services;
    services.repository = repository;
    // The id comes from the projection itself, so the model asks for the same workspace the
    // repository answers with.
    auto* model = new WorkspaceExperienceModel(PictureRepository::projection().workspace.id, section, std::nullopt,
                                               std::move(services), {});
    // The parts are functions the view calls when it needs a header, a section or a menu. They
    // stand in for the app's own screens, so only the frame around the sections is the real thing.
    WorkspaceExperienceView::Parts parts;
    parts.makeHeader = [](std::function<void()>, QWidget* parent) -> QWidget* {
        auto* header = new TovanGlobalHeader(parent);
        header->setNames(QStringLiteral("ada-learner"), QStringLiteral("workspaces / Cell Biology"));
        header->setHistory(true, false);
        return header;
    };
    // The cast is unchecked and rests on makeHeader above: if that returns another type of widget,
    // this line has to change with it.
    parts.resizeHeader = [](QWidget* header, double width) { static_cast<TovanGlobalHeader*>(header)->setWindowWidth(width); };
    // Each section has a page, so whichever one the view opens finds a function in its slot. The
    // section is captured by value because the loop variable is gone by the time the page is made.
    for (WorkspaceSection s : workspaceSection::allCases())
        parts.sections[int(s)] = [s](QWidget* header, QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            // The page takes the shared header into its own layout, above the placeholder, which
            // gets the rest of the height.
            layout->addWidget(header);
            layout->addWidget(new ContentUnavailableView(workspaceSection::rawValue(s), QStringLiteral("square.grid.2x2"),
                                                         QStringLiteral("The section's own screen goes here."), page), 1);
            return page;
        };
    parts.exports.makeMenu = [](qint64 cards, std::function<void()> a, std::function<void()> b, QWidget* parent) -> QWidget* {
        return new WorkspaceMediaMenu(cards, std::move(a), std::move(b), parent);
    };
    WorkspaceExperienceView::Setup setup;
    auto* view = new WorkspaceExperienceView(model, std::move(setup), std::move(parts), stage);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// A deletion sheet drawn inside the stage, where it stands over the window.
void placeSheet(QWidget* stage, QDialog* sheet)
{
    // A dialog is a window by default and would not be part of a grab of the stage. The plain
    // widget flag and the new parent turn it into a child.
    sheet->setWindowFlags(Qt::Widget);
    sheet->setParent(stage);
    sheet->adjustSize();
    // Centred across and 60 below the top edge; a sheet 400 wide on a stage of 1600 stands at x =
    // 600. It is fitted first because the place depends on its width.
    sheet->move((stage->width() - sheet->width()) / 2, 60);
    // Changing the parent hides a widget, so it has to be shown again.
    sheet->show();
}

// Eight pictures for one window size. Each function sets up its own repository with a list of
// answers, so no picture inherits the state of another. Steps that need a loaded or visible screen
// are put on short timers, which run out during the 200 ms wait of the settle step in main; a
// timer longer than that wait would miss the picture.
QList<pictures::Picture> workspaceScreenPictures(const QString& suffix, QSize size)
{
    using A = PictureRepository::Answer;
    QList<pictures::Picture> list;
    list << pictures::Picture{QStringLiteral("screen-loading-") + suffix, size,
                              [](QWidget* stage, ColorScheme) { workspaceScreen(stage, {A::never}); }};
    list << pictures::Picture{QStringLiteral("screen-failed-") + suffix, size,
                              [](QWidget* stage, ColorScheme) { workspaceScreen(stage, {A::offline}); }};
    list << pictures::Picture{QStringLiteral("screen-stale-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                  // Two answers in this order: the stale notice needs data on the
                                  // screen before the refresh fails.
                                  auto* view = workspaceScreen(stage, {A::projection, A::offline});
                                  // The first load comes as the screen shows; the second fails.
                                  QTimer::singleShot(50, view, [view] { async::detach(view->model()->refresh()); });
                              }};
    list << pictures::Picture{QStringLiteral("screen-upload-bar-") + suffix, size,
                              [](QWidget* stage, ColorScheme) { workspaceScreen(stage, {A::projection}, WorkspaceSection::sources); }};
    list << pictures::Picture{QStringLiteral("screen-media-menu-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                  auto* view = workspaceScreen(stage, {A::projection});
                                  // The menu hangs from the bar, so the bar is given 50 ms to load
                                  // and take its place before the tab is clicked.
                                  QTimer::singleShot(50, view, [view, stage] {
                                      WorkspaceContextBar* bar = view->contextBar();
                                      bar->mediaClicked();
                                      // Called by hand because there is no pointer to hover with;
                                      // it puts the Media tab in its hovered look, as under a real
                                      // click.
                                      bar->tabHovered(WorkspaceSection::media);
                                      // The popover is a window of its own: drawn into the stage where the bar put it.
                                      if (QWidget* popover = bar->mediaPopover()) {
                                          auto* shown = new QLabel(stage);
                                          shown->setPixmap(popover->grab());
                                          // The popover is a window, so its position is in screen
                                          // coordinates; taking off the stage's own corner turns
                                          // it into a place inside the stage.
                                          shown->setGeometry(QRect(popover->pos() - stage->mapToGlobal(QPoint()), popover->size()));
                                          shown->show();
                                          // Lifts the label above the screen's widgets, as the
                                          // popover would be.
                                          shown->raise();
                                      }
                                  });
                              }};
    list << pictures::Picture{QStringLiteral("screen-popup-error-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                  auto* view = workspaceScreen(stage, {A::projection});
                                  // Loaded before the stage shows, so the popup fades in with it.
                                  async::detach(view->model()->refresh());
                                  // The popup is asked for first and looked up afterwards; if the
                                  // view did not make one, the name is simply not set.
                                  view->setNewNotebookPresented(true);
                                  if (NewNotebookPopup* popup = view->newNotebookPopup())
                                      popup->setName(QStringLiteral("Ribosomes"));
                                  // The popup clears an old error as it shows: this one comes after.
                                  QTimer::singleShot(20, view, [view] {
                                      // The error is put into the model directly, without a real
                                      // attempt to create a notebook, so the picture does not
                                      // depend on a request and its timing.
                                      view->model()->setMutationError(WorkspaceExperienceModel::creationFailure);
                                  });
                              }};
    // One and three notebooks, because the sheet words and lays itself out for a single notebook
    // and for several.
    for (int count : {1, 3})
        list << pictures::Picture{QStringLiteral("screen-confirmation-%1-").arg(count) + suffix, size,
                                  [count](QWidget* stage, ColorScheme) {
                                      workspaceScreen(stage, {A::projection});
                                      // The same three notebooks the screen behind the sheet
                                      // shows; mid(0, count) takes the first one or all of them.
                                      QList<WorkspaceNotebook> notebooks = PictureRepository::projection().notebooks;
                                      auto* sheet = new NotebookDeleteConfirmationView(notebooks.mid(0, count), [] {});
                                      placeSheet(stage, sheet);
                                  }};
    return list;
}

// The directory's seven pictures and the eight of the workspace screen, for both sizes. The
// functions only describe how to fill a stage; the widgets are made when a picture is drawn.
QList<pictures::Picture> workspacePictures()
{
    QList<pictures::Picture> list;
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        list << pictures::Picture{QStringLiteral("empty-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 0); }};
        // No name or focus in dashboard() contains this word, so the list comes out empty although
        // there are 17 workspaces.
        list << pictures::Picture{QStringLiteral("no-match-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17, QStringLiteral("zebra")); }};
        list << pictures::Picture{QStringLiteral("first-page-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17); }};
        list << pictures::Picture{QStringLiteral("second-page-") + suffix, size,
                                  [](QWidget* stage, ColorScheme) { directory(stage, 17, {}, 2); }};
        list << pictures::Picture{QStringLiteral("hovered-card-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 5);
                                      // Offscreen there is no pointer, so the card is sent the
                                      // event that would come when one moves onto it. No leave
                                      // event follows, and the hover stays for the picture.
                                      QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
                                      QCoreApplication::sendEvent(view->cards().first(), &enter);
                                  }};
        list << pictures::Picture{QStringLiteral("menu-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 17, {}, 2);
                                      // The menu is not opened here, since the rows are not laid
                                      // out yet. The property tells the settle step in main to
                                      // open it on the first row.
                                      stage->setProperty("openMenu", true);
                                      Q_UNUSED(view);
                                  }};
        list << pictures::Picture{QStringLiteral("confirmation-") + suffix, size, [](QWidget* stage, ColorScheme) {
                                      auto* view = directory(stage, 17);
                                      // The second item of the list, so the sheet names a
                                      // workspace other than the first card. The request makes the
                                      // sheet that confirmation() then returns.
                                      view->requestDeletion(view->model()->items().at(1));
                                      // Drawn inside the stage, where it stands over the window.
                                      auto* sheet = view->confirmation();
                                      // The same steps as placeSheet: a child instead of a window,
                                      // fitted before it is centred, and shown again because the
                                      // new parent hid it.
                                      sheet->setWindowFlags(Qt::Widget);
                                      sheet->setParent(stage);
                                      sheet->adjustSize();
                                      sheet->move((stage->width() - sheet->width()) / 2, 60);
                                      sheet->show();
                                  }};
        list << workspaceScreenPictures(suffix, size);
    }
    // The window's default size, where the Media tab comes nearest the window's edge.
    for (const pictures::Picture& picture : workspaceScreenPictures(QStringLiteral("980"), QSize(980, 680)))
        if (picture.name.startsWith(QLatin1String("screen-media-menu-")))
            list << picture;
    return list;
}


// MARK: - Overview

QUuid seedID(const char* kind, int n)
{
    // The kind fills the second half of the UUID's first group, so it must be four hex digits; any
    // other length would not parse and would give a null id. seedID("0024", 501) ends in
    // 000000000501.
    return QUuid(QStringLiteral("5eed%1-0000-4000-8000-%2").arg(QLatin1String(kind)).arg(n, 12, 10, QLatin1Char('0')));
}

WorkspaceTopic topic(int n, const char* title, const char* status, const char* reason = "")
{
    WorkspaceTopic t;
    // Topics, questions and notebooks share the kind "0024" and are kept apart by number:
    // notebooks count from 1, questions from 301 and topics from 501. A new sort of record needs a
    // range of its own.
    t.id = seedID("0024", 500 + n);
    t.title = QString::fromUtf8(title);
    t.status = QString::fromLatin1(status);
    t.reason = QString::fromUtf8(reason);
    return t;
}

// Makes a question with an answer that is ready, or a pending one whose answer text stays unset,
// so status and text agree.
WorkspaceQuestion question(int n, const char* text, bool answered, int minutesAgo)
{
    WorkspaceQuestion q;
    q.id = seedID("0024", 300 + n);
    q.text = QString::fromUtf8(text);
    q.answerStatus = answered ? QStringLiteral("ready") : QStringLiteral("pending");
    if (answered)
        q.answerText = QStringLiteral("An answer.");
    // Created ten minutes before its last update: with minutesAgo at 120 the question was made 2
    // hours and 10 minutes before kNow and updated 2 hours before it.
    q.createdAt = kNow.addSecs(-60 * minutesAgo - 600);
    q.updatedAt = kNow.addSecs(-60 * minutesAgo);
    return q;
}

// "Cell Biology" with nine notebooks in every status; `withTopics` false leaves every notebook unmapped.
WorkspaceProjection cellBiology(int notebookCount = 9, bool withTopics = true)
{
    // One line of the table below, holding ages and counts; cellBiology turns the ages into times
    // before kNow.
    struct Row {
        const char* title;
        int hoursAgo;
        int questions;
        bool unanswered;
        qint64 due;
        qint64 notes;
        qint64 cards;
    };
    // The rows run from the newest to the oldest. Rows and topics are two lists read with the same
    // index, so a row that is added, moved or removed needs the same done to the topics, and the 9
    // in the loop has to follow.
    const Row rows[] = {{"Energy in the Cell", 2, 2, false, 3, 4, 5},
                        {"Membranes", 5, 1, false, 0, 2, 3},
                        {"Cell Division: Mitosis and Meiosis", 26, 3, true, 1, 1, 2},
                        {"Protein Synthesis", 49, 2, false, 0, 3, 0},
                        {"Enzymes and Metabolism", 80, 0, false, 0, 0, 0},
                        {"The Cytoskeleton", 200, 1, false, 0, 1, 1},
                        {"Cell Signalling", 400, 4, true, 0, 0, 0},
                        {"Photosynthesis", 800, 2, false, 2, 2, 2},
                        {"Lab Techniques", 1200, 0, false, 0, 0, 0}};
    // One inner list for each row above, in the same order. The fifth and the ninth are empty, so
    // even the full workspace has notebooks without topics.
    const QList<QList<WorkspaceTopic>> topics = {
        {topic(1, "ATP synthase", "practiced", "Explained twice in your own words"), topic(2, "Glycolysis", "demonstrated"),
         topic(3, "Electron transport chain", "uncertain", "Two answers disagreed on where the protons go"),
         topic(4, "Fermentation", "encountered")},
        {topic(5, "Osmosis", "ready-to-revisit", "Last practised three weeks ago"), topic(6, "Active transport", "practiced")},
        {topic(7, "Spindle checkpoint", "not-explored"), topic(8, "Crossing over", "needs-work", "Flagged by the tutor")},
        {topic(9, "Ribosomes", "encountered")},
        {},
        {topic(10, "Microtubules", "demonstrated")},
        {topic(11, "Second messengers", "uncertain")},
        {topic(12, "Calvin cycle", "practiced")},
        {}};
    WorkspaceProjection p;
    p.workspace.id = seedID("0002", 1);
    p.workspace.name = QStringLiteral("Cell Biology");
    p.workspace.createdAt = kNow.addDays(-60);
    p.workspace.updatedAt = kNow.addSecs(-7200);
    // Runs on across the notebooks, so no two questions get the same number. It goes up before
    // use, which makes the first id 301, and at the end it is the total for the metrics: 15 for
    // the nine rows.
    int questionN = 0;
    for (int i = 0; i < notebookCount; ++i) {
        const Row& row = rows[i % 9];
        WorkspaceNotebook n;
        // The first two notebooks take ids of the kind "0003" with 1 and 2; from the third on they
        // are "0024" with 1, 2 and so on. The recall cards name "0003" with 1 as their notebook,
        // which is the first row here, "Energy in the Cell".
        n.id = i < 2 ? seedID("0003", i + 1) : seedID("0024", i - 1);
        n.workspaceID = p.workspace.id;
        // From the tenth notebook on the rows repeat, and the title gets the number of the round:
        // index 9 gives "Energy in the Cell (2)".
        n.title = i < 9 ? QString::fromUtf8(row.title) : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(row.title)).arg(i / 9 + 1);
        n.createdAt = kNow.addDays(-50);
        n.updatedAt = kNow.addSecs(-3600 * row.hoursAgo);
        n.projectedLastActiveAt = n.updatedAt;
        // The first question is the open one where the row says so, and the others are answered.
        // Each is a minute older than the one before it, and the first was updated at the same
        // moment as its notebook.
        for (int q = 0; q < row.questions; ++q)
            n.questions << question(++questionN, q == 0 ? "How does the cell make ATP from glucose?" : "What limits the rate?",
                                    !(row.unanswered && q == 0), 60 * row.hoursAgo + q);
        // Matches the loop above, which leaves at most one question of a notebook open.
        n.projectedUnresolvedCount = row.unanswered ? 1 : 0;
        n.projectedDueCount = row.due;
        n.noteCount = row.notes;
        n.cardCount = row.cards;
        if (withTopics)
            n.topics = topics.at(i % 9);
        p.notebooks << n;
    }
    p.metrics.notebookCount = notebookCount;
    p.metrics.sourceCount = 4;
    p.metrics.questionCount = questionN;
    // Written by hand: 13 is the sum of the cards column, 5 + 3 + 2 + 1 + 2, and has to follow it
    // when the table changes.
    p.metrics.cardCount = 13;
    // Two hours before kNow, the same as the newest row of the table.
    p.metrics.lastActivityAt = kNow.addSecs(-7200);
    p.fetchedAt = kNow;
    return p;
}

WorkspaceReviewCard recallCard(int n, const char* question, const char* answer, const char* section)
{
    WorkspaceReviewCard c;
    c.id = seedID("000d", n);
    // The first notebook of cellBiology, whose title stands in the next line; the two belong
    // together.
    c.canvasID = seedID("0003", 1);
    c.notebookTitle = QStringLiteral("Energy in the Cell");
    c.questionText = QString::fromUtf8(question);
    c.answerMarkdown = QString::fromUtf8(answer);
    // An empty section leaves the title unset, which is not the same as setting an empty one.
    if (*section)
        c.sectionTitle = QString::fromUtf8(section);
    c.createdAt = kNow.addDays(-4);
    c.schedule.due = kNow.addSecs(-1800);
    // Set by hand to agree with the due time half an hour before kNow; nothing here works it out
    // from the schedule.
    c.isDue = true;
    return c;
}

// The steps build on each other: none leaves the deck empty, question fills it, and answer fills
// it and also turns the answer up.
enum class Recall { none, question, answer };

// Builds the overview from a ready projection and review state, without services behind it. The
// review is filled before the view is made, because the view sets up its deck from it at that
// moment.
WorkspaceOverview* overview(QWidget* stage, const WorkspaceProjection& value, Recall recall)
{
    auto* review = new WorkspaceReviewModel(value.workspace.id, seedID("0001", 1), {}, stage);
    if (recall != Recall::none) {
        EffectiveWorkspaceReview effective;
        // The first card has a section and an answer with a list, bold text and a quote; the
        // second has a short answer and no section. Between them they cover the forms a card
        // takes.
        effective.cards = {recallCard(1, "What are the three stages of cellular respiration?",
                                      "1. **Glycolysis** in the cytoplasm\n2. The **Krebs cycle** in the matrix\n"
                                      "3. The **electron transport chain** on the inner membrane\n\n"
                                      "> Most of the ATP comes from the last stage.",
                                      "Respiration"),
                           recallCard(2, "What does the mitochondrion do?", "It makes most of the cell's **ATP**.", "")};
        review->setEffective(effective);
    }
    // The same first card in every picture: the deck is shuffled when the view is made.
    static QRandomGenerator random;
    // The generator is static because the view gets a pointer to it that outlives this call. It
    // therefore goes on from picture to picture, and only the new seed each time makes the shuffle
    // come out the same.
    random.seed(7);
    // Clock, time zone and locale are all fixed, so dates and numbers in the picture do not follow
    // the settings of the machine.
    WorkspaceOverview::Environment environment;
    environment.now = [] { return kNow; };
    environment.zone = QTimeZone::utc();
    environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    environment.random = &random;
    auto* view = new WorkspaceOverview(nullptr, value, review, {}, stage, environment);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Only possible once the view exists, since the turned-up answer is a state of the card in the
    // view and not of the review model.
    if (recall == Recall::answer)
        view->recallPreview()->revealAnswer();
    return view;
}

// Seven pictures for each of the two sizes, made from three settings: the workspace, the state of
// the recall card and the card to scroll to.
QList<pictures::Picture> overviewPictures()
{
    QList<pictures::Picture> list;
    for (const auto& [suffix, size] : {std::pair{QStringLiteral("1600"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("800"), QSize(800, 600)}}) {
        // Holds the list by reference, which is good only because add is called within this loop.
        // The function stored in the picture runs later and so captures the workspace by value;
        // the scroll name is a bare pointer and must be a string literal.
        const auto add = [&list, suffix, size](const QString& name, WorkspaceProjection value, Recall recall, const char* scrollTo) {
            list << pictures::Picture{QStringLiteral("overview-") + name + QLatin1Char('-') + suffix, size,
                                      [value, recall, scrollTo](QWidget* stage, ColorScheme) {
                                          overview(stage, value, recall);
                                          // Read by the settle step in main, as scrolling needs a
                                          // finished layout. An empty name leaves the page at its
                                          // top.
                                          stage->setProperty("scrollTo", QString::fromLatin1(scrollTo));
                                      }};
        };
        add(QStringLiteral("full"), cellBiology(), Recall::question, "");
        add(QStringLiteral("empty-workspace"), cellBiology(0), Recall::none, "");
        add(QStringLiteral("recall-empty"), cellBiology(), Recall::none, "recall");
        // The same content as the "full" picture; only the scrolling to the card differs.
        add(QStringLiteral("recall-question"), cellBiology(), Recall::question, "recall");
        add(QStringLiteral("recall-answer"), cellBiology(), Recall::answer, "recall");
        // The 9 is the default count, written out because the topics flag comes after it.
        add(QStringLiteral("topics-empty"), cellBiology(9, false), Recall::question, "topics");
        add(QStringLiteral("topics-full"), cellBiology(), Recall::question, "topics");
    }
    return list;
}

} // namespace benchrenderworkspace_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    run.prepare = [] {
        // The clock stands still at one moment, so animated parts are drawn in the same phase on
        // every run.
        TovanAnimationClock::shared().setTimeOverride(788918400.25);
        // Overridden so that the pictures do not depend on the motion setting of the machine.
        TovanMotionPreference::shared().setOverride(true);
        // Drawn inside the window, where a grab sees it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    };
    // Runs on a stage that a picture has filled and does what has to wait for the layout. It finds
    // out what to do from the properties the picture left on the stage; a stage without them just
    // gets the wait.
    run.settle = [](QWidget* stage) {
        if (stage->property("openMenu").toBool())
            if (auto* view = stage->findChild<WorkspaceDirectoryView*>(); view && !view->rows().isEmpty())
                view->rows().first()->actionsButton()->showMenu();
        // Covers the timers of 20 and 50 ms that the screen pictures start and lets the opened
        // menu appear. A longer timer in a picture needs a longer wait here.
        QTest::qWait(200);
        // The narrow overview stacks its cards under the list: bring the one pictured into view.
        const QString scrollTo = stage->property("scrollTo").toString();
        if (auto* page = stage->findChild<WorkspaceOverview*>(); page && !scrollTo.isEmpty()) {
            // Any name other than "recall" leads to the topics card, so a third card would need a
            // case of its own.
            QWidget* card = scrollTo == QLatin1String("recall") ? static_cast<QWidget*>(page->recallPreview())
                                                                 : static_cast<QWidget*>(page->topics());
            page->scrollArea()->ensureWidgetVisible(card, 0, 0);
            // Gives the page time to move and repaint after the scroll.
            QTest::qWait(50);
        }
    };
    // The lists are joined inside a function that the program calls, so main itself builds no
    // pictures before handing over.
    return pictures::runPictureProgram(argc, argv, "bench_render_workspace", [] {
        return benchrenderworkspace_detail::workspacePictures() + benchrenderworkspace_detail::overviewPictures();
    }, run);
}
