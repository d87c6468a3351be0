/*
 * Builds replies from small pieces that share the id constants below, so ids agree wherever one
 * reply or piece refers to another. Whole replies pass through withContract, while the pieces
 * nested in them, and the restoration record, are returned bare. The session reply is the largest:
 * it joins an item, a result and a history entry from their own builders. Each call returns a
 * fresh object, so a case can change its copy without touching another's.
 */
#pragma once

// Valid assessment replies as QJsonObjects, each with the four contract keys at its top level, so a
// case can edit one key (TestJson's `edited` takes a dotted path such as "items.0.citations.0.title").

#include "TestJson.h"

#include "foundation/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace tovan::test::quiz {

// Ids written in lower case in the replies, as a backend may; the client writes them upper-case.
inline const QString workspaceText = QStringLiteral("a0a0a0a0-0000-4000-8000-00000000000a");
// Differs from its partner only in the last digit, as the other pairs here do, so a comparison has
// to read the whole id to tell them apart.
inline const QString otherWorkspaceText = QStringLiteral("a0a0a0a0-0000-4000-8000-00000000000b");
inline const QString quizText = QStringLiteral("b1b1b1b1-0000-4000-8000-00000000000a");
inline const QString otherQuizText = QStringLiteral("b1b1b1b1-0000-4000-8000-00000000000b");
inline const QString attemptText = QStringLiteral("c2c2c2c2-0000-4000-8000-00000000000a");
// Serves as the earlier, completed attempt: the saved assessment's latest completed one, the
// session attempt's parent and the history entry's own id.
inline const QString otherAttemptText = QStringLiteral("c2c2c2c2-0000-4000-8000-00000000000b");
inline const QString itemText = QStringLiteral("d3d3d3d3-0000-4000-8000-00000000000a");
// Also stands in sessionJson as a sourceResponseId, where it names a response and not an item.
inline const QString secondItemText = QStringLiteral("d3d3d3d3-0000-4000-8000-00000000000b");
inline const QString canvasText = QStringLiteral("e4e4e4e4-0000-4000-8000-00000000000a");
inline const QString principleText = QStringLiteral("f5f5f5f5-0000-4000-8000-00000000000a");

// Parsing ignores letter case, so ids compared as QUuid match whether written in lower or upper
// case, which a comparison of the strings would not. Malformed text gives a null QUuid, not a
// failure.
inline QUuid id(const QString& text) { return QUuid::fromString(text); }

// The keys of an encoded record in the order they are written.
inline QStringList keysInOrder(const OrderedJsonObject& o)
{
    // Takes an OrderedJsonObject because a QJsonObject keeps its keys sorted and could not show
    // the order of writing.
    QStringList keys;
    for (const auto& [key, value] : o.entries())
        keys.append(key);
    return keys;
}

// Insert replaces a value already there, so a case that needs a wrong version must edit the object
// after this call, not before.
inline QJsonObject withContract(QJsonObject o)
{
    o.insert("schemaVersion", 1);
    o.insert("contractVersion", "assessment-v1");
    o.insert("generatorVersion", "grounded-quiz-v2");
    o.insert("graderVersion", "grounded-quiz-grader-v1");
    return o;
}

// The full form of a saved assessment: it has a time limit, a finished attempt and one still
// active, each under its own id, so mixing up the two attempts shows.
inline QJsonObject savedAssessmentJson()
{
    return QJsonObject{{"id", quizText},
                       {"title", "Cells, practice test"},
                       {"difficulty", "hard"},
                       {"questionCount", 5},
                       {"createdAt", "2026-03-01T09:00:00Z"},
                       {"deliveryMode", "practice_test"},
                       {"timeLimitSeconds", 1200},
                       {"completedAttemptCount", 2},
                       {"latestCompletedAttemptId", otherAttemptText},
                       {"activeAttemptId", attemptText}};
}

inline QJsonObject snapshotJson()
{
    // The second saved assessment is the sparse form: it has no time limit and no attempt ids,
    // matching its zero completed attempts. Its createdAt carries an offset, and 09:00 at +02:00
    // is 07:00 UTC, so a reader that drops the offset is two hours out. The total of 2 equals the
    // length of the list; a case that adds or removes an entry has to change both.
    return withContract(QJsonObject{
        {"workspace", QJsonObject{{"id", workspaceText}, {"name", "Biology"}}},
        {"canvases", QJsonArray{QJsonObject{{"id", canvasText}, {"title", "Cells"}}}},
        {"principles", QJsonArray{QJsonObject{{"id", principleText},
                                              {"canvasId", canvasText},
                                              {"title", "Membranes select"},
                                              {"reason", "Asked twice"}}}},
        {"savedAssessments",
         QJsonArray{savedAssessmentJson(),
                    QJsonObject{{"id", otherQuizText},
                                {"title", "Quick quiz"},
                                {"difficulty", "easy"},
                                {"questionCount", 3},
                                {"createdAt", "2026-03-02T09:00:00+02:00"},
                                {"deliveryMode", "quiz"},
                                {"completedAttemptCount", 0}}}},
        {"sourceReadiness", "ready"},
        {"totalSavedAssessmentCount", 2},
        {"fetchedAt", "2026-03-03T10:00:00Z"}});
}

// The default role suits a session item; responseResultJson passes "supporting" to cover the other
// value.
inline QJsonObject principleProvenanceJson(const QString& role = QStringLiteral("target"))
{
    return QJsonObject{{"id", principleText},
                       {"title", "Membranes select"},
                       {"canvasId", canvasText},
                       {"rootQuestionId", "e4e4e4e4-0000-4000-8000-0000000000f1"},
                       {"role", role}};
}

inline QJsonObject sessionItemJson(const QString& itemId = itemText)
{
    // The choice "Selects" is repeated as the selected and correct answer in resultJson and as the
    // draft's choice in sessionJson, so a rewording has to reach all of them. Only the id varies
    // with the argument: two items built here share position 1 unless a case edits it.
    return QJsonObject{
        {"id", itemId},
        {"position", 1},
        {"type", "multiple_choice"},
        {"question", "What does a membrane do?"},
        {"choices", QJsonArray{"Selects", "Stores"}},
        {"citations", QJsonArray{QJsonObject{{"chunkId", "99999999-0000-4000-8000-000000000001"},
                                             {"sourceId", "99999999-0000-4000-8000-000000000002"},
                                             {"title", "Cell biology"},
                                             {"pageNumber", 12},
                                             {"quote", "The membrane is selective."}}}},
        {"principles", QJsonArray{principleProvenanceJson()}}};
}

inline QJsonObject resultJson()
{
    // The itemCount of 2 is a stated value, and items holds one entry, so a reader that counts the
    // list gets a different number. The empty missingConcepts list differs from the graded
    // response in sessionJson, which names "selectivity" for the same item. In the gap,
    // principleTopicId and its snapshot hold the same id; edit one to see which is read.
    return QJsonObject{
        {"attemptId", attemptText},
        {"supportedCount", 1},
        {"itemCount", 2},
        {"items", QJsonArray{QJsonObject{{"itemId", itemText},
                                         {"result", "correct"},
                                         {"responseText", ""},
                                         {"selectedChoice", "Selects"},
                                         {"correctAnswer", "Selects"},
                                         {"feedback", "Right."},
                                         {"missingConcepts", QJsonArray{}},
                                         {"targetPrincipleId", principleText}}}},
        {"gaps", QJsonArray{QJsonObject{{"id", "88888888-0000-4000-8000-000000000001"},
                                        {"principleGapId", "88888888-0000-4000-8000-000000000002"},
                                        {"principleTopicId", principleText},
                                        {"principleTopicIdSnapshot", principleText},
                                        {"principleTitle", "Membranes select"},
                                        {"gapKind", "prerequisite"},
                                        {"reason", "Missed twice"},
                                        {"position", 3},
                                        {"triggeringResponseIds", QJsonArray{"88888888-0000-4000-8000-000000000003"}}}}}};
}

inline QJsonObject historyEntryJson()
{
    // The score agrees with the counts: 1 of 2 is 50 percent. Change them together.
    return QJsonObject{{"attemptId", otherAttemptText},
                       {"parentAttemptId", attemptText},
                       {"retakeMode", "missed"},
                       {"completedAt", "2026-03-02T11:00:00Z"},
                       {"supportedCount", 1},
                       {"itemCount", 2},
                       {"scorePercent", 50}};
}

// A graded practice test with one item, one draft, one graded response and one past attempt.
inline QJsonObject sessionJson()
{
    // The times fit each other: serverNow is 10:00 and the deadline 10:20, which is the whole
    // limit of 1200 seconds, and the draft was saved a minute before grading. The same attempt id
    // stands at the top level, in the attempt and in the result, and the quiz id is repeated as
    // the attempt's quizSetId; a mismatch case edits one of them. The item's position is 0 inside
    // the attempt but 1 in the item itself, so the two fields can be told apart.
    return withContract(QJsonObject{
        {"serverNow", "2026-03-03T10:00:00Z"},
        {"quiz", QJsonObject{{"id", quizText},
                             {"workspaceId", workspaceText},
                             {"canvasId", canvasText},
                             {"title", "Cells, practice test"},
                             {"difficulty", "hard"},
                             {"questionCount", 2},
                             {"deliveryMode", "practice_test"},
                             {"timeLimitSeconds", 1200},
                             {"createdAt", "2026-03-01T09:00:00Z"}}},
        {"attempt", QJsonObject{{"id", attemptText},
                                {"quizSetId", quizText},
                                {"mode", "practice_test"},
                                {"status", "completed"},
                                {"parentAttemptId", otherAttemptText},
                                {"retakeMode", "full"},
                                {"currentPosition", 1},
                                {"timeLimitSeconds", 1200},
                                {"deadlineAt", "2026-03-03T10:20:00Z"},
                                {"graderVersion", "grounded-quiz-grader-v1"},
                                {"items", QJsonArray{QJsonObject{{"itemId", itemText},
                                                                 {"position", 0},
                                                                 {"sourceResponseId", secondItemText}}}},
                                {"drafts", QJsonArray{QJsonObject{{"itemId", itemText},
                                                                  {"responseText", ""},
                                                                  {"selectedChoice", "Selects"},
                                                                  {"gradingStatus", "graded"},
                                                                  {"savedAt", "2026-03-03T09:59:00Z"},
                                                                  {"revision", 3}}}}}},
        {"items", QJsonArray{sessionItemJson()}},
        {"gradedResponses", QJsonArray{QJsonObject{{"itemId", itemText},
                                                   {"result", "correct"},
                                                   {"feedback", "Right."},
                                                   {"missingConcepts", QJsonArray{"selectivity"}},
                                                   {"gradedAt", "2026-03-03T10:00:00Z"}}}},
        {"result", resultJson()},
        {"history", QJsonArray{historyEntryJson()}},
        {"attemptId", attemptText},
        {"resumed", false}});
}

inline QJsonObject responseResultJson()
{
    // The gap refers to the same principle, canvas and root question as the provenance entry
    // beside it, and its id equals the principleGapId in resultJson. Here the principle's key is
    // principleId, where the result's gap uses principleTopicId.
    return withContract(QJsonObject{{"responseId", "77777777-0000-4000-8000-000000000001"},
                                    {"result", "incomplete"},
                                    {"feedback", "Partly."},
                                    {"missingConcepts", QJsonArray{"transport"}},
                                    {"correctAnswer", "It selects what passes."},
                                    {"principles", QJsonArray{principleProvenanceJson("supporting")}},
                                    {"gap", QJsonObject{{"id", "88888888-0000-4000-8000-000000000002"},
                                                        {"principleId", principleText},
                                                        {"canvasId", canvasText},
                                                        {"rootQuestionId", "e4e4e4e4-0000-4000-8000-0000000000f1"},
                                                        {"proposedQuestion", "What is diffusion?"}}},
                                    {"reused", false}});
}

inline QJsonObject draftSaveJson(const QString& itemId = itemText)
{
    // Follows on from sessionJson's draft: revision 4 comes after its 3, and savedAt is later. It
    // is also the opposite kind of answer, with text filled and the choice empty. Passing another
    // itemId gives a reply for an item the caller did not save.
    return withContract(QJsonObject{{"draft", QJsonObject{{"itemId", itemId},
                                                          {"responseText", "It filters"},
                                                          {"selectedChoice", ""},
                                                          {"savedAt", "2026-03-03T10:01:00Z"},
                                                          {"revision", 4}}},
                                    {"currentPosition", 1},
                                    {"serverNow", "2026-03-03T10:01:01Z"}});
}

inline QJsonObject generationJson()
{
    // Carries only the quiz's id and no questions, so a caller has to get the session from another
    // reply.
    return withContract(QJsonObject{{"quizSetId", quizText}, {"reused", false}});
}

inline QJsonObject pendingJson(const QString& attemptId = attemptText)
{
    // Has a status and no result; the argument allows a reply about a different attempt than the
    // one asked for.
    return withContract(QJsonObject{{"status", "grading"}, {"attemptId", attemptId}, {"reused", false}});
}

inline QJsonObject restorationJson()
{
    // Has no contract keys. The route is spelled "practiceTest", unlike the "practice_test" of the
    // delivery modes, so the two spellings can't be swapped. Its savedAt lies exactly a year
    // before the serverNow of sessionJson, which matters to a case that compares the two times.
    return QJsonObject{{"accountId", "0a0a0a0a-0000-4000-8000-0000000000aa"},
                       {"workspaceId", workspaceText},
                       {"quizSetId", quizText},
                       {"attemptId", attemptText},
                       {"route", "practiceTest"},
                       {"savedAt", "2025-03-03T10:00:00Z"}};
}

} // namespace tovan::test::quiz
