/*
 * Assembles the notebook canvas screen: it fills one NotebookCanvasView::Setup with the
 * repository, model, account, navigation callbacks and factories for secondary screens, then moves
 * it into the view. Plain values such as the appearance and the back and forward flags are read
 * once at build time, while later appearance and title changes arrive through signals connected to
 * the view. Callbacks that lead to the navigator hold it weakly. The route chrome has to be
 * attached before the title is first set.
 */
#include "app/destinations/NotebookCanvasDestination.h"

#include "app/CanvasSourceReaders.h"
#include "app/RouteHeaderWiring.h"
#include "app/WorkspaceListModel.h"
#include "app/destinations/DestinationScreens.h"
#include "app/TovanAppearance.h"
#include "app/WorkspaceListNavigator.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "foundation/UnsentTextStore.h"
#include "foundation/UserDefaults.h"
#include "home/view/TovanGlobalHeader.h"
#include "home/view/TovanRouteChrome.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadView.h"

#include <QPointer>

namespace tovan {

// The services and arguments references need only last for this call: whatever the stored lambdas
// use later is copied into them. The UserDefaults object is different, because its address is kept
// in the setup and it must outlive the view.
NotebookCanvasView* notebookCanvasDestination(const NotebookCanvasArguments& arguments,
                                              const HomeDestination& destination, WorkspaceListNavigator& navigator,
                                              const NotebookCanvasDestinationServices& services, QWidget* parent)
{
    UserDefaults& defaults = services.defaults ? *services.defaults : UserDefaults::standard();
    const WorkspaceListNavigator::CanvasScreenActions actions =
        navigator.canvasScreenActions(arguments.workspaceID, destination);
    QPointer<WorkspaceListNavigator> weak(&navigator);
    // Turns a navigator member function into a callback with no arguments that does nothing once
    // the navigator is destroyed. For example, onNavigator(&WorkspaceListNavigator::goHome) yields
    // a closure that calls goHome on the live navigator.
    const auto onNavigator = [weak](void (WorkspaceListNavigator::*action)()) {
        return [weak, action] {
            if (weak)
                (weak.data()->*action)();
        };
    };

    NotebookCanvasView::Setup setup;
    // The repository must be set before the next statement, because the model is constructed on
    // *setup.repository. Both then travel together in the setup, which keeps the repository
    // available to the model.
    setup.repository = services.makeCanvasRepository();
    setup.model = std::make_unique<NotebookCanvasModel>(arguments.notebookID, arguments.initialQuestionID,
                                                        arguments.initialPrincipleID, *setup.repository);
    setup.accountID = navigator.account().userID;
    // Optional: without a store the model is simply not told to keep unsent text. The account ID
    // goes along with the store, so it has to be set on the setup first.
    if (UnsentTextStore* unsent = services.unsentText)
        setup.model->keepUnsentTextIn(*unsent, setup.accountID);
    setup.accountName = navigator.account().slug;
    // A missing factory leaves sourceRepository at its default, whereas makeCanvasRepository is
    // called unchecked and must be present.
    if (services.makeSourceRepository)
        setup.sourceRepository = services.makeSourceRepository();
    setup.backgroundActivities = services.backgroundActivities;
    setup.openWorkspaceSection = actions.openWorkspaceSection;
    setup.openGlobalSearch = onNavigator(&WorkspaceListNavigator::openSearch);
    setup.showDiagnostics = onNavigator(&WorkspaceListNavigator::showDiagnostics);
    setup.signOut = services.signOut;
    setup.showHome = onNavigator(&WorkspaceListNavigator::goHome);
    // These two flags are snapshots of the history at build time; nothing here updates them on a
    // view that already exists.
    setup.canGoBack = navigator.canGoBack();
    setup.canGoForward = navigator.canGoForward();
    setup.goBack = onNavigator(&WorkspaceListNavigator::goBack);
    setup.goForward = onNavigator(&WorkspaceListNavigator::goForward);
    setup.onReady = actions.onReady;
    setup.openNotebookQuestion = actions.openNotebookQuestion;
    // The starting value only. Later changes come through the connection to TovanAppearanceSetting
    // made after the view is built.
    setup.appearanceRawValue = appearance::storedRawValue(defaults);
    // The toolbar's switch writes the one setting the window follows.
    setup.storeAppearance = [](const QString& rawValue) { TovanAppearanceSetting::shared().setRawValue(rawValue); };
    setup.modeRailPlacementRaw = storedScreenSettings::modeRailPlacementRaw(defaults);
    setup.clock = services.clock;
    setup.defaults = &defaults;
    setup.detachedSource = services.detachedSource;
    setup.sourceReaders = &CanvasSourceReaders::shared();
    // Copied to a local so that the lambda captures the pointer itself and not the services
    // reference, which may be gone when the mind map is opened.
    MindMapGenerationsAsked* generationsAsked = services.mindMapGenerationsAsked;
    // Runs when the canvas asks for a mind map, not now. Nearly everything comes from the canvas's
    // own request, so the map works on the same notebook model, defaults and clock; only the
    // appearance writer and generationsAsked are added here.
    setup.makeMindMapScreen = [generationsAsked](const NotebookCanvasView::MindMapScreenRequest& request) -> QWidget* {
        FirstPrinciplesMindMapScreen::Inputs inputs;
        inputs.accountID = request.accountID;
        inputs.notebookModel = request.model;
        inputs.openWorkspaceSection = request.openWorkspaceSection;
        inputs.home = request.home;
        inputs.close = request.close;
        inputs.defaults = request.defaults;
        inputs.clock = request.clock;
        inputs.storeAppearance = [](const QString& rawValue) { TovanAppearanceSetting::shared().setRawValue(rawValue); };
        inputs.generationsAsked = generationsAsked;
        return new FirstPrinciplesMindMapScreen(std::move(inputs), request.parent);
    };
    setup.makeSourceUploadSheet = [](std::shared_ptr<SourceUploadModel> model,
                                     std::function<void(const QList<SourceProcessingInput>&)> finish,
                                     QWidget* parent) -> QDialog* {
        return new SourceUploadView(std::move(model), std::move(finish), parent);
    };
    // Until the notebook stands (or when it cannot load), the window's header over its pages.
    QString workspaceName;
    // The name stays empty when the list is not loaded or lacks this workspace. That differs from
    // DestinationScreenRequest::workspaceName, whose "Notebook" fallback would end up in the
    // header's context as if it were a real name.
    if (const QList<Workspace>* list = navigator.model() ? navigator.model()->workspaces() : nullptr)
        for (const Workspace& w : *list)
            if (w.id == arguments.workspaceID)
                workspaceName = w.name;
    setup.makeHeader = [weak, workspaceName](std::function<void()> refresh, QWidget* parent) -> QWidget* {
        auto* header = new TovanGlobalHeader(parent);
        header->setObjectName(QStringLiteral("notebookGlobalHeader"));
        // A workspace named "Biology" gives "workspaces / Biology"; an empty name gives no context
        // at all, not a path with a blank end.
        const std::optional<QString> context =
            workspaceName.isEmpty() ? std::nullopt : std::optional(QStringLiteral("workspaces / ") + workspaceName);
        // With the navigator gone the header is still returned, only unwired, so the view gets a
        // widget in either case.
        if (weak)
            wireGlobalHeader(header, weak, context, std::move(refresh));
        header->setEdgeToEdgeInset(0);
        return header;
    };
    auto* view = new NotebookCanvasView(std::move(setup), parent);
    // Closes the loop for the toolbar's switch: storeAppearance writes the shared setting, and its
    // changed signal brings the value back to this view. A change made elsewhere arrives the same
    // way. The view is the context object, so the connection ends with it.
    QObject::connect(&TovanAppearanceSetting::shared(), &TovanAppearanceSetting::changed, view,
                     [view] { view->setAppearanceRawValue(TovanAppearanceSetting::shared().rawValue()); });
    // Attached before titleByNotebook first runs, because that lambda looks the chrome up through
    // TovanRouteChrome::of(view) and skips the title when it finds none.
    tovanRouteChrome(view, NotebookCanvasView::navigationTitle());
    // The window is titled by the notebook it shows, once its title is known: every canvas the
    // same "Notebook" tells a screen reader nothing.
    const auto titleByNotebook = [view] {
        // The title is trimmed before use: "  Cells " is shown as "Cells", while a missing
        // notebook or a title of spaces only falls back to the general navigation title.
        const auto& notebook = view->model().notebook();
        if (TovanRouteChrome* chrome = TovanRouteChrome::of(view))
            chrome->setTitle(notebook && !notebook->title.trimmed().isEmpty() ? notebook->title.trimmed()
                                                                               : NotebookCanvasView::navigationTitle());
    };
    QObject::connect(&view->model(), &NotebookCanvasModel::notebookChanged, view, titleByNotebook);
    // Called once by hand after connecting, so that a notebook the model already holds is titled
    // without waiting for a change signal.
    titleByNotebook();
    return view;
}

// Precondition: the request is for a notebook place. std::get throws std::bad_variant_access for
// any other argument type, and destination() dereferences an optional that is empty at Home. The
// table keeps to this by naming this builder only in the notebookCanvas row.
QWidget* notebookCanvasScreen(const DestinationScreenRequest& request)
{
    return notebookCanvasDestination(std::get<NotebookCanvasArguments>(request.arguments), request.destination(),
                                     request.navigator, request.services.canvas, request.parent);
}

} // namespace tovan
