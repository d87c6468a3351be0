/*
 * Serves quizzes from one QuizState kept on the server: a set owns its items, an attempt refers to
 * them by id, and its drafts and gradings are keyed by item id. Writing calls check the contract,
 * find the set through the user's workspace and the attempt through its owner, then change the
 * state. Answers reach grade at once through submitResponse, or later from the drafts through
 * completeGrading, which finishAttempt runs for a quiz and readAttempt for a practice test.
 * Seeding needs the store's sources in place first, since citations are looked up in them.
 */
#include "StandinQuizzes.h"
#include "StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

// Quizzes and practice tests under "assessment-v1": the workspace overview, generation from the
// workspace's sources, attempts with draft revisions, immediate grading, a finish that keeps
// grading for two polls, and retakes. Seeded from seed/quizzes/quizzes.json.

namespace standin {

namespace {
using backend::with;

const QString kContract = QStringLiteral("assessment-v1");
const QString kGenerator = QStringLiteral("grounded-quiz-v2");
const QString kGrader = QStringLiteral("grounded-quiz-grader-v1");
// Default for Attempt::pollsLeft: two reads still answer "grading" and the third completes the
// attempt. QuizFaults::gradingReads overrides it in finishAttempt.
constexpr int kGradingPolls = 2;

struct Principle {
    QUuid id;
    QString title;
    QUuid canvasId;
    std::optional<QUuid> rootQuestionId;
    QString reason;
};

// One question of a set. Citations are kept as ready JSON, and grade quotes only the first of
// them. For a multiple choice item correctAnswer has to equal one of the choices letter for
// letter, because grading compares the texts and not a position.
struct Item {
    QUuid id;
    qint64 position = 0;
    // Either multiple_choice, short_answer or explain when generate makes the item. Grading sets
    // only multiple_choice apart and treats every other value as a written answer.
    QString type;
    QString question;
    QStringList choices;
    QString correctAnswer;
    QStringList concepts; // what a written answer must name
    QJsonArray citations;
    // The first entry with the role "target" is the one that gaps are reported against; without
    // such a role the first entry stands in, see targetOf.
    QList<QPair<QUuid, QString>> principles; // id and role
};

struct QuizSet {
    QUuid id;
    QUuid workspaceId;
    std::optional<QUuid> canvasId;
    QString title;
    QString difficulty;
    QString deliveryMode;
    std::optional<qint64> timeLimitSeconds;
    QDateTime createdAt;
    QList<Item> items;
    // Seeded sets leave it empty, and a generated key is a JSON text and so never empty. A seeded
    // set is therefore never handed out as a reused one.
    QString requestKey; // the generation request it answered, for reuse
};

// The stored answer to one item. The status starts as "draft", becomes "pending" when a practice
// test is finished and "graded" once a Grading exists; submitResponse goes straight to "graded".
struct Draft {
    QString responseText;
    QString selectedChoice;
    QString gradingStatus = QStringLiteral("draft");
    QDateTime savedAt;
    // Counts the accepted writes. A save must name the current value, so the first save of an item
    // sends 0 and leaves 1 behind.
    qint64 revision = 0;
};

// The verdict on one item, with a copy of the answer it was given for, so that resultOf can report
// the answer without looking at the draft. The result is "correct", "incomplete", "incorrect" or
// "skipped"; an empty one means that nothing was graded yet.
struct Grading {
    QUuid responseId;
    QString result;
    QString feedback;
    QStringList missingConcepts;
    QString responseText;
    QString selectedChoice;
    QDateTime gradedAt;
};

// One run through a set by one user. The status moves from "active" to "completed" for a quiz, and
// from "active" through "grading" to "completed" for a practice test. completedAt is set together
// with "completed", and other code tests it to tell whether the attempt is over.
struct Attempt {
    QUuid id;
    QUuid quizSetId;
    QUuid userId;
    QString mode;
    QString status = QStringLiteral("active");
    std::optional<QUuid> parentAttemptId;
    std::optional<QString> retakeMode;
    qint64 currentPosition = 0;
    std::optional<qint64> timeLimitSeconds;
    std::optional<QDateTime> deadlineAt;
    // The order here is the order of the attempt and can be a part of the set. Each id must exist
    // in the set, because sessionOf and completeGrading use the item they look up without a null
    // check.
    QList<QPair<QUuid, std::optional<QUuid>>> items; // item id, the parent's response it stems from
    QHash<QUuid, Draft> drafts;
    QHash<QUuid, Grading> gradings;
    std::optional<QDateTime> completedAt;
    int pollsLeft = 0;
    QString idempotencyKey;
};

// All data of this area. The routes hold pointers and references into the two lists, so none of
// those may be used after an append to the same list.
struct QuizState {
    QHash<QUuid, Principle> principles;
    // A QHash has no dependable order, so the seed's order is kept here; overview lists principles
    // by it and generate picks its targets by it.
    QList<QUuid> principleOrder;
    QList<QuizSet> sets;
    QList<Attempt> attempts;
};

QJsonObject assessmentContract()
{
    // The two version texts are laid over the common contract fields, so every successful answer
    // of this area names the generator and grader that refusesContract asks for.
    return with(backend::contract(kContract), {{QStringLiteral("generatorVersion"), kGenerator},
                                               {QStringLiteral("graderVersion"), kGrader}});
}

HttpResponse okAssessment(const QJsonObject& body, int status = 200)
{
    return backend::ok(with(assessmentContract(), body), status);
}

// Schema 1 and the three versions of the contract, as every assessment body states them.
std::optional<HttpResponse> refusesContract(const RouteContext& c)
{
    // An empty result means the request may go on. The schema and contract are checked first, then
    // both version texts, which must match exactly; a missing one reads as an empty string and is
    // refused too.
    if (auto refused = c.needsContract(kContract, QStringLiteral("unsupported_assessment_contract")))
        return refused;
    if (c.body().value(QStringLiteral("generatorVersion")).toString() != kGenerator
        || c.body().value(QStringLiteral("graderVersion")).toString() != kGrader)
        return backend::error(400, QStringLiteral("unsupported_assessment_contract"),
                              QStringLiteral("This request needs the grounded-quiz-v2 generator and its grader."));
    return std::nullopt;
}

// Tells a missing or null seed value from a text, so that an optional id is left unset instead of
// being derived from an empty name.
std::optional<QString> optionalText(const QJsonValue& v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; }

QJsonValue idOrNull(const std::optional<QUuid>& id) { return id ? QJsonValue(wire::id(*id)) : QJsonValue(); }

// Leaves a key out altogether where the value is null or undefined. Together with idOrNull this
// makes an unset optional id an absent field rather than a null one.
void insertIf(QJsonObject& o, const QString& key, const QJsonValue& value)
{
    if (!value.isNull() && !value.isUndefined())
        o.insert(key, value);
}

// The citation of the sentence of `source` that holds `quote` (the first sentence when none does).
QJsonObject citationOf(const Source& source, const QString& quote)
{
    // Starts from the first sentence as the fallback; the pointer stays null only for a source
    // without sentences, and then the chunk index is 0 and the quote is returned as it was given.
    const Sentence* found = source.sentences.isEmpty() ? nullptr : &source.sentences.first();
    // The match runs both ways: a quote may be a piece of one sentence, or span several, in which
    // case the first sentence lying inside it is taken.
    for (const Sentence& s : source.sentences)
        if (s.text.contains(quote) || quote.contains(s.text)) {
            found = &s;
            break;
        }
    // The chunk id is derived from the source id and chunk index, so sentences of the same chunk
    // share it and the same citation gets the same id each time.
    QJsonObject c{{QStringLiteral("chunkId"),
                   wire::id(StandinStore::seedId(QStringLiteral("chunk:") + source.id.toString() + QLatin1Char(':')
                                                 + QString::number(found ? found->chunkIndex : 0)))},
                  {QStringLiteral("sourceId"), wire::id(source.id)},
                  {QStringLiteral("title"), source.title},
                  {QStringLiteral("quote"), found ? found->text : quote}};
    // Only page numbers above zero are sent; otherwise the field is absent.
    if (found && found->pageNumber > 0)
        c.insert(QStringLiteral("pageNumber"), found->pageNumber);
    return c;
}

// ---- The seed ------------------------------------------------------------------------------------

void loadSeed(StandinServer& server, const QDir& folder)
{
    // A seed file that is missing or cannot be opened leaves the area empty and is not an error.
    // Text that does not parse gives an empty object, and then neither loop below has anything to
    // add.
    QFile file(folder.filePath(QStringLiteral("quizzes.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    StandinStore& store = server.store();
    QuizState& state = server.areaState<QuizState>();
    // Workspace, notebook, question and source ids are derived from a prefix and a name. A prefix
    // changed here would give other ids, and the links to the records in the store would no longer
    // meet.
    const QUuid workspaceId =
        StandinStore::seedId(QStringLiteral("workspace:") + seed.value(QStringLiteral("workspace")).toString());
    const auto notebookId = [](const QString& title) { return StandinStore::seedId(QStringLiteral("notebook:") + title); };
    for (const QJsonValue& v : seed.value(QStringLiteral("principles")).toArray()) {
        const QJsonObject p = v.toObject();
        const QString notebook = p.value(QStringLiteral("notebook")).toString();
        Principle principle{QUuid::fromString(p.value(QStringLiteral("id")).toString()), p.value(QStringLiteral("title")).toString(),
                            notebookId(notebook), std::nullopt, p.value(QStringLiteral("reason")).toString()};
        if (const auto root = optionalText(p.value(QStringLiteral("rootQuestion"))))
            principle.rootQuestionId = StandinStore::seedId(QStringLiteral("question:") + notebook + QLatin1Char(':') + *root);
        state.principles.insert(principle.id, principle);
        state.principleOrder.append(principle.id);
    }
    for (const QJsonValue& v : seed.value(QStringLiteral("quizSets")).toArray()) {
        const QJsonObject s = v.toObject();
        QuizSet set;
        set.id = QUuid::fromString(s.value(QStringLiteral("id")).toString());
        set.workspaceId = workspaceId;
        if (const auto notebook = optionalText(s.value(QStringLiteral("notebook"))))
            set.canvasId = notebookId(*notebook);
        set.title = s.value(QStringLiteral("title")).toString();
        set.difficulty = s.value(QStringLiteral("difficulty")).toString();
        set.deliveryMode = s.value(QStringLiteral("deliveryMode")).toString();
        if (s.contains(QStringLiteral("timeLimitSeconds")))
            set.timeLimitSeconds = s.value(QStringLiteral("timeLimitSeconds")).toInteger();
        set.createdAt = QDateTime::fromString(s.value(QStringLiteral("createdAt")).toString(), Qt::ISODate);
        for (const QJsonValue& iv : s.value(QStringLiteral("items")).toArray()) {
            const QJsonObject i = iv.toObject();
            Item item;
            item.id = QUuid::fromString(i.value(QStringLiteral("id")).toString());
            // Taken before the item is appended, so positions count from 0 in the order of the
            // seed.
            item.position = set.items.size();
            item.type = i.value(QStringLiteral("type")).toString();
            item.question = i.value(QStringLiteral("question")).toString();
            for (const QJsonValue& c : i.value(QStringLiteral("choices")).toArray())
                item.choices.append(c.toString());
            item.correctAnswer = i.value(QStringLiteral("correctAnswer")).toString();
            for (const QJsonValue& c : i.value(QStringLiteral("concepts")).toArray())
                item.concepts.append(c.toString());
            const QUuid sourceId = StandinStore::seedId(QStringLiteral("source:") + i.value(QStringLiteral("source")).toString());
            // The sources must already be loaded at this point. A source id that is not found
            // leaves the item without a citation, and grade then gives feedback without a quoted
            // passage.
            for (const Source& source : store.sources)
                if (source.id == sourceId)
                    item.citations.append(citationOf(source, i.value(QStringLiteral("quote")).toString()));
            const QJsonArray ids = i.value(QStringLiteral("principles")).toArray();
            const QJsonArray roles = i.value(QStringLiteral("roles")).toArray();
            // Roles are matched to ids by index and may be fewer. With three ids and no roles the
            // items get "target", "supporting" and "supporting".
            for (qsizetype k = 0; k < ids.size(); ++k)
                item.principles.append({QUuid::fromString(ids.at(k).toString()),
                                        k < roles.size() ? roles.at(k).toString() : (k == 0 ? QStringLiteral("target")
                                                                                           : QStringLiteral("supporting"))});
            set.items.append(item);
        }
        state.sets.append(set);
    }
}

// ---- Wire forms ----------------------------------------------------------------------------------

QJsonObject provenanceOf(const QuizState& state, const QUuid& id, const QString& role)
{
    // Looked up by value, so an unknown id gives an empty Principle, with a null id and no title,
    // instead of adding an entry to the state.
    const Principle p = state.principles.value(id);
    QJsonObject o{{QStringLiteral("id"), wire::id(p.id)},
                  {QStringLiteral("title"), p.title},
                  {QStringLiteral("canvasId"), wire::id(p.canvasId)},
                  {QStringLiteral("role"), role}};
    insertIf(o, QStringLiteral("rootQuestionId"), idOrNull(p.rootQuestionId));
    return o;
}

QJsonArray provenancesOf(const QuizState& state, const Item& item)
{
    QJsonArray out;
    for (const auto& [id, role] : item.principles)
        out.append(provenanceOf(state, id, role));
    return out;
}

// Decides which principle an answer counts against. An item without principles gives a null id.
QUuid targetOf(const Item& item)
{
    for (const auto& [id, role] : item.principles)
        if (role == QLatin1String("target"))
            return id;
    return item.principles.isEmpty() ? QUuid() : item.principles.first().first;
}

QJsonObject summaryOf(const QuizSet& set)
{
    QJsonObject o{{QStringLiteral("id"), wire::id(set.id)},
                  {QStringLiteral("workspaceId"), wire::id(set.workspaceId)},
                  {QStringLiteral("title"), set.title},
                  {QStringLiteral("difficulty"), set.difficulty},
                  {QStringLiteral("questionCount"), set.items.size()},
                  {QStringLiteral("deliveryMode"), set.deliveryMode},
                  {QStringLiteral("createdAt"), wire::date(set.createdAt)}};
    insertIf(o, QStringLiteral("canvasId"), idOrNull(set.canvasId));
    if (set.timeLimitSeconds)
        o.insert(QStringLiteral("timeLimitSeconds"), *set.timeLimitSeconds);
    return o;
}

// Returns a pointer into the set's item list, or null for a foreign id. It stays valid only as
// long as that list is not changed.
const Item* itemOf(const QuizSet& set, const QUuid& id)
{
    for (const Item& item : set.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

int supportedCount(const Attempt& a)
{
    int n = 0;
    // An item without a grading yields an empty result and counts as not supported, so the count
    // may be taken at any stage of an attempt.
    for (const auto& [id, from] : a.items)
        n += a.gradings.value(id).result == QLatin1String("correct") ? 1 : 0;
    return n;
}

QJsonObject historyEntryOf(const Attempt& a)
{
    const int supported = supportedCount(a);
    const int count = int(a.items.size());
    QJsonObject o{{QStringLiteral("attemptId"), wire::id(a.id)},
                  {QStringLiteral("completedAt"), wire::date(*a.completedAt)},
                  {QStringLiteral("supportedCount"), supported},
                  {QStringLiteral("itemCount"), count},
                  {QStringLiteral("scorePercent"), count ? int(std::lround(100.0 * supported / count)) : 0}};
    insertIf(o, QStringLiteral("parentAttemptId"), idOrNull(a.parentAttemptId));
    if (a.retakeMode)
        o.insert(QStringLiteral("retakeMode"), *a.retakeMode);
    return o;
}

// Builds the closing report of a practice test. It expects a grading for every item, which holds
// once completeGrading has run, as sessionOf only calls it for a completed attempt.
QJsonObject resultOf(const QuizState& state, const QuizSet& set, const Attempt& a)
{
    QJsonArray items;
    QJsonArray gaps;
    for (const auto& [id, from] : a.items) {
        const Item* item = itemOf(set, id);
        const Grading g = a.gradings.value(id);
        QJsonArray missing;
        for (const QString& m : g.missingConcepts)
            missing.append(m);
        items.append(QJsonObject{{QStringLiteral("itemId"), wire::id(id)},
                                 {QStringLiteral("result"), g.result},
                                 {QStringLiteral("responseText"), g.responseText},
                                 {QStringLiteral("selectedChoice"), g.selectedChoice},
                                 {QStringLiteral("correctAnswer"), item->correctAnswer},
                                 {QStringLiteral("feedback"), g.feedback},
                                 {QStringLiteral("missingConcepts"), missing},
                                 {QStringLiteral("targetPrincipleId"), wire::id(targetOf(*item))}});
        // A gap needs an answer that fell short. Skipped items still appear among the items above
        // but open no gap here, while submitResponse does report one for a skipped question.
        if (g.result == QLatin1String("correct") || g.result == QLatin1String("skipped"))
            continue;
        const QUuid principle = targetOf(*item);
        // The first id belongs to this attempt and item. The second comes from the principle
        // alone, so repeated trouble with one principle carries the same principleGapId across
        // attempts.
        gaps.append(QJsonObject{
            {QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("gap:") + a.id.toString() + id.toString()))},
            {QStringLiteral("principleGapId"), wire::id(StandinStore::seedId(QStringLiteral("principle-gap:") + principle.toString()))},
            {QStringLiteral("principleTopicId"), wire::id(principle)},
            {QStringLiteral("principleTopicIdSnapshot"), wire::id(principle)},
            {QStringLiteral("principleTitle"), state.principles.value(principle).title},
            {QStringLiteral("gapKind"), g.result == QLatin1String("incorrect") ? QStringLiteral("misconception")
                                                                               : QStringLiteral("incomplete")},
            {QStringLiteral("reason"), g.feedback},
            {QStringLiteral("position"), gaps.size() + 1},
            {QStringLiteral("triggeringResponseIds"), QJsonArray{wire::id(g.responseId)}}});
    }
    return {{QStringLiteral("attemptId"), wire::id(a.id)},
            {QStringLiteral("supportedCount"), supportedCount(a)},
            {QStringLiteral("itemCount"), a.items.size()},
            {QStringLiteral("items"), items},
            {QStringLiteral("gaps"), gaps}};
}

// Builds the full picture of an attempt that starting, reading, finishing and retaking all answer
// with. The questions go out without their correct answers; those come with the result of a
// completed practice test or with the answer to a submitted response.
QJsonObject sessionOf(const QuizState& state, const QuizSet& set, const Attempt& a, bool resumed)
{
    QJsonArray attemptItems;
    QJsonArray items;
    QJsonArray drafts;
    QJsonArray graded;
    for (qsizetype position = 0; position < a.items.size(); ++position) {
        const auto& [id, from] = a.items[position];
        // Two positions are sent. This one counts within the attempt, the item's own counts within
        // the set: a retake of the set's items 1 and 4 has the positions 0 and 1 here, and 1 and 4
        // in the list of items.
        QJsonObject entry{{QStringLiteral("itemId"), wire::id(id)}, {QStringLiteral("position"), position}};
        insertIf(entry, QStringLiteral("sourceResponseId"), idOrNull(from));
        attemptItems.append(entry);
        const Item* item = itemOf(set, id);
        QJsonArray choices;
        for (const QString& choice : item->choices)
            choices.append(choice);
        items.append(QJsonObject{{QStringLiteral("id"), wire::id(id)},
                                 {QStringLiteral("position"), item->position},
                                 {QStringLiteral("type"), item->type},
                                 {QStringLiteral("question"), item->question},
                                 {QStringLiteral("choices"), choices},
                                 {QStringLiteral("citations"), item->citations},
                                 {QStringLiteral("principles"), provenancesOf(state, *item)}});
        // Only items with a draft are listed, so a client can tell an untouched question from one
        // that was saved with an empty answer.
        if (a.drafts.contains(id)) {
            const Draft& d = a.drafts[id];
            drafts.append(QJsonObject{{QStringLiteral("itemId"), wire::id(id)},
                                      {QStringLiteral("responseText"), d.responseText},
                                      {QStringLiteral("selectedChoice"), d.selectedChoice},
                                      {QStringLiteral("gradingStatus"), d.gradingStatus},
                                      {QStringLiteral("savedAt"), wire::date(d.savedAt)},
                                      {QStringLiteral("revision"), d.revision}});
        }
        if (a.gradings.contains(id)) {
            const Grading& g = a.gradings[id];
            QJsonArray missing;
            for (const QString& m : g.missingConcepts)
                missing.append(m);
            graded.append(QJsonObject{{QStringLiteral("itemId"), wire::id(id)},
                                      {QStringLiteral("result"), g.result},
                                      {QStringLiteral("feedback"), g.feedback},
                                      {QStringLiteral("missingConcepts"), missing},
                                      {QStringLiteral("gradedAt"), wire::date(g.gradedAt)}});
        }
    }
    QJsonObject attempt{{QStringLiteral("id"), wire::id(a.id)},
                        {QStringLiteral("quizSetId"), wire::id(a.quizSetId)},
                        {QStringLiteral("mode"), a.mode},
                        {QStringLiteral("status"), a.status},
                        {QStringLiteral("currentPosition"), a.currentPosition},
                        {QStringLiteral("graderVersion"), kGrader},
                        {QStringLiteral("items"), attemptItems},
                        {QStringLiteral("drafts"), drafts}};
    insertIf(attempt, QStringLiteral("parentAttemptId"), idOrNull(a.parentAttemptId));
    if (a.retakeMode)
        attempt.insert(QStringLiteral("retakeMode"), *a.retakeMode);
    if (a.timeLimitSeconds)
        attempt.insert(QStringLiteral("timeLimitSeconds"), *a.timeLimitSeconds);
    if (a.deadlineAt)
        attempt.insert(QStringLiteral("deadlineAt"), wire::date(*a.deadlineAt));
    QJsonArray history;
    // Covers all completed attempts of this user on this set, the present one included once it is
    // completed, in the order in which they were started.
    for (const Attempt& other : state.attempts)
        if (other.quizSetId == a.quizSetId && other.userId == a.userId && other.completedAt)
            history.append(historyEntryOf(other));
    QJsonObject body{{QStringLiteral("serverNow"), wire::date(StandinStore::now())},
                     {QStringLiteral("quiz"), summaryOf(set)},
                     {QStringLiteral("attempt"), attempt},
                     {QStringLiteral("items"), items},
                     {QStringLiteral("gradedResponses"), graded},
                     {QStringLiteral("history"), history},
                     {QStringLiteral("attemptId"), wire::id(a.id)},
                     {QStringLiteral("resumed"), resumed}};
    // Only a practice test gets the summary, and only when grading is over. Before that the status
    // is all the client has to go by, so it must keep reading the attempt.
    if (a.mode == QLatin1String("practice_test") && a.status == QLatin1String("completed"))
        body.insert(QStringLiteral("result"), resultOf(state, set, a));
    return body;
}

// ---- Grading -------------------------------------------------------------------------------------

} // namespace

// Puts a text in quotation marks after a lead and makes sure the sentence ends. “Cells divide.”
// stays as it is, while “Cells divide” gets a full stop after the closing mark. Defined outside
// the unnamed namespace, so code in other files can link to it.
QString quotedSentence(const QString& lead, const QString& quote)
{
    const QString text = quote.trimmed();
    // A stop may already close the quote, inside its own closing quotation mark or after it.
    QString bare = text;
    // Only the copy used for the test loses its closing marks; the text shown keeps them. For a
    // quote ending in a stop and then a quotation mark, the mark is dropped, the stop is found and
    // no second one is added.
    while (!bare.isEmpty() && QStringLiteral("”’\"'»)").contains(bare.back()))
        bare.chop(1);
    const bool closed = !bare.isEmpty() && QStringLiteral(".?!…").contains(bare.back());
    return lead + u'“' + text + u'”' + (closed ? QString() : QStringLiteral("."));
}

namespace {

// A choice is right or wrong; a written answer is right when it names every concept, partly
// there when it names some. The feedback quotes the cited passage.
Grading grade(const Item& item, const QString& response, const QString& choice, bool skip)
{
    Grading g;
    g.responseId = QUuid::createUuid();
    g.responseText = response;
    g.selectedChoice = choice;
    g.gradedAt = StandinStore::now();
    // The passage comes from the first citation. Without one the support text is empty and the
    // feedback ends after the verdict.
    const QString source = item.citations.isEmpty() ? QString()
                                                    : item.citations.first().toObject().value(QStringLiteral("quote")).toString();
    const QString support = source.isEmpty() ? QString() : u' ' + quotedSentence(QStringLiteral("The source says: "), source);
    // Blank space alone counts as no answer. That is how completeGrading turns unanswered items
    // into skipped ones without passing the skip flag.
    if (skip || (response.trimmed().isEmpty() && choice.isEmpty())) {
        g.result = QStringLiteral("skipped");
        g.missingConcepts = item.concepts;
        g.feedback = QStringLiteral("Skipped.") + support;
        return g;
    }
    // The choice must equal the correct answer exactly, case and spaces included. A typed response
    // without a choice is wrong here, not skipped.
    if (item.type == QLatin1String("multiple_choice")) {
        const bool right = choice == item.correctAnswer;
        g.result = right ? QStringLiteral("correct") : QStringLiteral("incorrect");
        g.feedback = (right ? QStringLiteral("Right.") : quotedSentence(QStringLiteral("Not quite: the answer is "), item.correctAnswer))
                     + support;
        return g;
    }
    // Each concept is searched as a piece of text without regard to case, so "cells" is also found
    // within "Subcells". No order or whole words are asked for.
    const QString answer = response.toLower();
    for (const QString& term : item.concepts)
        if (!answer.contains(term.toLower()))
            g.missingConcepts.append(term);
    // With three concepts, naming all is "correct", naming one or two is "incomplete" and naming
    // none is "incorrect". With a single concept, as in a gap question, "incomplete" cannot occur.
    // An item without concepts accepts any answer that is not blank.
    if (g.missingConcepts.isEmpty())
        g.result = QStringLiteral("correct");
    else if (g.missingConcepts.size() < item.concepts.size())
        g.result = QStringLiteral("incomplete");
    else
        g.result = QStringLiteral("incorrect");
    g.feedback = (g.missingConcepts.isEmpty() ? QStringLiteral("Supported by your sources.")
                                              : QStringLiteral("Missing: %1.").arg(g.missingConcepts.join(QStringLiteral(", "))))
                 + support;
    return g;
}

// Closes an attempt: grades what is still open, then sets the status and the time together.
// Afterwards every item has a grading, which resultOf and a retake of the missed questions build
// on.
void completeGrading(const QuizSet& set, Attempt& a)
{
    for (const auto& [id, from] : a.items) {
        // A grading given earlier through submitResponse stands and keeps its response id, which
        // later retakes may point to.
        if (a.gradings.contains(id))
            continue;
        // An item never answered gives an empty Draft, which grade reports as skipped.
        const Draft d = a.drafts.value(id);
        a.gradings.insert(id, grade(*itemOf(set, id), d.responseText, d.selectedChoice, false));
        // The test keeps the index operator from creating an empty draft for an item nobody
        // answered.
        if (a.drafts.contains(id))
            a.drafts[id].gradingStatus = QStringLiteral("graded");
    }
    a.status = QStringLiteral("completed");
    a.completedAt = StandinStore::now();
}

// ---- Lookups -------------------------------------------------------------------------------------

QuizSet* setOf(StandinServer& server, const QUuid& id, const QUuid& userId)
{
    for (QuizSet& set : server.areaState<QuizState>().sets)
        if (set.id == id)
            return server.store().workspace(set.workspaceId, userId) ? &set : nullptr;
    return nullptr;
}

// All three ids have to agree: an attempt belonging to another set or another user counts as not
// found. The pointer leads into the attempts list, so adding an attempt can make it invalid.
Attempt* attemptOf(StandinServer& server, const QUuid& quizId, const QUuid& attemptId, const QUuid& userId)
{
    for (Attempt& a : server.areaState<QuizState>().attempts)
        if (a.id == attemptId && a.quizSetId == quizId && a.userId == userId)
            return &a;
    return nullptr;
}

HttpResponse attemptNotFound()
{
    return backend::error(404, QStringLiteral("quiz_attempt_not_found"), QStringLiteral("That attempt is no longer available."));
}

// ---- Routes --------------------------------------------------------------------------------------

HttpResponse overview(RouteContext& c)
{
    StandinStore& store = c.server.store();
    const Workspace* w = c.id().isNull() ? nullptr : store.workspace(c.id(), c.userId);
    if (!w)
        return backend::notFound();
    const QuizState& state = c.server.areaState<QuizState>();
    QJsonArray canvases;
    QSet<QUuid> notebookIds;
    for (const Notebook& n : store.notebooks)
        if (n.workspaceId == w->id) {
            canvases.append(QJsonObject{{QStringLiteral("id"), wire::id(n.id)}, {QStringLiteral("title"), n.title}});
            notebookIds.insert(n.id);
        }
    QJsonArray principles;
    // Principles are tied to a workspace only through their notebook, hence the id set gathered
    // above. One whose canvasId is not a notebook of this workspace is left out.
    for (const QUuid& id : state.principleOrder) {
        const Principle& p = state.principles[id];
        if (notebookIds.contains(p.canvasId))
            principles.append(QJsonObject{{QStringLiteral("id"), wire::id(p.id)},
                                          {QStringLiteral("canvasId"), wire::id(p.canvasId)},
                                          {QStringLiteral("title"), p.title},
                                          {QStringLiteral("reason"), p.reason}});
    }
    QJsonArray saved;
    for (const QuizSet& set : state.sets) {
        if (set.workspaceId != w->id)
            continue;
        int completed = 0;
        std::optional<QUuid> latest;
        std::optional<QUuid> active;
        QDateTime latestAt;
        // Only this user's attempts on this set count. Completed ones are counted and the newest
        // is remembered; an attempt in grading is still offered as the active one, so that a
        // client can return to it and go on polling.
        for (const Attempt& a : state.attempts) {
            if (a.quizSetId != set.id || a.userId != c.userId)
                continue;
            if (a.completedAt) {
                ++completed;
                // With equal times the later entry in the list wins, so two attempts completed at
                // the same moment give the one started last.
                if (!latest || *a.completedAt >= latestAt) {
                    latest = a.id;
                    latestAt = *a.completedAt;
                }
            } else if (a.status == QLatin1String("active") || a.status == QLatin1String("grading")) {
                active = a.id;
            }
        }
        QJsonObject entry{{QStringLiteral("id"), wire::id(set.id)},
                          {QStringLiteral("title"), set.title},
                          {QStringLiteral("difficulty"), set.difficulty},
                          {QStringLiteral("questionCount"), set.items.size()},
                          {QStringLiteral("createdAt"), wire::date(set.createdAt)},
                          {QStringLiteral("deliveryMode"), set.deliveryMode},
                          {QStringLiteral("completedAttemptCount"), completed}};
        if (set.timeLimitSeconds)
            entry.insert(QStringLiteral("timeLimitSeconds"), *set.timeLimitSeconds);
        insertIf(entry, QStringLiteral("latestCompletedAttemptId"), idOrNull(latest));
        insertIf(entry, QStringLiteral("activeAttemptId"), idOrNull(active));
        saved.append(entry);
    }
    // One source with at least one sentence is enough for "ready". The test in generate is another
    // one: it wants two sentences that each have a key word.
    bool cited = false;
    for (const Source* s : store.sourcesOf(w->id))
        cited = cited || !s->sentences.isEmpty();
    return okAssessment({{QStringLiteral("workspace"), QJsonObject{{QStringLiteral("id"), wire::id(w->id)},
                                                                   {QStringLiteral("name"), w->name}}},
                         {QStringLiteral("canvases"), canvases},
                         {QStringLiteral("principles"), principles},
                         {QStringLiteral("savedAssessments"), saved},
                         {QStringLiteral("sourceReadiness"), cited ? QStringLiteral("ready") : QStringLiteral("empty")},
                         {QStringLiteral("totalSavedAssessmentCount"), saved.size()},
                         {QStringLiteral("fetchedAt"), wire::date(StandinStore::now())}});
}

// The longest words of a sentence, longest first, each once.
QStringList keyWords(const QString& sentence, int count)
{
    QStringList words;
    for (const QString& w : sentence.split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts))
        if (w.size() >= 5 && !words.contains(w, Qt::CaseInsensitive))
            words.append(w);
    // The stable sort leaves words of equal length in the order of the sentence, so the same
    // sentence gives the same key word each time.
    std::stable_sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return words.mid(0, count);
}

// Text as compared for what a source says: runs of white space as one blank, case folded.
QString foldedForMatch(const QString& text) { return text.simplified().toCaseFolded(); }

// The sentence the source makes, then up to two it does not: the same sentence with its key word
// given another sentence's, so a distractor reads like the source and says what it never does.
QStringList choicesFor(const Source& source, const QString& sentence,
                       const QList<QPair<const Source*, const Sentence*>>& scope, qint64 n)
{
    // The whole source is joined into one folded text, so a changed sentence can be checked
    // against all of it and not just against the sentence it was made from.
    QString told;
    for (const Sentence& s : source.sentences)
        told += s.text + u' ';
    told = foldedForMatch(told);
    const QString word = keyWords(sentence, 1).value(0);
    const qsizetype at = word.isEmpty() ? -1 : sentence.indexOf(word);
    QStringList choices{sentence};
    // The index n is that of the question, so n modulo the size is the sentence itself. Starting
    // at k = 1 and stopping before the size visits each other sentence once and never this one;
    // the search ends early at three choices.
    for (qsizetype k = 1; at >= 0 && choices.size() < 3 && k < scope.size(); ++k)
        for (QString other : keyWords(scope[(n + k) % scope.size()].second->text, 3)) {
            if (choices.size() >= 3 || other.compare(word, Qt::CaseInsensitive) == 0)
                continue;
            // The borrowed word takes over the case of the first letter of the word it replaces,
            // so that a capital cannot give the distractor away.
            other[0] = word[0].isUpper() ? other[0].toUpper() : other[0].toLower();
            const QString changed = QString(sentence).replace(at, word.size(), other);
            const bool taken = std::any_of(choices.cbegin(), choices.cend(), [&](const QString& c) {
                return foldedForMatch(c) == foldedForMatch(changed);
            });
            // A changed sentence that repeats a choice or that the source does state is dropped,
            // since it would be a second right answer or no real alternative.
            if (!taken && !told.contains(foldedForMatch(changed)))
                choices.append(changed);
        }
    // When no distractor could be made, this line gives the question a second choice. generate
    // only passes sentences that have a key word, so it gets at least two choices for each
    // question.
    if (choices.size() < 2 && !word.isEmpty())
        choices.append(QStringLiteral("None of the sources mention %1.").arg(word.toLower()));
    return choices;
}

// Builds a set from sentences of the sources, one item per sentence in turn. The order of the
// steps matters: refusals come first, then the search for an earlier equal request, and the state
// is only changed after all checks have passed.
HttpResponse generate(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    StandinStore& store = c.server.store();
    QuizState& state = c.server.areaState<QuizState>();
    const QJsonObject& body = c.body();
    const auto workspaceId = backend::uuidOf(body.value(QStringLiteral("workspaceId")));
    const Workspace* w = workspaceId ? store.workspace(*workspaceId, c.userId) : nullptr;
    if (!w)
        return backend::notFound();
    const QString mode = body.value(QStringLiteral("deliveryMode")).toString();
    const QString difficulty = body.value(QStringLiteral("difficulty")).toString();
    const qint64 count = body.value(QStringLiteral("count")).toInteger(0);
    QStringList types;
    for (const QJsonValue& t : body.value(QStringLiteral("types")).toArray())
        types.append(t.toString());
    const QStringList knownTypes{QStringLiteral("multiple_choice"), QStringLiteral("short_answer"), QStringLiteral("explain")};
    // Accepts 1 to 12 questions and at least one known type. Later steps take the remainder by the
    // number of types, which must not be zero.
    if ((mode != QLatin1String("quiz") && mode != QLatin1String("practice_test")) || count < 1 || count > 12
        || types.isEmpty() || std::any_of(types.begin(), types.end(), [&](const QString& t) { return !knownTypes.contains(t); }))
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("That assessment cannot be built."));
    const std::optional<QUuid> canvasId = backend::uuidOf(body.value(QStringLiteral("canvasId")));
    // A QJsonObject keeps its keys sorted, so equal requests give the same text. Lists are
    // compared in the order sent: the same types in another order make a new set.
    const QString requestKey = QString::fromUtf8(QJsonDocument(QJsonObject{
        {QStringLiteral("w"), wire::id(w->id)}, {QStringLiteral("c"), body.value(QStringLiteral("canvasId"))},
        {QStringLiteral("m"), mode}, {QStringLiteral("l"), body.value(QStringLiteral("timeLimitSeconds"))},
        {QStringLiteral("d"), difficulty}, {QStringLiteral("n"), count}, {QStringLiteral("t"), body.value(QStringLiteral("types"))},
        {QStringLiteral("p"), body.value(QStringLiteral("principleIds"))}}).toJson(QJsonDocument::Compact));
    // The search comes before the sources are looked at, so a repeated request returns its earlier
    // set even when the sources have changed since.
    for (const QuizSet& set : state.sets)
        if (set.requestKey == requestKey)
            return okAssessment({{QStringLiteral("quizSetId"), wire::id(set.id)}, {QStringLiteral("reused"), true}});

    // The sentences to ask about: the canvas's linked sources, else every source of the workspace.
    QList<QPair<const Source*, const Sentence*>> sentences;
    // Stays null without a canvas id, or when the store finds no such notebook for this user; the
    // question scope is then the whole workspace, and the set is saved without a canvas.
    const Notebook* notebook = canvasId ? store.notebook(*canvasId, c.userId) : nullptr;
    for (const Source* s : store.sourcesOf(w->id)) {
        if (notebook && !notebook->linkedSourceIds.isEmpty() && !notebook->linkedSourceIds.contains(s->id))
            continue;
        // Sentences without a key word are left out, because the gap and explain questions below
        // take the first key word without testing for an empty list. The pointers lead into the
        // store's sources, which this route does not change.
        for (const Sentence& sentence : s->sentences)
            if (keyWords(sentence.text, 1).size() == 1)
                sentences.append({s, &sentence});
    }
    // At least two sentences are needed, because a distractor borrows its word from another
    // sentence.
    if (sentences.size() < 2)
        return backend::error(409, QStringLiteral("sources_not_ready"), QStringLiteral("Add a source with some text first."), true);
    // Target principles: the chosen ones, else those of the scope; one made from the source when none.
    QList<QUuid> targets;
    // Ids that do not parse or are unknown are passed over in silence. If none is left, the choice
    // falls back to the scope as though none had been sent.
    for (const QJsonValue& p : body.value(QStringLiteral("principleIds")).toArray())
        if (const auto id = backend::uuidOf(p); id && state.principles.contains(*id))
            targets.append(*id);
    if (targets.isEmpty())
        for (const QUuid& id : state.principleOrder)
            if (canvasId ? state.principles[id].canvasId == *canvasId
                         : store.notebook(state.principles[id].canvasId, c.userId) != nullptr)
                targets.append(id);

    QuizSet set;
    set.id = QUuid::createUuid();
    set.workspaceId = w->id;
    set.canvasId = notebook ? std::optional(notebook->id) : std::nullopt;
    set.title = QStringLiteral("%1 %2 (%3)").arg(w->name, mode == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("practice test"),
                                                  difficulty);
    set.difficulty = difficulty;
    set.deliveryMode = mode;
    // A limit is kept only for a practice test and only when it was sent as a number; a quiz drops
    // it.
    if (mode == QLatin1String("practice_test") && body.value(QStringLiteral("timeLimitSeconds")).isDouble())
        set.timeLimitSeconds = body.value(QStringLiteral("timeLimitSeconds")).toInteger();
    set.createdAt = StandinStore::now();
    set.requestKey = requestKey;
    for (qint64 n = 0; n < count; ++n) {
        // Sentences, types and targets each wrap around on their own. With 5 sentences and 7
        // questions, questions 5 and 6 use sentences 0 and 1 again; with two types the kinds
        // alternate.
        const auto& [source, sentence] = sentences[n % sentences.size()];
        Item item;
        item.id = QUuid::createUuid();
        item.position = n;
        item.type = types[n % types.size()];
        item.citations.append(citationOf(*source, sentence->text));
        const QStringList words = keyWords(sentence->text, 3);
        if (item.type == QLatin1String("multiple_choice")) {
            item.question = QStringLiteral("Which statement does “%1” make?").arg(source->title);
            QStringList choices = choicesFor(*source, sentence->text, sentences, n);
            // choicesFor puts the right sentence first, so the list is turned to move it. With
            // three choices, question 0 leaves it first, question 1 puts it last and question 2
            // puts it in the middle. Grading goes by the text, so the place does not matter there.
            std::rotate(choices.begin(), choices.begin() + (n % choices.size()), choices.end());
            item.choices = choices;
            item.correctAnswer = sentence->text;
        } else if (item.type == QLatin1String("short_answer")) {
            QString gap = sentence->text;
            // Every occurrence in the same spelling is blanked, not just the first, or the
            // sentence would show its own answer.
            gap.replace(words.first(), QStringLiteral("____"));
            item.question = QStringLiteral("Fill the gap from “%1”: %2").arg(source->title, gap);
            item.correctAnswer = words.first();
            item.concepts = {words.first()};
        } else {
            item.question = QStringLiteral("In your own words: what does “%1” say about %2?").arg(source->title, words.first().toLower());
            item.correctAnswer = sentence->text;
            // Up to three key words are expected in an explanation; grade checks them one by one
            // and lists those that are missing.
            item.concepts = words;
        }
        if (targets.isEmpty()) {
            // The id is derived from the source, so later sets made from it share one principle,
            // and the test below adds it only once. It is not put into principleOrder, so overview
            // does not list it and it is not picked as a target by scope.
            const QUuid made = StandinStore::seedId(QStringLiteral("principle:") + source->id.toString());
            if (!state.principles.contains(made)) {
                const QUuid canvas = notebook ? notebook->id : w->id;
                state.principles.insert(made, {made, source->title, canvas, std::nullopt, QStringLiteral("Made from the source.")});
            }
            item.principles.append({made, QStringLiteral("target")});
        } else {
            item.principles.append({targets[n % targets.size()], QStringLiteral("target")});
        }
        set.items.append(item);
    }
    state.sets.append(set);
    return okAssessment({{QStringLiteral("quizSetId"), wire::id(set.id)}, {QStringLiteral("reused"), false}});
}

// Hands back a running attempt or starts a new one, so a user has one place to go on from.
// Repeating a call does not create a second attempt while the first is active.
HttpResponse startAttempt(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    QuizState& state = c.server.areaState<QuizState>();
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    if (!set)
        return backend::notFound();
    const QJsonObject& body = c.body();
    const QString key = body.value(QStringLiteral("idempotencyKey")).toString();
    // A matching key returns its attempt in any state, also when completed, which makes a resent
    // request harmless. Without a match an active attempt is resumed; one in grading does not
    // stand in the way of a new one. An empty key never matches.
    for (const Attempt& a : state.attempts)
        if (a.quizSetId == set->id && a.userId == c.userId
            && ((!key.isEmpty() && a.idempotencyKey == key) || a.status == QLatin1String("active")))
            return okAssessment(sessionOf(state, *set, a, true));
    Attempt a;
    a.id = QUuid::createUuid();
    a.quizSetId = set->id;
    a.userId = c.userId;
    // A request without a mode takes the set's own; a different one is refused, as a set can be
    // run only the way it was built.
    a.mode = body.value(QStringLiteral("mode")).toString(set->deliveryMode);
    if (a.mode != set->deliveryMode)
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("That assessment is not a %1.").arg(a.mode));
    a.idempotencyKey = key;
    if (a.mode == QLatin1String("practice_test") && body.value(QStringLiteral("timeLimitSeconds")).isDouble()) {
        // Limit and deadline come from this request, not from the set. With 600 seconds the
        // deadline lies ten minutes after the start; without a number the attempt has neither.
        a.timeLimitSeconds = body.value(QStringLiteral("timeLimitSeconds")).toInteger();
        a.deadlineAt = StandinStore::now().addSecs(*a.timeLimitSeconds);
    }
    for (const Item& item : set->items)
        a.items.append({item.id, std::nullopt});
    // The list stores a copy, so the session is built from the stored attempt and not from the
    // local one.
    state.attempts.append(a);
    return okAssessment(sessionOf(state, *set, state.attempts.last(), false));
}

// Reading also moves grading on, so this GET changes state. With pollsLeft at 2 the first read
// leaves 1, the second leaves 0, both still "grading", and the third completes the attempt and
// already returns the result.
HttpResponse readAttempt(RouteContext& c)
{
    QuizState& state = c.server.areaState<QuizState>();
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    Attempt* a = set ? attemptOf(c.server, set->id, c.id(QStringLiteral("attempt")), c.userId) : nullptr;
    if (!a)
        return attemptNotFound();
    // A finished practice test stays in grading for two reads.
    if (a->status == QLatin1String("grading")) {
        if (a->pollsLeft > 0)
            --a->pollsLeft;
        else
            completeGrading(*set, *a);
    }
    return okAssessment(sessionOf(state, *set, *a, true));
}

HttpResponse saveDraft(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    Attempt* a = set ? attemptOf(c.server, set->id, c.id(QStringLiteral("attempt")), c.userId) : nullptr;
    if (!a)
        return attemptNotFound();
    const QJsonObject& body = c.body();
    const auto itemId = backend::uuidOf(body.value(QStringLiteral("itemId")));
    // Checked against the attempt and not the set, because a retake of missed questions holds only
    // some of the set's items.
    const bool inAttempt = itemId && std::any_of(a->items.begin(), a->items.end(), [&](const auto& i) { return i.first == *itemId; });
    if (!inAttempt)
        return backend::error(404, QStringLiteral("quiz_item_not_found"), QStringLiteral("That question is not part of this attempt."));
    if (a->status != QLatin1String("active"))
        return backend::error(409, QStringLiteral("quiz_attempt_not_active"), QStringLiteral("This attempt is no longer open."));
    // Creates the draft at revision 0 on first use, which is the revision a client has to send for
    // an item it has not saved yet.
    Draft& draft = a->drafts[*itemId];
    QuizFaults& faults = quizFaults(c.server);
    // Each forced refusal uses up one from the counter, even if the revision would not have
    // matched anyway; at zero the normal check applies.
    const bool refusedOnRequest = faults.staleDraftSaves > 0;
    if (refusedOnRequest)
        --faults.staleDraftSaves;
    // Keeps two open clients from overwriting each other. If the draft is at 3, a save naming 3 is
    // taken and makes it 4; a second save naming 3 is refused. A missing revision reads as -1 and
    // never fits, as revisions start at 0 and only grow.
    if (refusedOnRequest || body.value(QStringLiteral("revision")).toInteger(-1) != draft.revision)
        return backend::error(409, QStringLiteral("stale_draft"), QStringLiteral("A newer answer was saved elsewhere."));
    draft.responseText = body.value(QStringLiteral("responseText")).toString();
    draft.selectedChoice = body.value(QStringLiteral("selectedChoice")).toString();
    draft.savedAt = StandinStore::now();
    ++draft.revision;
    const qint64 position = body.value(QStringLiteral("currentPosition")).toInteger(a->currentPosition);
    // The position is held within the attempt: with 5 items, 9 becomes 4 and -1 becomes 0. The
    // inner max keeps the upper bound from falling below the lower one for an empty attempt. A
    // missing position leaves the old one.
    a->currentPosition = std::clamp<qint64>(position, 0, std::max<qint64>(0, a->items.size() - 1));
    return okAssessment({{QStringLiteral("draft"), QJsonObject{{QStringLiteral("itemId"), wire::id(*itemId)},
                                                               {QStringLiteral("responseText"), draft.responseText},
                                                               {QStringLiteral("selectedChoice"), draft.selectedChoice},
                                                               {QStringLiteral("savedAt"), wire::date(draft.savedAt)},
                                                               {QStringLiteral("revision"), draft.revision}}},
                         {QStringLiteral("currentPosition"), a->currentPosition},
                         {QStringLiteral("serverNow"), wire::date(StandinStore::now())}});
}

// Grades a single answer right away and returns the verdict with the correct answer. The first
// grading of an item is final: a repeated call gets the same response id and verdict, marked as
// reused.
HttpResponse submitResponse(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    const QuizState& state = c.server.areaState<QuizState>();
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    if (!set)
        return backend::notFound();
    const QJsonObject& body = c.body();
    const auto attemptId = backend::uuidOf(body.value(QStringLiteral("attemptId")));
    Attempt* a = attemptId ? attemptOf(c.server, set->id, *attemptId, c.userId) : nullptr;
    if (!a)
        return attemptNotFound();
    const auto itemId = backend::uuidOf(body.value(QStringLiteral("itemId")));
    const Item* item = itemId ? itemOf(*set, *itemId) : nullptr;
    if (!item)
        return backend::error(404, QStringLiteral("quiz_item_not_found"), QStringLiteral("That question is not part of this quiz."));
    // An item graded before answers with that grading, whatever is sent now.
    const bool reused = a->gradings.contains(item->id);
    if (!reused) {
        a->gradings.insert(item->id, grade(*item, body.value(QStringLiteral("response")).toString(),
                                           body.value(QStringLiteral("selectedChoice")).toString(),
                                           body.value(QStringLiteral("skip")).toBool()));
        // The answer stays with the item, so a reopened attempt shows what was answered.
        const Grading& answered = a->gradings[item->id];
        // Drafts and gradings are separate hashes, so creating a draft here does not disturb the
        // reference to the grading.
        Draft& draft = a->drafts[item->id];
        draft.responseText = answered.responseText;
        draft.selectedChoice = answered.selectedChoice;
        draft.gradingStatus = QStringLiteral("graded");
        draft.savedAt = answered.gradedAt;
        // Raising the revision makes a draft save still under way with the old number fail as
        // stale, so it cannot replace the graded answer.
        ++draft.revision;
    }
    const Grading& g = a->gradings[item->id];
    QJsonArray missing;
    for (const QString& m : g.missingConcepts)
        missing.append(m);
    QJsonObject result{{QStringLiteral("responseId"), wire::id(g.responseId)},
                       {QStringLiteral("result"), g.result},
                       {QStringLiteral("feedback"), g.feedback},
                       {QStringLiteral("missingConcepts"), missing},
                       {QStringLiteral("correctAnswer"), item->correctAnswer},
                       {QStringLiteral("principles"), provenancesOf(state, *item)},
                       {QStringLiteral("reused"), reused}};
    // Anything but "correct" proposes a follow-up, a skipped question included. With concepts
    // missing it asks about the first of them; with none, as in a multiple choice item without
    // concepts, it asks why the answer is right.
    if (g.result != QLatin1String("correct")) {
        const Principle p = state.principles.value(targetOf(*item));
        QJsonObject gap{{QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("principle-gap:") + p.id.toString()))},
                        {QStringLiteral("principleId"), wire::id(p.id)},
                        {QStringLiteral("canvasId"), wire::id(p.canvasId)},
                        {QStringLiteral("proposedQuestion"),
                         g.missingConcepts.isEmpty() ? QStringLiteral("Why is “%1” the answer?").arg(item->correctAnswer)
                                                     : QStringLiteral("What is %1?").arg(g.missingConcepts.first())}};
        insertIf(gap, QStringLiteral("rootQuestionId"), idOrNull(p.rootQuestionId));
        result.insert(QStringLiteral("gap"), gap);
    }
    return okAssessment(result);
}

// Closes an attempt according to its mode and may be called again. A quiz is graded within the
// call and returns its session; a practice test only answers 202 and is completed by later reads.
// A completed attempt returns its session as resumed.
HttpResponse finishAttempt(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    QuizState& state = c.server.areaState<QuizState>();
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    Attempt* a = set ? attemptOf(c.server, set->id, c.id(QStringLiteral("attempt")), c.userId) : nullptr;
    if (!a)
        return attemptNotFound();
    // Reads the status through the pointer when it is called, so "grading" must be set on the
    // attempt before the last call below.
    const auto pending = [&](bool reused) {
        return okAssessment({{QStringLiteral("status"), a->status},
                             {QStringLiteral("attemptId"), wire::id(a->id)},
                             {QStringLiteral("reused"), reused}},
                            202);
    };
    // A repeated finish does not lower pollsLeft or reset it; only readAttempt counts down.
    if (a->status == QLatin1String("grading"))
        return pending(true);
    if (a->status != QLatin1String("active"))
        return okAssessment(sessionOf(state, *set, *a, true));
    if (a->mode == QLatin1String("quiz")) {
        completeGrading(*set, *a);
        return okAssessment(sessionOf(state, *set, *a, false));
    }
    a->status = QStringLiteral("grading");
    // The override wins over the default of two. A negative value becomes 0, and then the very
    // first read completes the attempt.
    a->pollsLeft = std::max(quizFaults(c.server).gradingReads.value_or(kGradingPolls), 0);
    // Only stored drafts can be marked; items without one are graded as skipped when the attempt
    // completes.
    for (Draft& d : a->drafts)
        d.gradingStatus = QStringLiteral("pending");
    return pending(false);
}

// Starts a new attempt from a completed one and leaves the parent as it is. The new attempt has
// its own drafts and gradings, and is linked back through parentAttemptId.
HttpResponse retakeAttempt(RouteContext& c)
{
    if (auto refused = refusesContract(c))
        return *refused;
    QuizState& state = c.server.areaState<QuizState>();
    const QuizSet* set = setOf(c.server, c.id(), c.userId);
    const Attempt* parent = set ? attemptOf(c.server, set->id, c.id(QStringLiteral("attempt")), c.userId) : nullptr;
    if (!parent || !parent->completedAt)
        return backend::error(404, QStringLiteral("retake_parent_not_found"), QStringLiteral("That result is no longer available."));
    const QJsonObject& body = c.body();
    const QString mode = body.value(QStringLiteral("mode")).toString();
    if (mode != QLatin1String("missed") && mode != QLatin1String("full"))
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("A retake is of the missed questions or all."));
    const QString key = body.value(QStringLiteral("idempotencyKey")).toString();
    // The key counts only among retakes of the same parent, so the same key under another parent
    // starts a new attempt. Without a key every call creates one.
    for (const Attempt& a : state.attempts)
        if (!key.isEmpty() && a.idempotencyKey == key && a.parentAttemptId == parent->id)
            return okAssessment(sessionOf(state, *set, a, true));
    Attempt a;
    a.id = QUuid::createUuid();
    a.quizSetId = set->id;
    a.userId = c.userId;
    a.mode = parent->mode;
    a.parentAttemptId = parent->id;
    a.retakeMode = mode;
    a.idempotencyKey = key;
    a.timeLimitSeconds = parent->timeLimitSeconds;
    // The limit is inherited, but the deadline is counted anew from now; the parent's own may have
    // passed long ago.
    if (a.timeLimitSeconds)
        a.deadlineAt = StandinStore::now().addSecs(*a.timeLimitSeconds);
    // "full" is the whole assessment, also after a retake of only the missed questions.
    if (mode == QLatin1String("missed"))
        for (const auto& [id, from] : parent->items) {
            // Skipped and incomplete items count as missed too. If a parent of five items has two
            // not marked "correct", the retake holds those two in the parent's order, each with
            // the id of the response it repeats.
            const Grading g = parent->gradings.value(id);
            if (g.result != QLatin1String("correct"))
                a.items.append({id, g.responseId});
        }
    if (a.items.isEmpty()) // a full retake, or nothing was missed
        for (const Item& item : set->items)
            a.items.append({item.id, std::nullopt});
    // The parent pointer leads into this same list and must not be used after the append, which
    // may move the elements. The set pointer leads into another list and stays valid.
    state.attempts.append(a);
    return okAssessment(sessionOf(state, *set, state.attempts.last(), false));
}

// Answers for itself instead of returning a response, since with the offline fault there is none
// to give: the exchange is cut and the function leaves before respond.
void overviewOrFault(RouteContext& c)
{
    switch (quizFaults(c.server).overview) {
    case QuizOverviewFault::offline: c.exchange()->cut(); return;
    case QuizOverviewFault::none: break;
    }
    c.respond(overview(c));
}

// The overview goes in through add because its handler responds itself; the others return an
// HttpResponse and go in through answer. The two GET handlers do not call refusesContract, while
// each POST and PATCH handler does so first.
void addRoutes(RouteTable& table, StandinServer&)
{
    table.add("GET", QStringLiteral("/v1/workspaces/{id}/quizzes"), overviewOrFault, kContract);
    table.answer("POST", QStringLiteral("/v1/quizzes/generate"), generate, kContract);
    table.answer("POST", QStringLiteral("/v1/quizzes/{id}/attempts"), startAttempt, kContract);
    table.answer("GET", QStringLiteral("/v1/quizzes/{id}/attempts/{attempt}"), readAttempt, kContract);
    table.answer("PATCH", QStringLiteral("/v1/quizzes/{id}/attempts/{attempt}"), saveDraft, kContract);
    table.answer("POST", QStringLiteral("/v1/quizzes/{id}/responses"), submitResponse, kContract);
    table.answer("POST", QStringLiteral("/v1/quizzes/{id}/attempts/{attempt}/finish"), finishAttempt, kContract);
    table.answer("POST", QStringLiteral("/v1/quizzes/{id}/attempts/{attempt}/retake"), retakeAttempt, kContract);
}

// Built during static initialisation and so registers the area without a call from elsewhere. It
// stands after the constants at the top, which are initialised first because they are defined
// earlier in the same file.
const StandinArea::Registration registration({"quizzes", addRoutes, loadSeed});
} // namespace

// Returns the live settings of the given server and not a copy: the routes count staleDraftSaves
// down in it, and a change made through the reference affects the next request.
QuizFaults& quizFaults(StandinServer& server) { return server.areaState<QuizFaults>(); }

} // namespace standin
