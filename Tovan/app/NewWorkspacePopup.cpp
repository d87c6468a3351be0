/*
 * Configures the creation popup for workspaces and ties it to the list model. Pressing create runs
 * a coroutine that asks the model for the workspace, reports it and answers whether it worked.
 * Errors take another way: the model's change signal copies its mutation error into the popup.
 */
#include "app/NewWorkspacePopup.h"

#include "app/WorkspaceListModel.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/WorkspaceOrbitArtwork.h"

namespace tovan::newWorkspacePopup {

namespace {
// Parameters by value: the popup, and with it the lambda that starts this, may go while it waits.
QCoro::Task<bool> createNamed(QPointer<WorkspaceListModel> model, QUuid userID,
                              std::function<void(const Workspace&)> didCreate, QString name, QUuid look)
{
    // With the model gone nothing is created and the answer is false.
    if (!model)
        co_return false;
    const std::optional<Workspace> created = co_await model->createWorkspace(userID, name, look);
    if (!created)
        co_return false;
    // Runs before true is returned, and nothing after the wait touches the model, which may be
    // gone by then.
    if (didCreate)
        didCreate(*created);
    co_return true;
}
} // namespace

TovanCreationPopup* make(WorkspaceListModel* model, QUuid userID, std::function<void(bool)> setPresented,
                         std::function<void(const Workspace&)> didCreate, QWidget* host)
{
    QPointer<WorkspaceListModel> guard(model);
    TovanCreationPopupConfiguration c;
    c.title = QStringLiteral("New workspace");
    c.subtitle = QStringLiteral("Starts empty and ready for notebooks, sources, and questions");
    c.fieldTitle = QStringLiteral("Workspace name");
    c.placeholder = QStringLiteral("Machine learning");
    c.lookTitle = QStringLiteral("An orbital color, picked for you");
    c.lookSubtitle = QStringLiteral("Shuffle until this workspace feels right.");
    c.footerNote = QStringLiteral("You can add notebooks right after");
    c.primaryTitle = QStringLiteral("Create workspace");
    c.shuffleHelp = QStringLiteral("Generate another orbital color");
    // Reads the model directly, so it must not be null when make is called; the guard serves the
    // callbacks that run later.
    c.errorMessage = model->mutationError();
    // Clears the error in the model, not just in the popup, so a failure from an earlier attempt
    // does not linger.
    c.prepare = [guard] {
        if (guard)
            guard->setMutationError(std::nullopt);
    };
    c.setPresented = std::move(setPresented);
    // didCreate is copied into each attempt, so a retry after a failure still has it.
    c.create = [guard, userID, didCreate](QString name, QUuid look) {
        return createNamed(guard, userID, didCreate, std::move(name), look);
    };
    c.artwork = [](const QUuid& id, double size, QWidget* parent) -> QWidget* {
        return new WorkspaceOrbitArtwork(id, size, parent);
    };
    auto* popup = new TovanCreationPopup(std::move(c), host);
    // The popup is the connection's context, so the connection ends with it and the lambda never
    // meets a deleted popup.
    QObject::connect(model, &WorkspaceListModel::mutationErrorChanged, popup,
                     [popup, guard] {
                         if (guard)
                             popup->setErrorMessage(guard->mutationError());
                     });
    return popup;
}

} // namespace tovan::newWorkspacePopup
