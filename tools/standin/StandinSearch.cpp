/*
 * Answers GET /v1/search from the server's store. globalSearch checks the mode and calls search,
 * which walks the signed-in user's workspaces and, inside each, the notebooks with their questions
 * and then the sources. Each record is tested by matches on its own, and a hit is shaped by item.
 * Hits keep this walking order, with no ranking and no limit. Both modes search at once; the
 * semantic answer is only sent later, so it shows the records as they were when the request was
 * handled.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

// The backend's global search ("global-search-v1") over the account's seeded and created records:
// workspaces, notebooks, questions (and those saved as flashcards) and sources. The quick pass
// matches every word of the query in a title; the semantic pass answers a little later and is
// wider: any word, in titles, answers and source sentences.

namespace standin {

namespace {
const QString kGlobalSearch = QStringLiteral("global-search-v1");
constexpr int kSemanticDelayMs = 250;

QStringList wordsOf(const QString& query)
{
    // The words are case-folded here and the texts in matches; both sides need the same folding
    // for the comparison to ignore case. The Unicode option lets a non-breaking space separate
    // words too.
    QStringList words;
    for (const QString& w : query.split(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption),
                                        Qt::SkipEmptyParts))
        words << w.toCaseFolded();
    return words;
}

bool matches(const QStringList& words, const QStringList& texts, bool everyWord)
{
    // all_of is true for an empty list, so without this check a blank query would match every
    // record in the quick pass.
    if (words.isEmpty())
        return false;
    // A word counts when it appears anywhere inside a text, so "art" is found in "Party". With
    // everyWord set, different words may be found in different texts.
    auto found = [&](const QString& word) {
        for (const QString& text : texts)
            if (text.toCaseFolded().contains(word))
                return true;
        return false;
    };
    return everyWord ? std::all_of(words.begin(), words.end(), found) : std::any_of(words.begin(), words.end(), found);
}

QJsonObject item(const QString& id, const char* type, const QString& title, const QString& meta, const QString& badge,
                 const Workspace& workspace)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("title"), title},
            {QStringLiteral("meta"), meta},
            {QStringLiteral("badge"), badge},
            {QStringLiteral("workspaceId"), wire::id(workspace.id)},
            {QStringLiteral("workspaceName"), workspace.name}};
}

QJsonArray search(StandinStore& store, const QUuid& userId, const QString& query, bool semantic)
{
    const QStringList words = wordsOf(query);
    QJsonArray items;
    for (const Workspace& workspace : store.workspaces) {
        if (workspace.userId != userId)
            continue;
        if (matches(words, {workspace.name}, !semantic))
            items.append(item(QStringLiteral("workspace-") + wire::id(workspace.id), "workspace", workspace.name,
                              QStringLiteral("Workspace"), QStringLiteral("Workspace"), workspace));
        // Notebooks are searched whether or not the workspace's own name matched.
        for (const Notebook& notebook : store.notebooks) {
            if (notebook.workspaceId != workspace.id)
                continue;
            if (matches(words, {notebook.title}, !semantic)) {
                QJsonObject hit = item(QStringLiteral("notebook-") + wire::id(notebook.id), "notebook", notebook.title,
                                       workspace.name, QStringLiteral("Notebook"), workspace);
                hit.insert(QStringLiteral("canvasId"), wire::id(notebook.id));
                items.append(hit);
            }
            for (const Question* question : store.questionsOf(notebook.id)) {
                // The hit's title is the question text even when only the answer matched.
                QStringList texts{question->questionText};
                if (semantic && question->answerText)
                    texts << *question->answerText;
                if (!matches(words, texts, !semantic))
                    continue;
                // The type is also the id's prefix, so saving a question as a flashcard turns its
                // hit id from "question-..." into "card-...".
                const char* type = question->savedAsFlashcard ? "card" : "question";
                QJsonObject hit = item(QString::fromLatin1(type) + QLatin1Char('-') + wire::id(question->id), type,
                                       question->questionText, notebook.title,
                                       question->savedAsFlashcard ? QStringLiteral("Flashcard") : QStringLiteral("Question"),
                                       workspace);
                hit.insert(QStringLiteral("canvasId"), wire::id(notebook.id));
                hit.insert(QStringLiteral("artifactId"), wire::id(question->id));
                items.append(hit);
            }
        }
        for (const Source* source : store.sourcesOf(workspace.id)) {
            // All sentences go into one list of texts, so a source gives a single hit however many
            // of its sentences match.
            QStringList texts{source->title};
            if (semantic)
                for (const Sentence& s : source->sentences)
                    texts << s.text;
            if (!matches(words, texts, !semantic))
                continue;
            QJsonObject hit = item(QStringLiteral("source-") + wire::id(source->id), "source", source->title, workspace.name,
                                   QStringLiteral("Source"), workspace);
            hit.insert(QStringLiteral("sourceId"), wire::id(source->id));
            items.append(hit);
        }
    }
    return items;
}

void globalSearch(RouteContext& c)
{
    const QString query = c.request.queryValue(QStringLiteral("q"));
    const QString mode = c.request.queryValue(QStringLiteral("mode"));
    // The mode must be one of these two exactly, letter case included. A blank query is no error
    // and gives an empty list.
    if (mode != QLatin1String("quick") && mode != QLatin1String("semantic"))
        return c.respond(backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Unknown search mode.")));
    const bool semantic = mode == QLatin1String("semantic");
    const QJsonObject body = backend::with(backend::contract(kGlobalSearch),
                                           {{QStringLiteral("items"), search(c.server.store(), c.userId, query, semantic)},
                                            {QStringLiteral("reusedQueryEmbedding"), false}});
    if (!semantic)
        return c.respond(backend::ok(body));
    // Meaning takes longer than words.
    QPointer<HttpExchange> exchange(c.exchange());
    // The lambda holds its own copies, since the RouteContext behind `c` is gone when the timer
    // fires. Naming the exchange as the timer's context also drops the call when the exchange is
    // deleted first.
    QTimer::singleShot(kSemanticDelayMs, exchange, [exchange, body] {
        if (exchange)
            exchange->respond(backend::ok(body));
    });
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.add("GET", QStringLiteral("/v1/search"), globalSearch, kGlobalSearch);
}

// Runs during static initialisation. The null third member means the area has no seed step, and
// the server's constructor skips it.
const StandinArea::Registration registration({"search", addRoutes, nullptr});
} // namespace

} // namespace standin
