/*
 * Connects two optional menu actions to the updater in both directions: updater signals refresh
 * the actions, and user triggers call the updater. Either action may be null and is then skipped.
 */
#include "app/UpdateCommands.h"

#include "app/TovanUpdater.h"

#include <QAction>
#include <QPointer>
#include <QSignalBlocker>

namespace tovan {

void bindUpdateCommands(QAction* check, QAction* automatic, TovanUpdater& updater)
{
    if (check) {
        check->setEnabled(updater.canCheckForUpdates());
        QObject::connect(&updater, &TovanUpdater::canCheckForUpdatesChanged, check, &QAction::setEnabled);
        // The updater is the context object, so this connection ends with it and the captured
        // reference is not used afterwards.
        QObject::connect(check, &QAction::triggered, &updater, [&updater] {
            if (updater.canCheckForUpdates())
                updater.checkForUpdates();
        });
    }
    if (automatic) {
        automatic->setCheckable(true);
        automatic->setEnabled(updater.isConfigured());
        automatic->setChecked(updater.automaticallyChecksForUpdates());
        QObject::connect(&updater, &TovanUpdater::automaticallyChecksForUpdatesChanged, automatic,
                         [automatic](bool on) {
                             // setChecked emits toggled when the mark changes; blocking it keeps
                             // an update from the updater from looking like a user's toggle.
                             const QSignalBlocker block(automatic);
                             automatic->setChecked(on);
                         });
        QObject::connect(automatic, &QAction::triggered, &updater, [automatic, &updater](bool on) {
            updater.setAutomaticallyChecksForUpdates(on);
            // The action flipped its own mark; it shows what the updater holds, not the click.
            const QSignalBlocker block(automatic);
            automatic->setChecked(updater.automaticallyChecksForUpdates());
        });
    }
}

} // namespace tovan
