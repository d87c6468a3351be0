/*
 * Converts questions, sources, topics and notebooks to and from snake_case table rows, and derives
 * what is shown about a notebook from its contents. Dates pass through the shared rows helpers in
 * both directions. The counts prefer a figure set by the projection and otherwise work from the
 * question list. The hashes follow the defaulted equality operators, so a field added to a struct
 * has to stay consistent with both. The last functions turn a topic status into a sort rank and an
 * activity time into a short label.
 */
#include "contracts/workspaces/WorkspaceNotebook.h"

#include "contracts/workspaces/Workspace.h"
#include "foundation/LocaleDates.h"
#include "foundation/UuidText.h"

#include <QHashFunctions>

namespace tovan {

namespace {
qint64 msecs(const QDateTime& d) { return d.toMSecsSinceEpoch(); }

template <typename T> size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    // The presence flag goes in first, so an empty optional and one holding 0 feed different input
    // to the hash.
    seed = qHashMulti(seed, value.has_value() ? 1 : 0);
    if (value)
        seed = qHashMulti(seed, *value);
    return seed;
}
size_t hashOptionalDate(size_t seed, const std::optional<QDateTime>& value)
{
    // Reduces the date to its instant before hashing, which keeps the result in line with
    // QDateTime equality.
    return hashOptional(seed, value ? std::optional<qint64>(msecs(*value)) : std::nullopt);
}
template <typename T> size_t hashList(size_t seed, const QList<T>& list)
{
    // Each item's hash becomes the seed of the next, so order counts, as it does in QList
    // equality. Mixing in the size separates an empty list from no list at all, which matters when
    // several lists are hashed in a row.
    seed = qHashMulti(seed, list.size());
    for (const T& item : list)
        seed = qHash(item, seed);
    return seed;
}
} // namespace

WorkspaceQuestion WorkspaceQuestion::decode(const JsonValueRef& row)
{
    WorkspaceQuestion q;
    q.id = row["id"].uuid();
    q.canvasID = row["canvas_id"].uuid();
    q.text = row["question_text"].string();
    q.answerText = row["answer_text"].optionalString();
    q.answerStatus = row["answer_status"].string();
    q.savedAsFlashcard = row["saved_as_flashcard"].boolean();
    q.savedAsNote = row["saved_as_note"].boolean();
    q.createdAt = rows::date(row["created_at"]);
    q.updatedAt = rows::date(row["updated_at"]);
    return q;
}

OrderedJsonObject WorkspaceQuestion::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("canvas_id", uuid::upper(canvasID));
    o.insert("question_text", text);
    // A missing answer leaves the key out instead of writing a null; an empty but present answer
    // is still written.
    if (answerText)
        o.insert("answer_text", *answerText);
    o.insert("answer_status", answerStatus);
    o.insert("saved_as_flashcard", savedAsFlashcard);
    o.insert("saved_as_note", savedAsNote);
    o.insert("created_at", rows::dateText(createdAt));
    o.insert("updated_at", rows::dateText(updatedAt));
    return o;
}

WorkspaceSource WorkspaceSource::decode(const JsonValueRef& row)
{
    WorkspaceSource s;
    s.id = row["id"].uuid();
    s.title = row["title"].string();
    s.workspaceID = row["workspace_id"].uuid();
    s.mimeType = row["mime_type"].string();
    s.chunkStatus = row["chunk_status"].string();
    s.embeddingStatus = row["embedding_status"].string();
    s.createdAt = rows::date(row["created_at"]);
    s.deletedAt = rows::optionalDate(row["deleted_at"]);
    return s;
}

OrderedJsonObject WorkspaceSource::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("title", title);
    o.insert("workspace_id", uuid::upper(workspaceID));
    o.insert("mime_type", mimeType);
    o.insert("chunk_status", chunkStatus);
    o.insert("embedding_status", embeddingStatus);
    o.insert("created_at", rows::dateText(createdAt));
    // The key appears only for a source that has a deletion date.
    if (deletedAt)
        o.insert("deleted_at", rows::dateText(*deletedAt));
    return o;
}

WorkspaceTopic WorkspaceTopic::decode(const JsonValueRef& row)
{
    WorkspaceTopic t;
    t.id = row["id"].uuid();
    t.title = row["title"].string();
    t.status = row["status"].string();
    t.reason = row["reason"].string();
    t.canvasID = row["canvas_id"].uuid();
    return t;
}

OrderedJsonObject WorkspaceTopic::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("title", title);
    o.insert("status", status);
    o.insert("reason", reason);
    o.insert("canvas_id", uuid::upper(canvasID));
    return o;
}

WorkspaceNotebook WorkspaceNotebook::decode(const JsonValueRef& row)
{
    WorkspaceNotebook n;
    n.id = row["id"].uuid();
    n.title = row["title"].string();
    n.workspaceID = row["workspace_id"].uuid();
    n.createdAt = rows::date(row["created_at"]);
    n.updatedAt = rows::date(row["updated_at"]);
    return n;
}

// Writes the same five keys that decode reads. Questions, sources, topics, counts and projected
// values are dropped, so a notebook built from a projection does not survive a round trip through
// this form.
OrderedJsonObject WorkspaceNotebook::encode() const
{
    OrderedJsonObject o;
    o.insert("id", uuid::upper(id));
    o.insert("title", title);
    o.insert("workspace_id", uuid::upper(workspaceID));
    o.insert("created_at", rows::dateText(createdAt));
    o.insert("updated_at", rows::dateText(updatedAt));
    return o;
}

qint64 WorkspaceNotebook::unresolvedCount() const
{
    // A projected count wins even when it is 0 or disagrees with the question list; the loop runs
    // only for notebooks without one.
    if (projectedUnresolvedCount)
        return *projectedUnresolvedCount;
    qint64 count = 0;
    for (const WorkspaceQuestion& q : questions) {
        // A question is resolved only with status "ready" and an answer holding more than
        // whitespace. "ready" with an answer of two spaces still counts as unresolved.
        if (q.answerStatus != QLatin1String("ready") || !q.answerText || q.answerText->trimmed().isEmpty())
            ++count;
    }
    return count;
}

qint64 WorkspaceNotebook::dueCount() const
{
    if (projectedDueCount)
        return *projectedDueCount;
    // Without a projected figure, every question saved as a flashcard counts as due; no schedule
    // is consulted.
    qint64 count = 0;
    for (const WorkspaceQuestion& q : questions)
        if (q.savedAsFlashcard)
            ++count;
    return count;
}

std::optional<QString> WorkspaceNotebook::latestQuestionText() const
{
    if (questions.isEmpty())
        return std::nullopt;
    const WorkspaceQuestion* best = &questions.first();
    // The strict comparison keeps the earlier list entry on a tie: with updates at 10:00, 12:00
    // and 12:00, the second question's text is returned. The list need not be sorted.
    for (const WorkspaceQuestion& q : questions)
        if (best->updatedAt < q.updatedAt)
            best = &q;
    return best->text;
}

size_t qHash(const WorkspaceQuestion& q, size_t seed) noexcept
{
    seed = qHashMulti(seed, q.id, q.canvasID, q.text);
    seed = hashOptional(seed, q.answerText);
    return qHashMulti(seed, q.answerStatus, q.savedAsFlashcard, q.savedAsNote, msecs(q.createdAt),
                      msecs(q.updatedAt));
}

size_t qHash(const WorkspaceSource& s, size_t seed) noexcept
{
    seed = qHashMulti(seed, s.id, s.workspaceID, s.title, s.mimeType, s.chunkStatus, s.embeddingStatus,
                      msecs(s.createdAt));
    return hashOptionalDate(seed, s.deletedAt);
}

size_t qHash(const WorkspaceTopic& t, size_t seed) noexcept
{
    return qHashMulti(seed, t.id, t.canvasID, t.title, t.status, t.reason);
}

size_t qHash(const WorkspaceNotebook& n, size_t seed) noexcept
{
    seed = qHashMulti(seed, n.id, n.workspaceID, n.title, msecs(n.createdAt), msecs(n.updatedAt));
    seed = hashList(seed, n.questions);
    seed = hashList(seed, n.sources);
    seed = qHashMulti(seed, n.noteCount, n.cardCount);
    seed = hashList(seed, n.topics);
    seed = hashOptionalDate(seed, n.projectedLastActiveAt);
    seed = hashOptional(seed, n.projectedUnresolvedCount);
    return hashOptional(seed, n.projectedDueCount);
}

int workspaceTopicStatusRank(const QString& status)
{
    // The position in this array is the rank, so reordering it changes how topics sort. The loop
    // bound and the fallback rank both equal its length and must change with it.
    static const char* const order[] = {"uncertain",   "ready-to-revisit", "not-explored",
                                        "encountered", "practiced",        "demonstrated"};
    for (int i = 0; i < 6; ++i)
        if (status == QLatin1String(order[i]))
            return i;
    return 6;
}

QString notebookActivityLabel(const QDateTime& lastActiveAt, const QDateTime& now, const QTimeZone& zone,
                              const QLocale& locale)
{
    // An activity time later than now is clamped to zero, so a clock running ahead gives "1m ago"
    // and not a negative age.
    const qint64 delta = std::max<qint64>(0, lastActiveAt.secsTo(now));
    const QString prefix = QStringLiteral("Last studied ");
    // Minutes round down but never below 1: 30 seconds gives "1m ago", 3599 seconds gives "59m
    // ago".
    if (delta < 3600)
        return prefix + QString::number(std::max<qint64>(1, delta / 60)) + QStringLiteral("m ago");
    // This comes before the calendar test, so activity 20 hours ago reads "20h ago" even if it
    // fell on the previous date.
    if (delta < 86400)
        return prefix + QString::number(delta / 3600) + QStringLiteral("h ago");
    // At least 24 hours have passed here, and the dates are compared in the given zone. Monday
    // 09:00 seen on Tuesday 18:00 is "yesterday"; Monday 23:00 seen on Wednesday 01:00 is two
    // dates back and falls through to "1d ago".
    const QDateTime localLast = lastActiveAt.toTimeZone(zone);
    if (localLast.date() == now.toTimeZone(zone).date().addDays(-1))
        // Hours and minutes in the learner's zone: QLocale's short time carries seconds in some locales ("C").
        return QStringLiteral("Last studied yesterday, ") + formatDateSkeleton(lastActiveAt, QStringLiteral("jmm"), locale, zone);
    // Whole 24-hour spans, not calendar dates. 13 days stays "13d ago", 14 becomes "2w ago", and
    // 20 is still "2w ago" because the division rounds down.
    const qint64 days = delta / 86400;
    if (days <= 13)
        return prefix + QString::number(days) + QStringLiteral("d ago");
    return prefix + QString::number(days / 7) + QStringLiteral("w ago");
}

} // namespace tovan
