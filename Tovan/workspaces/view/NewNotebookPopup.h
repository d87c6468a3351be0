#pragma once

#include "ui-kit/TovanCreationPopup.h"

#include <QPointer>

#include <functional>

namespace tovan {

class WorkspaceExperienceModel;
struct WorkspaceNotebook;

// The "New notebook" popup: a name and a look the learner can shuffle. The look's id becomes the
// notebook's id, so the look previewed is the look the notebook keeps on every screen.
class NewNotebookPopup : public TovanCreationPopup {
    Q_OBJECT
public:
    // `setPresented` is the screen's flag; the popup only ever writes false. `created` hears of the
    // notebook a creation made, before the popup closes.
    NewNotebookPopup(WorkspaceExperienceModel* model, const QString& workspaceName,
                     std::function<void(bool)> setPresented, QWidget* host,
                     std::function<void(const WorkspaceNotebook&)> created = {});

    static QString subtitle(const QString& workspaceName);

private:
    static TovanCreationPopupConfiguration configuration(WorkspaceExperienceModel* model, const QString& workspaceName,
                                                         std::function<void(bool)> setPresented,
                                                         std::function<void(const WorkspaceNotebook&)> created);
};

} // namespace tovan
