// The video area's seed: a video source (its timed captions as reader text, a watch-page link) linked
// to the first notebook. It has no sentences, so the answers built from the notebook stay as they were.

#include "StandinRoutes.h"
#include "StandinServer.h"
#include "StandinStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace standin {
namespace {

void addVideoRoutes(RouteTable&, StandinServer&) {}

void loadVideoSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("video.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    StandinStore& store = server.store();
    if (store.workspaces.isEmpty())
        return;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& value : seed.value(QStringLiteral("sources")).toArray()) {
        const QJsonObject s = value.toObject();
        QFile captions(folder.filePath(s.value(QStringLiteral("file")).toString()));
        if (!captions.open(QIODevice::ReadOnly))
            continue;
        Source source;
        source.id = QUuid::fromString(s.value(QStringLiteral("id")).toString());
        source.workspaceId = store.workspaces.first().id;
        source.title = s.value(QStringLiteral("title")).toString();
        source.mimeType = QStringLiteral("text/plain");
        source.fileName = s.value(QStringLiteral("fileName")).toString();
        source.originalUrl = s.value(QStringLiteral("originalUrl")).toString();
        source.bytes = captions.readAll();
        source.createdAt = StandinStore::now().addDays(-1);
        source.sections = {{QStringLiteral("Transcript"), QString::fromUtf8(source.bytes)}};
        const QUuid notebook = QUuid::fromString(s.value(QStringLiteral("notebook")).toString());
        for (Notebook& n : store.notebooks)
            if (n.id == notebook)
                n.linkedSourceIds.append(source.id);
        store.sources.append(source);
    }
}

const StandinArea::Registration registration({"video", addVideoRoutes, loadVideoSeed});

} // namespace
} // namespace standin
