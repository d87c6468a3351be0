// The video area's seed: a video source (its timed captions as reader text, a watch-page link) linked
// to the first notebook. Its captions are its passages, each cited at its time; the seeded answers
// were made before it came, so they stay as they were.

#include "StandinRoutes.h"
#include "StandinServer.h"
#include "StandinStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace standin {
namespace {

void addVideoRoutes(RouteTable&, StandinServer&) {}

// A caption line reads "- [m:ss](link) – m:ss text"; a line whose time does not read is skipped,
// as the reader skips it.
void addCaptions(Source& source)
{
    static const QRegularExpression line(QStringLiteral("^\\s*[-•]\\s*\\[(\\d+):(\\d\\d)\\]\\([^)]*\\)\\s*[–-]\\s*\\S+\\s+(.+)$"),
                                         QRegularExpression::MultilineOption);
    const QString text = QString::fromUtf8(source.bytes);
    auto it = line.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString caption = m.captured(3).trimmed();
        caption.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        Sentence sentence;
        sentence.text = caption;
        sentence.sectionLabel = QStringLiteral("Transcript");
        sentence.startOffset = int(m.capturedStart(3));
        sentence.endOffset = int(m.capturedEnd(3));
        sentence.chunkIndex = int(source.sentences.size());
        sentence.timestamp = m.captured(1).toInt() * 60 + m.captured(2).toInt();
        source.sentences.append(sentence);
    }
}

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
        addCaptions(source);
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
