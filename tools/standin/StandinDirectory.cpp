/*
 * Loads an account and its workspaces from a JSON seed file into the StandinStore, and adds no
 * routes. The registration object passes loadSeed on, and loadSeed obtains the owner's id first
 * because each workspace carries it. A file that cannot be opened leaves the store as it was.
 */
#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// A second account with seventeen workspaces, two pages of the workspace directory, read from
// seed/directory/workspaces.json. The routes are the projections' own (home, workspace deletion).

namespace standin {

namespace {

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("workspaces.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject account = root.value(QStringLiteral("account")).toObject();
    StandinStore& store = server.store();
    const QUuid owner = store.userFor(account.value(QStringLiteral("email")).toString(),
                                      account.value(QStringLiteral("fullName")).toString()).id;
    const QDateTime now = StandinStore::now();
    for (const QJsonValue& value : root.value(QStringLiteral("workspaces")).toArray()) {
        const QJsonObject o = value.toObject();
        Workspace w;
        w.id = QUuid(o.value(QStringLiteral("id")).toString());
        w.userId = owner;
        w.name = o.value(QStringLiteral("name")).toString();
        w.gradientIndex = o.value(QStringLiteral("gradientIndex")).toInteger();
        // Ages are relative to the moment of loading: hoursAgo 2 gives an update 7200 seconds back
        // and a creation one day before that.
        w.updatedAt = now.addSecs(-3600 * o.value(QStringLiteral("hoursAgo")).toInteger());
        w.createdAt = w.updatedAt.addDays(-1);
        store.workspaces.append(w);
    }
}

// Empty, but the registration below takes a route function.
void addRoutes(RouteTable&, StandinServer&) { }

const StandinArea::Registration registration({"directory", addRoutes, loadSeed});
} // namespace

} // namespace standin
