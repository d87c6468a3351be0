/*
 * Builds the screen of one workspace from a route's arguments and the root's services. The section
 * models are made first, then the workspace model that takes them over, then the builders and
 * callbacks the view calls later, and the view last. A table pairs each section with a function
 * that builds its page and one that hands a built page a newer projection. Builders find the view
 * through a shared pointer that is filled once the view exists, and callbacks hold guarded
 * pointers, so a late call finds null instead of a destroyed object.
 */
#include "app/destinations/WorkspaceExperienceDestination.h"

#include "app/RouteHeaderWiring.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "assessments/view/PracticeTestResultsView.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "backend/repositories/SourceRepository.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "home/view/TovanGlobalHeader.h"
#include "home/view/TovanRouteChrome.h"
#include "notes/view/WorkspaceNotesView.h"
#include "review/model/ReviewConnectivityObserver.h"
#include "review/model/ReviewScheduler.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "sources/model/PDFRemoteDocument.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/SourceUploadView.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "workspaces/view/WorkspaceOverview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace experiencedestination_detail {

// Where a section that builds a header for each of its faces puts the screen's one header block: the
// slot shown last holds it.
class HeaderSlot : public QWidget {
public:
    // Claims the block at once, so a newly built face holds the header even before its first show
    // event.
    explicit HeaderSlot(QPointer<QWidget> block) : m_block(std::move(block))
    {
        setObjectName(QStringLiteral("sectionHeaderSlot"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        claim();
    }

protected:
    // With two faces built, the block sits in the one built last; showing the first again brings
    // it back here. It is claimed before the base handler runs, so the slot is filled as it
    // appears.
    void showEvent(QShowEvent* event) override
    {
        claim();
        QWidget::showEvent(event);
    }

private:
    void claim()
    {
        // The block can be destroyed before its slots, which then stay empty. When the block is
        // already here, nothing is moved, so repeated show events leave the layout alone.
        if (!m_block || m_block->parentWidget() == this)
            return;
        // Adding the block reparents it, which takes it out of the slot that held it before; one
        // widget can't be in two slots.
        layout()->addWidget(m_block);
        // sourcesRow may have hidden the block explicitly, and a layout doesn't undo that, so it
        // has to be shown here.
        m_block->show();
    }
    QPointer<QWidget> m_block;
};

// A PDF opened from the workspace finds its helper up and warm. Started once the screen has been
// drawn, so neither the application's start nor the screen's first frame waits on it.
class WarmPDFHelperAfterFirstPaint : public QObject {
public:
    // The screen is the parent, so it deletes this filter with itself and nobody else needs to
    // keep a pointer to it.
    explicit WarmPDFHelperAfterFirstPaint(QWidget* screen) : QObject(screen) { screen->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_done keeps the start to one time, even if another paint event gets here.
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            watched->removeEventFilter(this);
            // A zero timer fires from the event loop, after the current paint has returned. Its
            // context is the application and not the screen, so the helper is still started if the
            // screen closes in between.
            QTimer::singleShot(0, QCoreApplication::instance(), [] { PDFRemoteDocument::prestartHelper(); });
        }
        // False passes the event on; returning true would swallow the screen's paint.
        return false;
    }

private:
    bool m_done = false;
};

// The pointer is taken by value so that the coroutine's frame has its own copy and doesn't depend
// on the caller's. If the model is already gone, the task finishes without doing anything.
QCoro::Task<void> reloadSourcesIfAlive(QPointer<WorkspaceSourcesModel> sources)
{
    if (sources)
        co_await sources->load();
}

QCoro::Task<void> refreshIfAlive(QPointer<WorkspaceExperienceModel> model)
{
    if (model)
        co_await model->refresh();
}

// Returns null until the workspace's projection has loaded, as the overview can't be built without
// one.
QWidget* overviewRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    WorkspaceExperienceModel* model = screen.model();
    const WorkspaceProjection* projection = model->projection();
    if (!projection)
        return nullptr;
    // Opening a notebook and presenting the new-notebook sheet go through the screen; deleting and
    // changing section go through the model. Each callback checks its own pointer, so one that
    // comes after its target is destroyed does nothing.
    QPointer<WorkspaceExperienceView> weak(&screen);
    QPointer<WorkspaceExperienceModel> weakModel(model);
    WorkspaceOverview::Callbacks callbacks;
    callbacks.select = [weak](const WorkspaceNotebook& notebook) {
        if (weak)
            weak->openNotebook(notebook);
    };
    callbacks.create = [weak] {
        if (weak)
            weak->setNewNotebookPresented(true);
    };
    callbacks.requestDelete = [weakModel](const QList<QUuid>& ids) {
        if (weakModel)
            weakModel->requestDelete(ids);
    };
    callbacks.openReview = [weakModel] {
        if (weakModel)
            weakModel->setSection(WorkspaceSection::review);
    };
    return new WorkspaceOverview(header, *projection, model->review(), std::move(callbacks), parent);
}

// Returns false and changes nothing when content is some other widget, such as the blank one a
// section builder gives while there is no screen.
bool updateOverview(QWidget* content, const WorkspaceProjection& projection)
{
    auto* overview = qobject_cast<WorkspaceOverview*>(content);
    if (!overview)
        return false;
    overview->setValue(projection);
    return true;
}

// The sources screen builds a header for each of its faces: each is a slot for the one header block.
QWidget* sourcesRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    // The workspace model exposes its sources under a more general type, so the cast doubles as
    // the null check: without a WorkspaceSourcesModel there is no page.
    auto* sources = qobject_cast<WorkspaceSourcesModel*>(screen.model()->sources());
    if (!sources)
        return nullptr;
    QPointer<QWidget> block(header);
    QPointer<WorkspaceExperienceView> weak(&screen);
    // The first argument is a factory, called for a new slot whenever the view needs a header. It
    // holds a guarded pointer to the block because it can run long after this function has
    // returned; if the block is gone by then, the slot is simply empty.
    auto* view = new WorkspaceSourcesView([block]() -> QWidget* { return new HeaderSlot(block); }, sources,
                                          [weak] {
                                              if (weak)
                                                  weak->setSourceUploadPresented(true);
                                          },
                                          parent);
    // Until a face takes it, the block stays out of sight.
    if (block && !view->isAncestorOf(block))
        block->hide();
    return view;
}

// The sources screen reads its own model only.
bool updateSources(QWidget* content, const WorkspaceProjection&)
{
    // Nothing is taken from the projection; the result only says whether content is the sources
    // page.
    return qobject_cast<WorkspaceSourcesView*>(content) != nullptr;
}

QWidget* notesRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    WorkspaceExperienceModel* model = screen.model();
    const WorkspaceProjection* projection = model->projection();
    // Both are needed: the notes model for the page's content, and the projection for the list of
    // notebooks, which updateNotes later replaces.
    if (!model->notes() || !projection)
        return nullptr;
    QPointer<WorkspaceExperienceView> weak(&screen);
    return new WorkspaceNotesView(header, *model->notes(), projection->notebooks,
                                  [weak](const QUuid& notebookID, const QUuid& questionID) {
                                      if (weak)
                                          weak->openQuestion(notebookID, questionID);
                                  },
                                  parent);
}

bool updateNotes(QWidget* content, const WorkspaceProjection& projection)
{
    auto* notes = qobject_cast<WorkspaceNotesView*>(content);
    if (!notes)
        return false;
    notes->setNotebooks(projection.notebooks);
    return true;
}

// Needs the review model and a loaded projection, and returns null without either. Only the
// notebooks are renewed by updateReview; the workspace passed here is the one from the time of
// building.
QWidget* reviewRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    WorkspaceExperienceModel* model = screen.model();
    const WorkspaceProjection* projection = model->projection();
    if (!model->review() || !projection)
        return nullptr;
    return new WorkspaceReviewView(header, model->review(), projection->workspace, projection->notebooks, parent);
}

bool updateReview(QWidget* content, const WorkspaceProjection& projection)
{
    auto* review = qobject_cast<WorkspaceReviewView*>(content);
    if (!review)
        return false;
    review->setNotebooks(projection.notebooks);
    return true;
}

// Unlike the notes and review pages, this one can be built before the projection has loaded,
// because it needs only the quizzes model.
QWidget* quizzesRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    WorkspaceQuizzesModel* quizzes = screen.model()->quizzes();
    if (!quizzes)
        return nullptr;
    return new WorkspaceQuizzesView(header, quizzes, parent);
}

// The assessments tab reads its own model only.
bool updateQuizzes(QWidget* content, const WorkspaceProjection&)
{
    return qobject_cast<WorkspaceQuizzesView*>(content) != nullptr;
}

// Media is a menu of the context bar, not a page: the overview shows.
QWidget* mediaRow(WorkspaceExperienceView& screen, QWidget* header, QWidget* parent)
{
    return overviewRow(screen, header, parent);
}

// Each row names its section, and the parts are filled by that name, so the order of rows doesn't
// matter. Media has to use updateOverview because mediaRow builds a WorkspaceOverview. When adding
// a section, change the array's size here, in sectionRows() and in the header.
constexpr std::array<workspaceExperienceDestination::SectionRowEntry, 6> kSectionRows{{
    {WorkspaceSection::overview, overviewRow, updateOverview},
    {WorkspaceSection::sources, sourcesRow, updateSources},
    {WorkspaceSection::notes, notesRow, updateNotes},
    {WorkspaceSection::review, reviewRow, updateReview},
    {WorkspaceSection::quizzes, quizzesRow, updateQuizzes},
    {WorkspaceSection::media, mediaRow, updateOverview},
}};

// Gives a blank widget, not null, when the review model, its running session or the projection is
// missing, so the caller gets a widget in either case.
QWidget* studySession(WorkspaceExperienceView& screen, QWidget* parent)
{
    WorkspaceExperienceModel* model = screen.model();
    WorkspaceReviewModel* review = model->review();
    const WorkspaceProjection* projection = model->projection();
    if (!review || !review->session() || !projection)
        return new QWidget(parent);
    QPointer<WorkspaceReviewModel> weak(review);
    // The callback is a coroutine lambda, and its captures live in the lambda object, not in the
    // coroutine's frame. Read weak only before the first suspension, as here, because the lambda
    // may be destroyed while the task is waiting.
    return new WorkspaceReviewSessionView(review->session(), projection->workspace,
                                          [weak](bool skipSync) -> QCoro::Task<void> {
                                              if (weak)
                                                  co_await weak->endStudySession(skipSync);
                                          },
                                          parent);
}

// Only the practice test takes the clock, and it receives the pointer as it is, null included.
QWidget* quizRouteScreen(WorkspaceExperienceView& screen, WorkspaceQuizRoute route, ContinuousClock* clock,
                         QWidget* parent)
{
    WorkspaceQuizzesModel* quizzes = screen.model()->quizzes();
    if (!quizzes)
        return new QWidget(parent);
    // The list route has no screen of its own here, so it leaves the switch and gets the same
    // blank widget as a missing quizzes model.
    switch (route) {
    case WorkspaceQuizRoute::immediateQuiz: return new QuizSessionView(quizzes, parent);
    case WorkspaceQuizRoute::practiceTest: return new PracticeTestSessionView(quizzes, clock, parent);
    case WorkspaceQuizRoute::results: return new PracticeTestResultsView(quizzes, parent);
    case WorkspaceQuizRoute::list: break;
    }
    return new QWidget(parent);
}

WorkspaceContextBar::Exports exportsOf(std::shared_ptr<WorkspaceMediaModel> media)
{
    WorkspaceContextBar::Exports exports;
    exports.makeMenu = [](qint64 cards, std::function<void()> studyGuide, std::function<void()> anki,
                          QWidget* parent) -> QWidget* {
        return new WorkspaceMediaMenu(cards, std::move(studyGuide), std::move(anki), parent);
    };
    // The sheet builder holds the media model weakly, so keeping the builder around doesn't keep
    // the model alive; the strong reference is the one given to the workspace model's sections.
    std::weak_ptr<WorkspaceMediaModel> weak = media;
    exports.makeSheet = [weak](TovanExportDestination destination, QWidget* parent) -> QWidget* {
        const std::shared_ptr<WorkspaceMediaModel> model = weak.lock();
        // Without a live model or loaded options there is no sheet, and the caller gets null. The
        // locked pointer keeps the model, and with it the options, alive while the sheet is being
        // built.
        const WorkspaceExportOptions* options = model ? model->loadedOptions() : nullptr;
        if (!options)
            return nullptr;
        // Any destination other than Anki gets the study guide sheet, so a new destination needs
        // its own branch before this fallback.
        if (destination == TovanExportDestination::anki)
            return new AnkiExportSheet(model, *options, parent);
        return new StudyGuideExportSheet(model, *options, parent);
    };
    return exports;
}

} // namespace experiencedestination_detail
} // namespace

const std::array<workspaceExperienceDestination::SectionRowEntry, 6>& workspaceExperienceDestination::sectionRows()
{
    return experiencedestination_detail::kSectionRows;
}

QWidget* workspaceExperienceScreen(const DestinationScreenRequest& request)
{
    using namespace experiencedestination_detail;
    const auto& arguments = std::get<WorkspaceExperienceArguments>(request.arguments);
    const WorkspaceExperienceDestinationServices& services = request.services.workspace;
    WorkspaceListNavigator& navigator = request.navigator;
    // The callbacks below outlive this call and may outlive the navigator, so they capture this
    // guarded pointer and not the reference.
    QPointer<WorkspaceListNavigator> weakNavigator(&navigator);
    const QUuid workspaceID = arguments.workspaceID;
    // A route may come without a name: an empty one is looked up by the workspace's id, while one
    // such as "Biology" is used as given.
    const QString workspaceName =
        arguments.workspaceName.isEmpty() ? request.workspaceName(workspaceID) : arguments.workspaceName;
    const QUuid accountID = navigator.account().userID;
    const WorkspaceListNavigator::WorkspaceScreenActions actions =
        navigator.workspaceScreenActions(workspaceID, workspaceName);

    // The section models, in their order: notes, review, quizzes, media, the source processing
    // coordinator and the sources model on it.
    auto* notes = new WorkspaceNotesModel(workspaceID, services.notesRepository, arguments.canvasID,
                                          arguments.noteBlockID);
    // The services are filled by position. The fifth, sixth and eighth are left at their empty
    // values and the clock is the seventh, so a change to the struct's order has to be repeated
    // here.
    WorkspaceReviewModel::Services reviewServices{services.reviewRepository, services.pendingReviewQueue,
                                                  services.reviewSync, std::make_shared<ReviewScheduler>(),
                                                  {}, {}, services.clock, {}};
    auto* review = new WorkspaceReviewModel(workspaceID, accountID, std::move(reviewServices));
    ContinuousClock& clock = services.clock ? *services.clock : ContinuousClock::system();
    // These services are dereferenced, so the repository, snapshot cache, restoration store and
    // activity manager must not be null; isComplete() checks all four. The clock is covered by the
    // fallback above, and unsentText is passed as a pointer and may be null.
    auto* quizzes = new WorkspaceQuizzesModel(
        accountID, workspaceID,
        {*services.quizRepository, *services.quizSnapshotCache, *services.quizRestorationStore,
         *services.backgroundActivities, clock, {}, services.unsentText},
        actions.exploreGap, arguments.assessmentID, arguments.attemptID);
    std::shared_ptr<WorkspaceMediaModel> media = services.makeMediaModel(workspaceID, request.parent ? request.parent->window() : nullptr);
    // One coordinator is shared by the sources model and the workspace model, so both work with
    // the same source processing.
    auto processing = std::make_shared<SourceProcessingCoordinator>(services.backgroundActivities);
    WorkspaceSourcesModel::Services sourcesServices;
    sourcesServices.workspaceID = workspaceID;
    sourcesServices.repository = services.sourceRepository;
    sourcesServices.processing = processing;
    sourcesServices.backgroundActivities = services.backgroundActivities;
    sourcesServices.navigateToSources = actions.navigateToSources;
    auto* sources = new WorkspaceSourcesModel(std::move(sourcesServices));
    sources->setPresentedSourceID(arguments.sourceID);

    WorkspaceExperienceModel::Sections sections;
    sections.sources = sources;
    sections.sourceRepository = services.sourceRepository;
    // The workspace model reloads the sources through this, and the sources refresh the workspace
    // through setRefreshWorkspaceProjection below. Both directions are guarded, so neither call
    // reaches a destroyed model.
    sections.reloadSources = [weakSources = QPointer<WorkspaceSourcesModel>(sources)] {
        return reloadSourcesIfAlive(weakSources);
    };
    sections.notes = notes;
    sections.review = review;
    sections.quizzes = quizzes;
    sections.media = media;
    WorkspaceExperienceModel::Services modelServices;
    modelServices.repository = services.repository;
    modelServices.backgroundActivities = services.backgroundActivities;
    modelServices.sourceProcessing = processing;
    modelServices.navigateToSources = actions.navigateToSources;
    modelServices.unsentText = services.unsentText;
    modelServices.accountID = accountID;
    // modelServices and sections are moved from here and must not be read afterwards; the local
    // notes, review, quizzes, sources and media pointers remain usable.
    auto* model = new WorkspaceExperienceModel(workspaceID, arguments.modelSection(), arguments.exportDestination,
                                               std::move(modelServices), std::move(sections));
    // The section models had to exist before the workspace model, so they were created without a
    // parent. Giving them one now ties their lifetime to it; a section model added later needs the
    // same step.
    notes->setParent(model);
    // The history remembers the section the learner moved to, so coming back opens it again.
    QObject::connect(model, &WorkspaceExperienceModel::sectionChanged, model,
                     [weakNavigator, model, workspaceID] {
                         // Capturing model as a plain pointer works because it is also the
                         // connection's sender and context: the connection ends when it is
                         // destroyed.
                         if (weakNavigator)
                             weakNavigator->recordWorkspaceSection(workspaceID, model->section());
                     });
    review->setParent(model);
    quizzes->setParent(model);
    sources->setParent(model);
    sources->setRefreshWorkspaceProjection(
        [weakModel = QPointer<WorkspaceExperienceModel>(model)] { return refreshIfAlive(weakModel); });

    // The screen's parts. Builders reach the screen once it exists.
    auto screenRef = std::make_shared<QPointer<WorkspaceExperienceView>>();
    // Each builder copies the shared pointer, not the null inside it, so the one assignment to
    // *screenRef after construction reaches them all.
    WorkspaceExperienceView::Parts parts;
    QPointer<WorkspaceExperienceModel> weakModel(model);
    // The name is read when a header is built, so a header built after loading shows the
    // projection's name, for example "workspaces / Biology". Without a navigator the header is
    // still returned, only not wired.
    parts.makeHeader = [weakNavigator, weakModel, workspaceName](std::function<void()> refresh,
                                                                 QWidget* parent) -> QWidget* {
        auto* header = new TovanGlobalHeader(parent);
        header->setObjectName(QStringLiteral("workspaceGlobalHeader"));
        const WorkspaceProjection* projection = weakModel ? weakModel->projection() : nullptr;
        // Before the workspace has loaded (or when it cannot), the name the route gave.
        const QString context = QStringLiteral("workspaces / ") + (projection ? projection->workspace.name : workspaceName);
        if (weakNavigator)
            wireGlobalHeader(header, weakNavigator, context, std::move(refresh));
        header->setEdgeToEdgeInset(0);
        return header;
    };
    parts.resizeHeader = [](QWidget* header, double width) {
        if (auto* global = qobject_cast<TovanGlobalHeader*>(header))
            global->setWindowWidth(width);
    };
    for (const auto& row : kSectionRows) {
        // The function pointer is copied into the closure, so the builder doesn't refer to the
        // loop variable.
        const auto build = row.build;
        parts.sections[static_cast<int>(row.section)] = [screenRef, build](QWidget* header, QWidget* parent) -> QWidget* {
            // True if the view asks for a section inside its own constructor, before *screenRef is
            // set, or after the screen is destroyed. A blank widget is given then, whereas a null
            // from build is passed on unchanged.
            if (!*screenRef)
                return new QWidget(parent);
            return build(**screenRef, header, parent);
        };
        // A section without an update function gets no entry, which is how the view can tell that
        // the page must be built again.
        if (row.update)
            parts.updateSections[static_cast<int>(row.section)] = row.update;
    }
    parts.makeStudySession = [screenRef](QWidget* parent) -> QWidget* {
        return *screenRef ? studySession(**screenRef, parent) : new QWidget(parent);
    };
    // Back from a study session, the keyboard is where the session was started; back from a
    // practice test saved and exited, on its row of the list.
    parts.landing = [screenRef](QWidget* content) -> QWidget* {
        // The quizzes page is tried first, then the review page. Null means that content offers no
        // place for the keyboard.
        auto* quizzes = qobject_cast<WorkspaceQuizzesView*>(content);
        if (quizzes && quizzes->panel() && *screenRef) {
            SavedAssessmentList* list = quizzes->panel()->list();
            const std::optional<QUuid> left = (*screenRef)->leftAssessmentID();
            // With no assessment left behind, the loop doesn't run. With rows A, B and C and B
            // left, i is 1 when the ids match, so the second row becomes current and the list is
            // returned. If the assessment is no longer listed, control goes on to the review
            // check.
            for (int i = 0; left && i < list->rows().size(); ++i) {
                if (list->rows().at(i)->assessment().id == *left) {
                    list->setCurrentIndex(i);
                    return list;
                }
            }
        }
        auto* review = qobject_cast<WorkspaceReviewView*>(content);
        // The review page may be nested in content, so its children are searched when content
        // isn't the page itself.
        if (!review)
            review = content->findChild<WorkspaceReviewView*>();
        return review && review->studyPanel() ? review->studyPanel()->startButton() : nullptr;
    };
    ContinuousClock* quizClock = services.clock;
    parts.makeQuizRoute = [screenRef, quizClock](WorkspaceQuizRoute route, QWidget* parent) -> QWidget* {
        return *screenRef ? quizRouteScreen(**screenRef, route, quizClock, parent) : new QWidget(parent);
    };
    // Copied into locals because the lambda is kept after this call, while services is only a
    // reference into the request.
    const std::shared_ptr<const SourceRepository> sourceRepository = services.sourceRepository;
    BackgroundActivityManager* activities = services.backgroundActivities;
    parts.makeUploadSheet = [weakModel, sourceRepository, activities](
                                std::function<void(QList<SourceProcessingInput>)> finish, QWidget* parent) -> QWidget* {
        // The projection is read when the sheet is opened, not when the screen is built; before
        // the workspace has loaded there is no sheet.
        const WorkspaceProjection* projection = weakModel ? weakModel->projection() : nullptr;
        if (!projection)
            return nullptr;
        return new SourceUploadView(SourceUploadModel::make(projection->workspace.id, sourceRepository, activities),
                                    [finish](const QList<SourceProcessingInput>& inputs) { finish(inputs); }, parent);
    };
    parts.exports = exportsOf(media);

    WorkspaceExperienceView::Setup setup;
    setup.loadingCoordinator = navigator.routeLoading();
    setup.loadingToken = navigator.loadingToken(request.destination());
    // Through the navigator, which keeps the destination's token until it is ended.
    if (setup.loadingToken)
        setup.finishRouteLoading = navigator.readyAction(request.destination());
    setup.navigate = [weakNavigator](const HomeDestination& destination) {
        if (weakNavigator)
            weakNavigator->navigate(destination);
    };
    setup.accountName = navigator.account().slug;
    // Zero when there is no workspace list or it hasn't loaded, so a zero here doesn't prove that
    // the account has no workspaces.
    setup.workspaceCount =
        request.services.workspaces && request.services.workspaces->workspaces() ? int(request.services.workspaces->workspaces()->size()) : 0;
    setup.clock = services.clock;
    // The review delivery's own view of the network, running while the screen is shown.
    auto* connectivity = new ReviewConnectivityObserver(
        services.networkPathMonitor ? services.networkPathMonitor : NetworkPathMonitorFactory(makeSystemNetworkPathMonitor),
        model);
    // The observer is a child of the model, so it can be gone while the view still holds the two
    // callbacks below.
    QPointer<ReviewConnectivityObserver> weakConnectivity(connectivity);
    setup.startConnectivity = [weakConnectivity] {
        // The check makes repeated starts harmless when the screen is shown again without a stop
        // in between.
        if (weakConnectivity && !weakConnectivity->isRunning())
            weakConnectivity->start();
    };
    setup.stopConnectivity = [weakConnectivity] {
        if (weakConnectivity)
            weakConnectivity->stop();
    };

    // setup and parts are moved into the view, so everything they carry has to be set before this
    // line.
    auto* screen = new WorkspaceExperienceView(model, std::move(setup), std::move(parts), request.parent);
    *screenRef = screen;
    // Installed before the screen is returned, so its first paint can't be missed.
    new experiencedestination_detail::WarmPDFHelperAfterFirstPaint(screen);
    tovanRouteChrome(screen, WorkspaceExperienceView::navigationTitle());
    // The screen is the connection's context, so the plain pointer in the lambda isn't used after
    // it is destroyed. Only the observer's changes arrive this way.
    QObject::connect(connectivity, &ReviewConnectivityObserver::changed, screen, [screen, weakConnectivity] {
        if (weakConnectivity)
            screen->setConnected(weakConnectivity->isConnected());
    });
    return screen;
}

} // namespace tovan
