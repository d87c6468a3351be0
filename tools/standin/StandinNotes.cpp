/*
 * Loads organised notes from a seed file into memory held by the server and gives them out in two
 * forms. loadSeed fills a NotesState, kept in the server's area state and keyed by notebook id;
 * learningRecords and notesOf only read it, so both see no blocks until the seed is loaded.
 * learningRecords answers a GET route with the blocks in file order plus the evidence links that
 * still resolve. notesOf turns the same flat list into tree order with depths.
 */
#include "StandinNotes.h"

#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

// The backend's learning records ("learning-records-v1"): the organised notes of each notebook,
// read from seed/notes/learning-records.json.

namespace standin {

namespace {
// Serves as both the contract given with the route and the contractVersion in the body, so the two
// can't drift apart.
const QString kLearningRecords = QStringLiteral("learning-records-v1");

// Lists stay flat and in file order, with every depth still 0; notesOf works out order and depth
// on its own copies.
struct NotesState {
    QHash<QUuid, QList<NoteBlock>> blocksByNotebook;
};

QUuid seedRef(const QJsonValue& value)
{
    // Text that isn't a UUID parses to a null id and goes to seedId instead. Parent and evidence
    // links rest on seedId giving the same id for the same text.
    const QString text = value.toString();
    if (const QUuid id(text); !id.isNull())
        return id;
    return StandinStore::seedId(text);
}

void loadSeed(StandinServer& server, const QDir& folder)
{
    QFile file(folder.filePath(QStringLiteral("learning-records.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON gives a null document whose object is empty, so the loop below simply has
    // nothing to do.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    NotesState& state = server.areaState<NotesState>();
    for (const QJsonValue& recordValue : root.value(QStringLiteral("records")).toArray()) {
        const QJsonObject record = recordValue.toObject();
        const QUuid notebook = seedRef(record.value(QStringLiteral("notebook")));
        // operator[] creates an empty list on first use and returns a reference, so a second
        // record for the same notebook adds to the first one's blocks.
        QList<NoteBlock>& blocks = state.blocksByNotebook[notebook];
        for (const QJsonValue& blockValue : record.value(QStringLiteral("blocks")).toArray()) {
            const QJsonObject b = blockValue.toObject();
            NoteBlock block;
            block.id = seedRef(b.value(QStringLiteral("id")));
            // Without the key parentId stays empty, which is how notesOf recognises a top-level
            // block.
            if (b.contains(QStringLiteral("parent")))
                block.parentId = seedRef(b.value(QStringLiteral("parent")));
            block.blockKey = b.value(QStringLiteral("key")).toString();
            block.kind = b.value(QStringLiteral("kind")).toString();
            block.title = b.value(QStringLiteral("title")).toString();
            block.bodyMarkdown = b.value(QStringLiteral("body")).toString();
            block.position = b.value(QStringLiteral("position")).toInteger();
            for (const QJsonValue& q : b.value(QStringLiteral("evidence")).toArray())
                block.evidence.append(seedRef(q));
            blocks.append(block);
        }
    }
}

QJsonObject blockJSON(const NoteBlock& b, const QUuid& notebook)
{
    QJsonObject o{{QStringLiteral("id"), wire::id(b.id)},
                  {QStringLiteral("canvas_id"), wire::id(notebook)},
                  {QStringLiteral("block_key"), b.blockKey},
                  {QStringLiteral("kind"), b.kind},
                  {QStringLiteral("title"), b.title},
                  {QStringLiteral("body_markdown"), b.bodyMarkdown},
                  {QStringLiteral("position"), b.position}};
    if (b.parentId)
        o.insert(QStringLiteral("parent_id"), wire::id(*b.parentId));
    return o;
}

// Every notebook of the workspace gets a record, empty when nothing was organised for it; links
// to questions that are gone are left out.
HttpResponse learningRecords(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const QUuid workspaceId = c.id();
    if (workspaceId.isNull() || !store.workspace(workspaceId, c.userId))
        return backend::notFound();
    const NotesState& state = c.server.areaState<NotesState>();
    QJsonArray records;
    for (const Notebook& notebook : store.notebooks) {
        if (notebook.workspaceId != workspaceId)
            continue;
        QJsonArray blocks, links, questions;
        QSet<QUuid> cited;
        // value() gives an empty list for a notebook without notes and inserts nothing, which the
        // const state requires.
        for (const NoteBlock& block : state.blocksByNotebook.value(notebook.id)) {
            blocks.append(blockJSON(block, notebook.id));
            for (const QUuid& questionId : block.evidence) {
                const Question* question = store.question(questionId, c.userId);
                // A question that moved to, or was always in, another notebook counts as gone
                // here, even when the user owns it.
                if (!question || question->canvasId != notebook.id)
                    continue;
                links.append(QJsonObject{
                    {QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("evidence:%1:%2")
                                                                             .arg(wire::id(block.id), wire::id(questionId))))},
                    {QStringLiteral("canvas_id"), wire::id(notebook.id)},
                    {QStringLiteral("question_id"), wire::id(questionId)},
                    {QStringLiteral("note_block_id"), wire::id(block.id)}});
                // Links are one per citation, questions one per notebook: two blocks citing the
                // same question give two links but a single entry in evidenceQuestions.
                if (cited.contains(questionId))
                    continue;
                cited.insert(questionId);
                questions.append(QJsonObject{{QStringLiteral("id"), wire::id(questionId)},
                                             {QStringLiteral("canvas_id"), wire::id(notebook.id)},
                                             {QStringLiteral("question_text"), question->questionText},
                                             {QStringLiteral("created_at"), wire::date(question->createdAt)}});
            }
        }
        records.append(QJsonObject{{QStringLiteral("canvasId"), wire::id(notebook.id)},
                                   {QStringLiteral("canvasTitle"), notebook.title},
                                   {QStringLiteral("blocks"), blocks},
                                   {QStringLiteral("evidenceLinks"), links},
                                   {QStringLiteral("evidenceQuestions"), questions}});
    }
    return backend::ok(QJsonObject{{QStringLiteral("schemaVersion"), 1},
                                   {QStringLiteral("contractVersion"), kLearningRecords},
                                   {QStringLiteral("workspaceId"), wire::id(workspaceId)},
                                   {QStringLiteral("records"), records}});
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/learning-records"), learningRecords, kLearningRecords);
}

const StandinArea::Registration registration({"notes", addRoutes, loadSeed});
} // namespace

QList<NoteBlock> notesOf(StandinServer& server, const QUuid& notebookId)
{
    // The recursion keeps pointers into this list, so it must stay unchanged until place has
    // returned.
    const QList<NoteBlock> blocks = server.areaState<NotesState>().blocksByNotebook.value(notebookId);
    QList<NoteBlock> ordered;
    QSet<QUuid> placed;
    // Children of `parent` by position, each followed by its own; a block whose parent is missing
    // (or part of a loop) is never reached and is left out.
    const auto place = [&](const auto& self, const std::optional<QUuid>& parent, int depth) -> void {
        // Two empty optionals compare equal, so the first call, with nullopt, collects exactly the
        // blocks without a parent.
        QList<const NoteBlock*> children;
        for (const NoteBlock& b : blocks)
            if (b.parentId == parent && !placed.contains(b.id))
                children.append(&b);
        // Being stable, the sort keeps file order among siblings with equal positions.
        std::stable_sort(children.begin(), children.end(),
                         [](const NoteBlock* a, const NoteBlock* b) { return a->position < b->position; });
        for (const NoteBlock* child : children) {
            // The children were gathered before any was placed, so an id that occurs twice among
            // them is still caught here; the first by position wins.
            if (placed.contains(child->id))
                continue;
            placed.insert(child->id);
            ordered.append(*child);
            ordered.last().depth = depth;
            self(self, child->id, depth + 1);
        }
    };
    // For A at position 2 and B at position 1, both without a parent, and C under A, the result is
    // B, A, C with depths 0, 0, 1.
    place(place, std::nullopt, 0);
    return ordered;
}

} // namespace standin
