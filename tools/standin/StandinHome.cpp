/*
 * Seeds an area that brings data and adds no routes of its own. One JSON file is read, and its
 * workspaces, a single notebook for each and that notebook's questions are appended straight to
 * the store's lists. Rows are tied by id, workspace to owner, notebook to workspace and question
 * to notebook, so each parent is filled in before its children.
 */
#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

// Five more workspaces of the demo account, older than the core one, so the home dashboard fills
// its five recent rows and shows questions in every status. Read from seed/home/workspaces.json;
// the routes are the projections' own.

namespace standin {

namespace {

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("workspaces.json")));
    // Without the file the store stays untouched. Unparsable content gives an empty root instead,
    // so the loop below adds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    StandinStore& store = server.store();
    const QUuid owner = store.userFor(root.value(QStringLiteral("account")).toString(), QString()).id;
    const QDateTime now = StandinStore::now();
    for (const QJsonValue& value : root.value(QStringLiteral("workspaces")).toArray()) {
        const QJsonObject o = value.toObject();
        Workspace w;
        w.id = QUuid(o.value(QStringLiteral("id")).toString());
        w.userId = owner;
        w.name = o.value(QStringLiteral("name")).toString();
        w.gradientIndex = o.value(QStringLiteral("gradientIndex")).toInteger();
        // Dates count back from now so the rows keep their ages: daysAgo 5 means updated five days
        // ago and created eight days ago.
        w.updatedAt = now.addDays(-o.value(QStringLiteral("daysAgo")).toInteger());
        w.createdAt = w.updatedAt.addDays(-3);
        store.workspaces.append(w);

        const QJsonObject n = o.value(QStringLiteral("notebook")).toObject();
        Notebook notebook;
        notebook.id = QUuid(n.value(QStringLiteral("id")).toString());
        notebook.workspaceId = w.id;
        notebook.title = n.value(QStringLiteral("title")).toString();
        notebook.createdAt = w.createdAt;
        notebook.updatedAt = w.updatedAt;
        store.notebooks.append(notebook);

        int index = 0;
        for (const QJsonValue& entry : o.value(QStringLiteral("questions")).toArray()) {
            const QJsonObject record = entry.toObject();
            Question q;
            q.id = QUuid(record.value(QStringLiteral("id")).toString());
            q.canvasId = notebook.id;
            q.questionText = record.value(QStringLiteral("text")).toString();
            q.answerStatus = record.value(QStringLiteral("status")).toString();
            // The key's presence decides, not its content, so an empty answer still gets revision
            // 1.
            if (record.contains(QStringLiteral("answer"))) {
                q.answerText = record.value(QStringLiteral("answer")).toString();
                q.answerRevision = 1;
            }
            // The increment here must come before the next line reads index. The first question is
            // created 10 minutes after the notebook and updated 10 minutes before the workspace,
            // the second 20 and 20, so later questions are newer by creation but older by update.
            q.createdAt = notebook.createdAt.addSecs(600 * ++index);
            q.updatedAt = w.updatedAt.addSecs(-600 * index);
            store.questions.append(q);
        }
    }
}

void addRoutes(RouteTable&, StandinServer&) { }

const StandinArea::Registration registration({"home", addRoutes, loadSeed});
} // namespace

} // namespace standin
