/*
 * Fills the shared creation popup with the texts and callbacks for making a notebook. The chosen
 * name and look go through createNamed to the model's createNotebook, with the look's id as the
 * notebook's id. Errors come back another way: the model's mutationError is read when the popup is
 * built and again after each change signal. The model is held through QPointer, so callbacks that
 * run after it is gone do nothing or report false.
 */
#include "workspaces/view/NewNotebookPopup.h"

#include "ui-kit/NotebookArtwork.h"
#include "workspaces/model/WorkspaceExperienceModel.h"

namespace tovan {

namespace {
namespace newnotebookpopup_detail {
// By value: the popup may close, and the model go, while the creation waits.
QCoro::Task<bool> createNamed(QPointer<WorkspaceExperienceModel> model, QString name, QUuid look,
                              std::function<void(const WorkspaceNotebook&)> created)
{
    if (!model)
        co_return false;
    const std::optional<WorkspaceNotebook> notebook = co_await model->createNotebook(std::move(name), look);
    // An empty std::function throws when called, so the optional callback is tested too; a failed
    // creation never reaches it.
    if (notebook && created)
        created(*notebook);
    co_return notebook.has_value();
}
} // namespace newnotebookpopup_detail
} // namespace

NewNotebookPopup::NewNotebookPopup(WorkspaceExperienceModel* model, const QString& workspaceName,
                                   std::function<void(bool)> setPresented, QWidget* host,
                                   std::function<void(const WorkspaceNotebook&)> created)
    : TovanCreationPopup(configuration(model, workspaceName, std::move(setPresented), std::move(created)), host)
{
    setObjectName(QStringLiteral("newNotebookPopup"));
    QPointer<WorkspaceExperienceModel> guard(model);
    // Without a model the popup can still be built, but no errors arrive and creating gives false.
    if (model)
        connect(model, &WorkspaceExperienceModel::mutationErrorChanged, this, [this, guard] {
            if (guard)
                setErrorMessage(guard->mutationError());
        });
}

QString NewNotebookPopup::subtitle(const QString& workspaceName)
{
    return QStringLiteral("Lives in ") + workspaceName + QStringLiteral(" and starts empty, ready for sources");
}

// Static because its result is an argument of the base constructor, when no part of this object
// exists yet.
TovanCreationPopupConfiguration NewNotebookPopup::configuration(WorkspaceExperienceModel* model,
                                                                const QString& workspaceName,
                                                                std::function<void(bool)> setPresented,
                                                                std::function<void(const WorkspaceNotebook&)> created)
{
    QPointer<WorkspaceExperienceModel> guard(model);
    TovanCreationPopupConfiguration c;
    c.title = QStringLiteral("New notebook");
    c.subtitle = subtitle(workspaceName);
    c.fieldTitle = QStringLiteral("Notebook name");
    c.placeholder = QStringLiteral("Long-context architectures");
    c.lookTitle = QStringLiteral("A color and icon, picked for you");
    c.lookSubtitle = QStringLiteral("Shuffle until this notebook feels right.");
    c.footerNote = QStringLiteral("You can add sources right after");
    c.primaryTitle = QStringLiteral("Create notebook");
    c.shuffleHelp = QStringLiteral("Generate another color and icon");
    c.errorMessage = model ? model->mutationError() : std::nullopt;
    // Clears the error of an earlier attempt, which the model would otherwise still hold.
    c.prepare = [guard] {
        if (guard)
            guard->setMutationError(std::nullopt);
    };
    c.setPresented = std::move(setPresented);
    // The created callback is copied on each call and not moved out, so a second attempt after a
    // failure still has it.
    c.create = [guard, created = std::move(created)](QString name, QUuid look) {
        return newnotebookpopup_detail::createNamed(guard, std::move(name), look, created);
    };
    c.artwork = [](const QUuid& id, double size, QWidget* parent) -> QWidget* {
        return new NotebookArtwork(id, size, parent);
    };
    return c;
}

} // namespace tovan
