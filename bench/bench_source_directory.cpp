// The workspace sources table at scale: a 5,000-source directory decoded strictly (against a bare
// QJsonDocument::fromJson of the same bytes) and the table's search test run over every item for a
// few queries. Prints figures only.

#include "contracts/sources/SourceDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace benchsourcedirectory {

// Fixed seed 7 makes titles, types and counts repeat from run to run. Ids come from createUuid and
// do change, but at a constant 36 characters, so the size of the JSON stays the same and runs can
// be compared.
QByteArray makeDirectory(int count)
{
    // The draws below use bounded(14), the length of this list; a word added here needs that bound
    // changed in both places or it is never picked.
    static const char* const words[] = {"lecture", "notes", "Résumé", "cell", "biology", "week", "chapter", "Ünit",
                                        "quantum", "draft", "final", "mitochondria", "数学", "review"};
    static const char* const mimes[] = {"application/pdf", "text/plain", "text/markdown",
                                        "application/vnd.openxmlformats-officedocument.presentationml.presentation"};
    QRandomGenerator rng(7);
    QJsonArray sources;
    for (int i = 0; i < count; ++i) {
        QString title;
        for (int w = 0; w < 4; ++w)
            title += QString::fromUtf8(words[rng.bounded(14)]) + (w < 3 ? "_" : "");
        // Every title ends in ".pdf" whatever type is drawn for mimeType, for example
        // "lecture_notes_cell_week.pdf" with text/plain.
        title += ".pdf";
        QJsonArray notebooks;
        for (int n = 0; n < int(rng.bounded(4)); ++n)
            notebooks.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                         {"title", QString::fromUtf8(words[rng.bounded(14)]) + " notebook"},
                                         {"updatedAt", "2026-03-01T10:00:00Z"}});
        sources.append(QJsonObject{
            {"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {"title", title},
            {"notebooks", notebooks},
            {"storagePath", QStringLiteral("ws/abc/%1.bin").arg(i)},
            {"mimeType", mimes[rng.bounded(4)]},
            {"questionCount", int(rng.bounded(50))},
            {"createdAt", "2026-02-01T09:30:00Z"},
            {"extractionStatus", "ready"},
            {"chunkStatus", "ready"},
            {"chunkCount", 12},
            {"embeddingStatus", "ready"},
            {"embeddedChunkCount", 12},
            {"ingestion", QJsonObject{{"status", "uploaded"}, {"kind", "file"}, {"updatedAt", "2026-02-01T09:31:00Z"}}},
            {"processing", QJsonObject{{"stage", "ready"}, {"updatedAt", "2026-02-01T09:40:00Z"}}},
        });
    }
    // Compact output carries no indentation, so both timed parsers spend their time on content
    // rather than white space.
    return QJsonDocument(QJsonObject{{"schemaVersion", 1},
                                     {"contractVersion", "source-ingestion-v1"},
                                     {"workspaceId", "AAAAAAAA-0000-4000-8000-000000000001"},
                                     {"workspaceName", "Bench"},
                                     {"notebooks", QJsonArray{}},
                                     {"sources", sources}})
        .toJson(QJsonDocument::Compact);
}

// Sorts the samples and takes the middle one: with 9 runs that is index 4, so up to four slow
// runs, such as a cold first one, cannot move the figure much. An even count gives the upper of
// the two middle samples, and runs must be at least 1. Since f is called once per sample, it has
// to be repeatable.
template <typename F> double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace benchsourcedirectory

int main(int argc, char** argv)
{
    using namespace benchsourcedirectory;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray json = makeDirectory(5000);
    const double parse = medianMs(9, [&] { QJsonDocument::fromJson(json); });
    tovan::SourceDirectorySnapshot snapshot;
    // The timed part covers parsing as well as decoding, which makes the ratio to the bare parse
    // meaningful. The last run's snapshot is kept, because the queries below search it.
    const double decode =
        medianMs(9, [&] { snapshot = tovan::SourceDirectorySnapshot::decode(tovan::JsonValueRef::parse(json)); });
    out << "5,000-source directory, " << json.size() / 1024 << " KiB\n";
    out << "  QJsonDocument::fromJson  " << QString::number(parse, 'f', 2) << " ms\n";
    out << "  strict decode            " << QString::number(decode, 'f', 2) << " ms  (ratio "
        << QString::number(decode / parse, 'f', 2) << ")\n";
    out << "matches over every item (goal <= 10 ms per query)\n";
    // "resume" is typed without the accents the titles carry, "zzz-absent" occurs in no generated
    // text, and the last query is only spaces.
    for (const char* query : {"pdf", "resume", "mitochondria notebook", "zzz-absent", "  "}) {
        int hits = 0;
        // Resetting hits in each run keeps the printed count that of one pass, not of nine added
        // together.
        const double ms = medianMs(9, [&] {
            hits = 0;
            for (const auto& item : snapshot.sources)
                hits += item.matches(QString::fromUtf8(query)) ? 1 : 0;
        });
        out << "  \"" << query << "\"  " << QString::number(ms, 'f', 2) << " ms, " << hits << " hits\n";
    }
    return 0;
}
