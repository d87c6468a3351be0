/*
 * Reads and writes the home dashboard and the records nested in it. The dashboard's decode hands
 * each section to that section's own decoder, and its encode gathers their objects under the same
 * keys. Three local helpers carry the lists: one reads integers, one writes them, and one writes
 * records that can encode themselves. Ids go out as upper-case text and time points as ISO 8601
 * text, while the calendar day fields stay plain strings throughout.
 */
#include "contracts/home/HomeDashboard.h"

#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QSet>

namespace tovan {

namespace {
// A qint64 has no decode of its own, so the element reader is passed in; the record lists below
// need none.
QList<qint64> integers(const JsonValueRef& ref)
{
    return ref.arrayOf<qint64>([](const JsonValueRef& r) { return r.integer(); });
}

JsonWriterValue::Array integerArray(const QList<qint64>& values)
{
    JsonWriterValue::Array out;
    for (qint64 v : values)
        out.emplace_back(v);
    return out;
}

// Works for a type whose const encode() gives something the writer array can be built from, as the
// four record types of the dashboard do. An empty list gives an empty array, so the key is still
// written.
template <typename T> JsonWriterValue::Array objects(const QList<T>& values)
{
    JsonWriterValue::Array out;
    for (const T& v : values)
        out.emplace_back(v.encode());
    return out;
}
} // namespace

HomeWorkspace HomeWorkspace::decode(const JsonValueRef& ref)
{
    HomeWorkspace w;
    w.id = ref["id"].uuid();
    w.name = ref["name"].string();
    w.gradientIndex = ref["gradientIndex"].integer();
    // The only field of a workspace that may be missing; encode leaves the key out again when it
    // is unset.
    w.focus = ref["focus"].optionalString();
    w.lastActivityAt = ref["lastActivityAt"].date();
    w.notebookCount = ref["notebookCount"].integer();
    w.sourceCount = ref["sourceCount"].integer();
    w.questionCount = ref["questionCount"].integer();
    return w;
}

OrderedJsonObject HomeWorkspace::encode() const
{
    OrderedJsonObject o;
    // Letter case matters only in the text: QUuid compares by value, so an id read in lower case
    // and written in upper case is still the same id.
    o.insert("id", uuid::upper(id));
    o.insert("name", name);
    o.insert("gradientIndex", gradientIndex);
    if (focus)
        o.insert("focus", *focus);
    o.insert("lastActivityAt", iso8601::format(lastActivityAt));
    o.insert("notebookCount", notebookCount);
    o.insert("sourceCount", sourceCount);
    o.insert("questionCount", questionCount);
    return o;
}

HomeQuestion HomeQuestion::decode(const JsonValueRef& ref)
{
    HomeQuestion q;
    q.id = ref["id"].uuid();
    // The keys in this contract end in "ID", while the search and export contracts write
    // "workspaceId" and "id"; the lookup needs the exact spelling.
    q.workspaceID = ref["workspaceID"].uuid();
    q.notebookID = ref["notebookID"].uuid();
    q.text = ref["text"].string();
    // Kept as free text, so an unfamiliar status does not stop the question from being read.
    q.status = ref["status"].string();
    q.createdAt = ref["createdAt"].date();
    q.updatedAt = ref["updatedAt"].date();
    return q;
}

OrderedJsonObject HomeQuestion::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("workspaceID", uuid::upper(workspaceID));
    o.insert("notebookID", uuid::upper(notebookID));
    o.insert("text", text);
    o.insert("status", status);
    o.insert("createdAt", iso8601::format(createdAt));
    o.insert("updatedAt", iso8601::format(updatedAt));
    return o;
}

// Keeps the first question for each id and the order of first appearance. Ids A, B, A give A, B,
// and the second A is dropped even if its text or updatedAt differs, so put the preferred copy
// first. The input list is left unchanged.
QList<HomeQuestion> HomeQuestion::deduplicated(const QList<HomeQuestion>& questions)
{
    // The set answers whether an id was met, while the list holds the order that a QSet would
    // lose.
    QSet<QUuid> seen;
    QList<HomeQuestion> out;
    for (const HomeQuestion& q : questions) {
        if (seen.contains(q.id))
            continue;
        seen.insert(q.id);
        out.push_back(q);
    }
    return out;
}

SavedLaterItem SavedLaterItem::decode(const JsonValueRef& ref)
{
    SavedLaterItem s;
    s.id = ref["id"].uuid();
    // A saved item may belong to no workspace or notebook, so both ids can be unset, and encode
    // then omits their keys.
    s.workspaceID = ref["workspaceID"].optionalUuid();
    s.notebookID = ref["notebookID"].optionalUuid();
    s.text = ref["text"].string();
    s.metadata = ref["metadata"].string();
    s.done = ref["done"].boolean();
    return s;
}

OrderedJsonObject SavedLaterItem::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    if (workspaceID)
        o.insert("workspaceID", uuid::upper(*workspaceID));
    if (notebookID)
        o.insert("notebookID", uuid::upper(*notebookID));
    o.insert("text", text);
    o.insert("metadata", metadata);
    o.insert("done", done);
    return o;
}

// Reads the same five counters three times over: a total, a count for the week and a list of
// integers under the Spark key. A new counter needs all three here and in encode.
HomeStats HomeStats::decode(const JsonValueRef& ref)
{
    HomeStats s;
    s.workspaces = ref["workspaces"].integer();
    s.questions = ref["questions"].integer();
    s.flashcards = ref["flashcards"].integer();
    s.tangents = ref["tangents"].integer();
    s.sources = ref["sources"].integer();
    s.workspacesThisWeek = ref["workspacesThisWeek"].integer();
    s.questionsThisWeek = ref["questionsThisWeek"].integer();
    s.flashcardsThisWeek = ref["flashcardsThisWeek"].integer();
    s.tangentsThisWeek = ref["tangentsThisWeek"].integer();
    s.sourcesThisWeek = ref["sourcesThisWeek"].integer();
    // The lists are taken at whatever length they arrive, so code that draws them must cope with
    // an empty one and not assume equal lengths.
    s.workspaceSpark = integers(ref["workspaceSpark"]);
    s.questionSpark = integers(ref["questionSpark"]);
    s.flashcardSpark = integers(ref["flashcardSpark"]);
    s.tangentSpark = integers(ref["tangentSpark"]);
    s.sourceSpark = integers(ref["sourceSpark"]);
    return s;
}

OrderedJsonObject HomeStats::encode() const
{
    OrderedJsonObject o;
    o.insert("workspaces", workspaces);
    o.insert("questions", questions);
    o.insert("flashcards", flashcards);
    o.insert("tangents", tangents);
    o.insert("sources", sources);
    o.insert("workspacesThisWeek", workspacesThisWeek);
    o.insert("questionsThisWeek", questionsThisWeek);
    o.insert("flashcardsThisWeek", flashcardsThisWeek);
    o.insert("tangentsThisWeek", tangentsThisWeek);
    o.insert("sourcesThisWeek", sourcesThisWeek);
    o.insert("workspaceSpark", integerArray(workspaceSpark));
    o.insert("questionSpark", integerArray(questionSpark));
    o.insert("flashcardSpark", integerArray(flashcardSpark));
    o.insert("tangentSpark", integerArray(tangentSpark));
    o.insert("sourceSpark", integerArray(sourceSpark));
    return o;
}

HomeStreak HomeStreak::decode(const JsonValueRef& ref)
{
    HomeStreak s;
    // Both numbers are kept as sent; best is not raised when current is larger.
    s.current = ref["current"].integer();
    s.best = ref["best"].integer();
    return s;
}

OrderedJsonObject HomeStreak::encode() const
{
    OrderedJsonObject o;
    o.insert("current", current);
    o.insert("best", best);
    return o;
}

ActivityDay ActivityDay::decode(const JsonValueRef& ref)
{
    ActivityDay d;
    // The day stays text and is not parsed, so a malformed day passes through here and no time
    // zone is applied.
    d.date = ref["date"].string();
    d.count = ref["count"].integer();
    // Strings, like integers, need an explicit element reader.
    d.workspaceNames = ref["workspaceNames"].arrayOf<QString>([](const JsonValueRef& r) { return r.string(); });
    return d;
}

OrderedJsonObject ActivityDay::encode() const
{
    OrderedJsonObject o;
    o.insert("date", date);
    o.insert("count", count);
    JsonWriterValue::Array names;
    for (const QString& n : workspaceNames)
        names.emplace_back(n);
    // Moved to spare a copy of the array, so names must not be read after this line.
    o.insert("workspaceNames", std::move(names));
    return o;
}

// Builds the dashboard section by section from one JSON object. The sections are read
// independently, so nothing here checks that a question's workspaceID matches a listed workspace
// or that the stats agree with the lists.
HomeDashboard HomeDashboard::decode(const JsonValueRef& ref)
{
    HomeDashboard d;
    d.userName = ref["userName"].string();
    // A plain string, unlike fetchedAt below, which is read as a point in time.
    d.today = ref["today"].string();
    d.greeting = ref["greeting"].string();
    d.activityInsight = ref["activityInsight"].string();
    d.workspaces = ref["workspaces"].arrayOf<HomeWorkspace>();
    d.questions = ref["questions"].arrayOf<HomeQuestion>();
    // A separate list from questions, and the same question may stand in both. Neither is
    // deduplicated here; a caller that joins them can pass the result to
    // HomeQuestion::deduplicated.
    d.searchQuestions = ref["searchQuestions"].arrayOf<HomeQuestion>();
    d.savedLater = ref["savedLater"].arrayOf<SavedLaterItem>();
    d.stats = HomeStats::decode(ref["stats"]);
    d.streak = HomeStreak::decode(ref["streak"]);
    d.activity = ref["activity"].arrayOf<ActivityDay>();
    d.fetchedAt = ref["fetchedAt"].date();
    return d;
}

// Writes each of the twelve keys without a condition, even for empty lists. The optional keys are
// found only inside the nested workspace and saved item objects.
OrderedJsonObject HomeDashboard::encode() const
{
    OrderedJsonObject o;
    o.insert("userName", userName);
    o.insert("today", today);
    o.insert("greeting", greeting);
    o.insert("activityInsight", activityInsight);
    o.insert("workspaces", objects(workspaces));
    o.insert("questions", objects(questions));
    o.insert("searchQuestions", objects(searchQuestions));
    o.insert("savedLater", objects(savedLater));
    o.insert("stats", stats.encode());
    o.insert("streak", streak.encode());
    o.insert("activity", objects(activity));
    o.insert("fetchedAt", iso8601::format(fetchedAt));
    return o;
}

} // namespace tovan
