/*
 * Turns a workspace's quiz overview from JSON into value structs and back.
 * WorkspaceQuizSnapshot::decode is the entry point: it reads its own scalars and hands the nested
 * workspace, canvas, principle and assessment values to their own decode methods, and encode walks
 * the same tree in the other direction. The key strings are written out once in each direction, so
 * a renamed key has to change in both methods of its struct or a cached snapshot no longer reads
 * back.
 */
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include "foundation/WireCoding.h"

namespace tovan {

QuizWorkspaceIdentity QuizWorkspaceIdentity::decode(const JsonValueRef& ref)
{
    return {ref["id"].uuid(), ref["name"].string()};
}

OrderedJsonObject QuizWorkspaceIdentity::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("name", name);
    return o;
}

QuizCanvasChoice QuizCanvasChoice::decode(const JsonValueRef& ref) { return {ref["id"].uuid(), ref["title"].string()}; }

OrderedJsonObject QuizCanvasChoice::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    return o;
}

QuizPrincipleChoice QuizPrincipleChoice::decode(const JsonValueRef& ref)
{
    // The braces fill the members by position, in the order the struct declares them. id and
    // canvasId share a type, as do title and reason, so reordering the members would still compile
    // and swap their values.
    return {ref["id"].uuid(), ref["canvasId"].uuid(), ref["title"].string(), ref["reason"].string()};
}

OrderedJsonObject QuizPrincipleChoice::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("canvasId", wire::uuidText(canvasId));
    o.insert("title", title);
    o.insert("reason", reason);
    return o;
}

SavedAssessment SavedAssessment::decode(const JsonValueRef& ref)
{
    SavedAssessment s;
    s.id = ref["id"].uuid();
    s.title = ref["title"].string();
    s.difficulty = decodeQuizEnum<QuizDifficulty>(ref["difficulty"]);
    s.questionCount = ref["questionCount"].integer();
    s.createdAt = ref["createdAt"].date();
    s.deliveryMode = decodeQuizEnum<QuizDeliveryMode>(ref["deliveryMode"]);
    s.timeLimitSeconds = ref["timeLimitSeconds"].optionalInteger();
    s.completedAttemptCount = ref["completedAttemptCount"].integer();
    // Both attempt ids are optional, and nothing here ties them to completedAttemptCount; a caller
    // has to test each one before using it.
    s.latestCompletedAttemptId = ref["latestCompletedAttemptId"].optionalUuid();
    s.activeAttemptId = ref["activeAttemptId"].optionalUuid();
    return s;
}

OrderedJsonObject SavedAssessment::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("difficulty", rawValue(difficulty));
    o.insert("questionCount", questionCount);
    o.insert("createdAt", wire::dateText(createdAt));
    o.insert("deliveryMode", rawValue(deliveryMode));
    wire::insertIf(o, "timeLimitSeconds", timeLimitSeconds);
    o.insert("completedAttemptCount", completedAttemptCount);
    wire::insertIf(o, "latestCompletedAttemptId", latestCompletedAttemptId);
    wire::insertIf(o, "activeAttemptId", activeAttemptId);
    return o;
}

WorkspaceQuizSnapshot WorkspaceQuizSnapshot::decode(const JsonValueRef& ref)
{
    WorkspaceQuizSnapshot s;
    // The version is stored as received and is not compared with the struct's default of 1 here.
    s.schemaVersion = ref["schemaVersion"].integer();
    s.workspace = QuizWorkspaceIdentity::decode(ref["workspace"]);
    s.canvases = ref["canvases"].arrayOf<QuizCanvasChoice>();
    s.principles = ref["principles"].arrayOf<QuizPrincipleChoice>();
    s.savedAssessments = ref["savedAssessments"].arrayOf<SavedAssessment>();
    s.sourceReadiness = decodeQuizEnum<QuizSourceReadiness>(ref["sourceReadiness"]);
    // This total is read from its own key, not taken from the length of savedAssessments, so the
    // two can differ.
    s.totalSavedAssessmentCount = ref["totalSavedAssessmentCount"].integer();
    s.fetchedAt = ref["fetchedAt"].optionalDate();
    return s;
}

OrderedJsonObject WorkspaceQuizSnapshot::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("workspace", workspace.encode());
    o.insert("canvases", wire::encodedArray(canvases));
    o.insert("principles", wire::encodedArray(principles));
    o.insert("savedAssessments", wire::encodedArray(savedAssessments));
    o.insert("sourceReadiness", rawValue(sourceReadiness));
    o.insert("totalSavedAssessmentCount", totalSavedAssessmentCount);
    wire::insertIf(o, "fetchedAt", fetchedAt);
    return o;
}

// Covers the same members as the defaulted operator==, so equal choices hash alike. A member that
// equality ignores must not be added here, or equal values could land in different buckets.
size_t qHash(const QuizCanvasChoice& choice, size_t seed) { return qHashMulti(seed, choice.id, choice.title); }

size_t qHash(const QuizPrincipleChoice& choice, size_t seed)
{
    return qHashMulti(seed, choice.id, choice.canvasId, choice.title, choice.reason);
}

} // namespace tovan
