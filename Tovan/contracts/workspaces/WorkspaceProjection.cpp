/*
 * Decodes the camelCase projection reply and turns it into the workspace, notebook and source
 * types that the row code also uses. Control runs in two stages: the envelope's decode reads the
 * whole reply into wire structs, then fromPayload copies these field by field into the screen
 * types. Between the two, the caller is expected to ask isSupportedContract, since neither stage
 * checks the version itself. The end of the file maps workspace sections to and from their text.
 */
#include "contracts/workspaces/WorkspaceProjection.h"

#include <QHashFunctions>

namespace tovan {

WorkspaceProjectionMetrics WorkspaceProjectionMetrics::decode(const JsonValueRef& ref)
{
    WorkspaceProjectionMetrics m;
    m.notebookCount = ref["notebookCount"].integer();
    m.sourceCount = ref["sourceCount"].integer();
    m.questionCount = ref["questionCount"].integer();
    m.noteCount = ref["noteCount"].integer();
    m.cardCount = ref["cardCount"].integer();
    m.dueCardCount = ref["dueCardCount"].integer();
    m.unresolvedCount = ref["unresolvedCount"].integer();
    m.topicCount = ref["topicCount"].integer();
    m.attentionConceptCount = ref["attentionConceptCount"].integer();
    m.lastActivityAt = ref["lastActivityAt"].date();
    return m;
}

using Envelope = WorkspaceProjectionEnvelope;

Envelope::ProjectedWorkspace Envelope::ProjectedWorkspace::decode(const JsonValueRef& ref)
{
    ProjectedWorkspace w;
    w.id = ref["id"].uuid();
    w.name = ref["name"].string();
    w.gradientIndex = ref["gradientIndex"].integer();
    w.createdAt = ref["createdAt"].date();
    w.updatedAt = ref["updatedAt"].date();
    return w;
}

Envelope::ProjectedQuestion Envelope::ProjectedQuestion::decode(const JsonValueRef& ref)
{
    ProjectedQuestion q;
    q.id = ref["id"].uuid();
    q.canvasID = ref["canvasID"].uuid();
    q.text = ref["text"].string();
    q.answerText = ref["answerText"].optionalString();
    q.answerStatus = ref["answerStatus"].string();
    q.savedAsFlashcard = ref["savedAsFlashcard"].boolean();
    q.savedAsNote = ref["savedAsNote"].boolean();
    q.createdAt = ref["createdAt"].date();
    q.updatedAt = ref["updatedAt"].date();
    return q;
}

Envelope::ProjectedSource Envelope::ProjectedSource::decode(const JsonValueRef& ref)
{
    ProjectedSource s;
    s.id = ref["id"].uuid();
    s.workspaceID = ref["workspaceID"].uuid();
    s.title = ref["title"].string();
    s.mimeType = ref["mimeType"].string();
    s.chunkStatus = ref["chunkStatus"].string();
    s.embeddingStatus = ref["embeddingStatus"].string();
    s.createdAt = ref["createdAt"].date();
    // The one optional date of the reply; a source without it carries no deletion date into the
    // converted type.
    s.deletedAt = ref["deletedAt"].optionalDate();
    return s;
}

Envelope::ProjectedTopic Envelope::ProjectedTopic::decode(const JsonValueRef& ref)
{
    ProjectedTopic t;
    t.id = ref["id"].uuid();
    t.canvasID = ref["canvasID"].uuid();
    t.title = ref["title"].string();
    t.status = ref["status"].string();
    t.reason = ref["reason"].string();
    return t;
}

Envelope::ProjectedNotebook Envelope::ProjectedNotebook::decode(const JsonValueRef& ref)
{
    ProjectedNotebook n;
    n.id = ref["id"].uuid();
    n.workspaceID = ref["workspaceID"].uuid();
    n.title = ref["title"].string();
    n.createdAt = ref["createdAt"].date();
    n.updatedAt = ref["updatedAt"].date();
    // These three are plain values on the wire, but become the optional projected fields of
    // WorkspaceNotebook on conversion.
    n.lastActiveAt = ref["lastActiveAt"].date();
    n.unresolvedCount = ref["unresolvedCount"].integer();
    n.dueCount = ref["dueCount"].integer();
    n.questions = ref["questions"].arrayOf<ProjectedQuestion>();
    n.sources = ref["sources"].arrayOf<ProjectedSource>();
    n.noteCount = ref["noteCount"].integer();
    n.cardCount = ref["cardCount"].integer();
    n.topics = ref["topics"].arrayOf<ProjectedTopic>();
    return n;
}

Envelope::Payload Envelope::Payload::decode(const JsonValueRef& ref)
{
    Payload p;
    p.workspace = ProjectedWorkspace::decode(ref["workspace"]);
    p.metrics = WorkspaceProjectionMetrics::decode(ref["metrics"]);
    p.notebooks = ref["notebooks"].arrayOf<ProjectedNotebook>();
    // The workspace has its own source list, separate from the list inside each notebook; neither
    // is derived from the other.
    p.sources = ref["sources"].arrayOf<ProjectedSource>();
    p.fetchedAt = ref["fetchedAt"].date();
    return p;
}

// Reads the versions without judging them, and decodes the projection in the same pass. A reply
// under another contract is therefore read with this layout before isSupportedContract can refuse
// it.
Envelope Envelope::decode(const JsonValueRef& ref)
{
    Envelope e;
    e.schemaVersion = ref["schemaVersion"].integer();
    e.contractVersion = ref["contractVersion"].string();
    e.projection = Payload::decode(ref["projection"]);
    return e;
}

bool Envelope::isSupportedContract() const
{
    // Both parts must match: schema 2 under the same contract name is refused, and so is a
    // default-constructed envelope, whose schema is 0.
    return schemaVersion == 1 && contractVersion == QLatin1String("workspace-projection-v1");
}

namespace {
WorkspaceSource sourceFrom(const Envelope::ProjectedSource& s)
{
    // Aggregate initialisation goes by position, so the order must follow the declaration of
    // WorkspaceSource. Four neighbouring fields are strings, and swapping two of them would still
    // compile.
    return WorkspaceSource{s.id, s.workspaceID, s.title, s.mimeType, s.chunkStatus, s.embeddingStatus,
                           s.createdAt, s.deletedAt};
}
} // namespace

WorkspaceNotebook workspaceNotebookFromProjected(const Envelope::ProjectedNotebook& p)
{
    WorkspaceNotebook n;
    n.id = p.id;
    n.workspaceID = p.workspaceID;
    n.title = p.title;
    n.createdAt = p.createdAt;
    n.updatedAt = p.updatedAt;
    // Also positional: the two saved flags are adjacent bools, and the two dates are adjacent as
    // well, so a reordered struct would mix them up without an error.
    for (const auto& q : p.questions)
        n.questions.push_back(WorkspaceQuestion{q.id, q.canvasID, q.text, q.answerText, q.answerStatus,
                                                q.savedAsFlashcard, q.savedAsNote, q.createdAt, q.updatedAt});
    for (const auto& s : p.sources)
        n.sources.push_back(sourceFrom(s));
    n.noteCount = p.noteCount;
    n.cardCount = p.cardCount;
    for (const auto& t : p.topics)
        n.topics.push_back(WorkspaceTopic{t.id, t.canvasID, t.title, t.status, t.reason});
    // These are set on every conversion, even to 0, so unresolvedCount() and dueCount() return the
    // backend's figures for such a notebook and never recount its questions.
    n.projectedLastActiveAt = p.lastActiveAt;
    n.projectedUnresolvedCount = p.unresolvedCount;
    n.projectedDueCount = p.dueCount;
    return n;
}

// Builds the screen form without looking at the contract version, which the payload does not
// carry; the check belongs on the envelope beforehand.
WorkspaceProjection WorkspaceProjection::fromPayload(const Envelope::Payload& payload)
{
    WorkspaceProjection out;
    const auto& w = payload.workspace;
    out.workspace = Workspace{w.id, w.name, w.gradientIndex, w.createdAt, w.updatedAt};
    for (const auto& n : payload.notebooks)
        out.notebooks.push_back(workspaceNotebookFromProjected(n));
    // A source listed both here and in a notebook ends up as two independent copies.
    for (const auto& s : payload.sources)
        out.sources.push_back(sourceFrom(s));
    out.metrics = payload.metrics;
    out.fetchedAt = payload.fetchedAt;
    return out;
}

namespace workspaceSection {
QList<WorkspaceSection> allCases()
{
    // fromRawValue searches this list, so a section left out of it could be written as text but
    // not read back.
    return {WorkspaceSection::overview, WorkspaceSection::sources, WorkspaceSection::notes,
            WorkspaceSection::review,   WorkspaceSection::quizzes, WorkspaceSection::media};
}

QString rawValue(WorkspaceSection section)
{
    // These words are matched when text is read back, so changing one makes text stored or linked
    // under the old word unreadable.
    switch (section) {
    case WorkspaceSection::overview: return QStringLiteral("Overview");
    case WorkspaceSection::sources: return QStringLiteral("Sources");
    case WorkspaceSection::notes: return QStringLiteral("Notes");
    case WorkspaceSection::review: return QStringLiteral("Review");
    case WorkspaceSection::quizzes: return QStringLiteral("Quizzes");
    case WorkspaceSection::media: return QStringLiteral("Media");
    }
    // Reached only by a value outside the enumerators, which yields a null string.
    return {};
}

std::optional<WorkspaceSection> fromRawValue(const QString& text)
{
    // Tries each section's text in turn: "Sources" is found, while "sources" matches nothing and
    // gives nullopt.
    for (WorkspaceSection s : allCases())
        if (rawValue(s) == text)
            return s;
    return std::nullopt;
}

WorkspaceSection decode(const JsonValueRef& ref)
{
    const auto section = fromRawValue(ref.string());
    // The dereference below relies on throwCorrupted leaving by exception, because reading an
    // empty optional is undefined.
    if (!section)
        ref.throwCorrupted(QStringLiteral("Cannot initialize WorkspaceSection from invalid String value %1")
                               .arg(ref.string()));
    return *section;
}
} // namespace workspaceSection

size_t qHash(WorkspaceSection section, size_t seed) noexcept
{
    // Hashes the text and not the enumerator's number, so the hash does not depend on the order in
    // which the sections are declared.
    return qHash(workspaceSection::rawValue(section), seed);
}

} // namespace tovan
