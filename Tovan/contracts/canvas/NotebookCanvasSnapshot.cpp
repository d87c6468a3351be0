/*
 * Converts a complete notebook canvas to and from JSON, together with the small workspace,
 * notebook and source summaries nested in it. The snapshot's decode pulls each section from its
 * key and leaves the elements to their own types; encode mirrors it key by key. Sections refer to
 * each other by id, and those references are carried as they are, neither resolved nor checked
 * here. A new field has to be added to both directions, or it is lost in a round trip.
 */
#include "contracts/canvas/NotebookCanvasSnapshot.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasWorkspaceSummary CanvasWorkspaceSummary::decode(const JsonValueRef& ref)
{
    CanvasWorkspaceSummary w;
    w.id = ref["id"].uuid();
    w.name = ref["name"].string();
    return w;
}

OrderedJsonObject CanvasWorkspaceSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("name", name);
    return o;
}

CanvasNotebookSummary CanvasNotebookSummary::decode(const JsonValueRef& ref)
{
    CanvasNotebookSummary n;
    n.id = ref["id"].uuid();
    // Copied from the notebook's own object; it is not compared with the id of the workspace
    // decoded beside it.
    n.workspaceId = ref["workspaceId"].uuid();
    n.title = ref["title"].string();
    n.createdAt = ref["createdAt"].date();
    n.updatedAt = ref["updatedAt"].date();
    return n;
}

OrderedJsonObject CanvasNotebookSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("workspaceId", wire::uuidText(workspaceId));
    o.insert("title", title);
    // Times pass through the shared date text helper, as in CanvasQuestion, so every date written
    // directly here has the same format.
    o.insert("createdAt", wire::dateText(createdAt));
    o.insert("updatedAt", wire::dateText(updatedAt));
    return o;
}

CanvasSourceSummary CanvasSourceSummary::decode(const JsonValueRef& ref)
{
    CanvasSourceSummary s;
    s.id = ref["id"].uuid();
    s.workspaceId = ref["workspaceId"].uuid();
    s.title = ref["title"].string();
    s.mimeType = ref["mimeType"].string();
    s.available = ref["available"].boolean();
    // The readiness flag is taken as sent and not worked out from the statuses or counts below.
    // Code that changes a count must therefore set the flag itself if it should follow.
    s.citationReady = ref["citationReady"].boolean();
    s.chunkStatus = ref["chunkStatus"].string();
    s.embeddingStatus = ref["embeddingStatus"].string();
    // Both counts are independent numbers here: 12 chunks with 5 embedded are stored just so, and
    // no progress figure is derived.
    s.chunkCount = ref["chunkCount"].integer();
    s.embeddedChunkCount = ref["embeddedChunkCount"].integer();
    return s;
}

OrderedJsonObject CanvasSourceSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("workspaceId", wire::uuidText(workspaceId));
    o.insert("title", title);
    o.insert("mimeType", mimeType);
    o.insert("available", available);
    o.insert("citationReady", citationReady);
    o.insert("chunkStatus", chunkStatus);
    o.insert("embeddingStatus", embeddingStatus);
    o.insert("chunkCount", chunkCount);
    o.insert("embeddedChunkCount", embeddedChunkCount);
    return o;
}

NotebookCanvasSnapshot NotebookCanvasSnapshot::decode(const JsonValueRef& ref)
{
    NotebookCanvasSnapshot s;
    s.schemaVersion = ref["schemaVersion"].integer();
    // The two contract versions are separate optional texts, so one can be set without the other.
    s.contractVersion = ref["contractVersion"].optionalString();
    s.learningRecordContractVersion = ref["learningRecordContractVersion"].optionalString();
    s.workspace = CanvasWorkspaceSummary::decode(ref["workspace"]);
    s.notebook = CanvasNotebookSummary::decode(ref["notebook"]);
    // Questions keep the order of the array. Creation order needs a separate call to
    // CanvasQuestion::sortByCreation.
    s.questions = ref["questions"].arrayOf<CanvasQuestion>();
    s.workspaceSources = ref["workspaceSources"].arrayOf<CanvasSourceSummary>();
    // Holds ids only. To get a title or status, look the id up in workspaceSources, and allow for
    // it not being found, since membership is not checked.
    s.linkedSourceIds = wire::uuidList(ref["linkedSourceIds"]);
    s.followups = ref["followups"].arrayOf<CanvasFollowupRecord>();
    s.citations = ref["citations"].arrayOf<CanvasCitation>();
    s.notes = ref["notes"].arrayOf<CanvasNoteBlock>();
    s.noteEvidence = ref["noteEvidence"].arrayOf<CanvasNoteEvidence>();
    s.principles = ref["principles"].arrayOf<CanvasPrinciple>();
    s.principleEvidence = ref["principleEvidence"].arrayOf<CanvasPrincipleEvidence>();
    // These are the events that the projections below name by id. Index them with
    // principleEventsByID before resolving a record.
    s.principleEvents = ref["principleEvents"].arrayOf<CanvasPrincipleEvent>();
    // Unset means that no projections were given, while an empty list means that they were given
    // and there are none; the optional keeps the two apart.
    s.evidenceProjections = ref["evidenceProjections"].optional(
        [](const JsonValueRef& a) { return a.arrayOf<CanvasPrincipleEvidenceProjectionRecord>(); });
    s.evidencePolicy = ref["evidencePolicy"].optional(
        [](const JsonValueRef& p) { return CanvasPrincipleEvidencePolicy::decode(p); });
    // The key differs from the projectedAt of CanvasPrinciplesResponse, so code moving data
    // between the two must map the name. The same holds for principleEvidence, which is called
    // evidence there.
    s.evidenceProjectedAt = ref["evidenceProjectedAt"].optionalDate();
    s.gaps = ref["gaps"].arrayOf<CanvasLearningGap>();
    s.questionGapContexts = ref["questionGapContexts"].optional(
        [](const JsonValueRef& a) { return a.arrayOf<CanvasQuestionGapContext>(); });
    return s;
}

OrderedJsonObject NotebookCanvasSnapshot::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    wire::insertIf(o, "learningRecordContractVersion", learningRecordContractVersion);
    o.insert("workspace", workspace.encode());
    o.insert("notebook", notebook.encode());
    // Required lists are written even when empty, because decode reads their keys without the
    // optional wrapper.
    o.insert("questions", wire::encodedArray(questions));
    o.insert("workspaceSources", wire::encodedArray(workspaceSources));
    o.insert("linkedSourceIds", wire::uuidArray(linkedSourceIds));
    o.insert("followups", wire::encodedArray(followups));
    o.insert("citations", wire::encodedArray(citations));
    o.insert("notes", wire::encodedArray(notes));
    o.insert("noteEvidence", wire::encodedArray(noteEvidence));
    o.insert("principles", wire::encodedArray(principles));
    o.insert("principleEvidence", wire::encodedArray(principleEvidence));
    o.insert("principleEvents", wire::encodedArray(principleEvents));
    // Each of these optional sections is tested on its own, so projections can be written without
    // a policy and the reverse.
    if (evidenceProjections)
        o.insert("evidenceProjections", wire::encodedArray(*evidenceProjections));
    if (evidencePolicy)
        o.insert("evidencePolicy", evidencePolicy->encode());
    wire::insertIf(o, "evidenceProjectedAt", evidenceProjectedAt);
    o.insert("gaps", wire::encodedArray(gaps));
    // Dereferenced only after the test, as reading an unset optional is undefined behaviour.
    if (questionGapContexts)
        o.insert("questionGapContexts", wire::encodedArray(*questionGapContexts));
    return o;
}

} // namespace tovan
