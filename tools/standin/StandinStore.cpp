/*
 * Holds a test server's records in memory, fills them from a seed folder and writes users and
 * questions as JSON. loadSeed() works in dependency order: account, workspace, sources, then
 * notebooks, whose questions are answered from the sources already loaded. Seed ids come from
 * names unless the seed states one, so a name leads to the same record in each run. Ownership is
 * stored on workspaces alone, so the lookups for notebooks, sources and questions climb to the
 * workspace to check the user. Pointers they return point into the store's lists and must not be
 * kept across an append or a removal.
 */
#include "StandinStore.h"

#include "StandinDocuments.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <stdexcept>

namespace standin {

namespace {
// Changing this value changes each id that seedId() derives from a name.
const QUuid kSeedNamespace = QUuid::fromString(QStringLiteral("{6f1d8a52-3c0e-4b7a-9d21-5a4e0c7b9e13}"));

// A file that cannot be opened throws, and loadSeed() lets the exception pass to its caller.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read seed file " + path).toStdString());
    return file.readAll();
}

// Sentences of a plain text, with their offsets in it. In a page's text a sentence may run over a
// line's end (a PDF's lines are wrapped): a line that goes on in lower case goes on the sentence,
// while a title or a new line in capitals ends it. Its text then reads the line ends as spaces,
// while its offsets still span the page's own characters.
void addSentencesOf(Source& source, const QString& text, int base, int pageNumber, const QString& section,
                    int chunkIndex, bool wrappedLines = false)
{
    static const QRegularExpression line(QStringLiteral("[^.!?\\n]+[.!?]?"));
    // A line end joins the match only if the next line starts, after blanks, with a lower-case
    // letter, a digit or "(". The lookahead consumes nothing, so those characters are still
    // matched as part of the sentence.
    static const QRegularExpression wrapped(QStringLiteral("(?:[^.!?\\n]|\\n(?=[\\t ]*[a-z0-9(]))+[.!?]?"));
    static const QRegularExpression lineEnd(QStringLiteral("\\s*\\r?\\n\\s*"));
    auto it = (wrappedLines ? wrapped : line).globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        QString piece = match.captured(0);
        int start = int(match.capturedStart(0));
        // Blanks cut from the front move `start` along, so the offset points at the first visible
        // character.
        while (!piece.isEmpty() && piece.front().isSpace()) {
            piece.remove(0, 1);
            ++start;
        }
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        // The end is taken before the line ends are replaced, because that can shorten the piece.
        // "alpha beta\n  gamma delta." spans 25 characters of the page, while its stored text has
        // 23.
        const int end = start + int(piece.size());
        piece.replace(lineEnd, QStringLiteral(" "));
        // Drops scraps such as "See page 4.", which has 11 characters, and pieces that trimming
        // left empty.
        if (piece.size() < 12)
            continue;
        source.sentences.append({piece, pageNumber, section, base + start, base + end, chunkIndex, std::nullopt});
    }
}

} // namespace

// Goes through the text line by line, so no sentence crosses a line end here. Markdown text before
// the first heading gets chunk 0 and an empty section label. Results are appended, so the source
// should come in without sentences or sections.
void StandinStore::readText(Source& source)
{
    const QString text = QString::fromUtf8(source.bytes);
    // Markdown sections start at headings; any other text is one section.
    const bool markdown = source.mimeType == QLatin1String("text/markdown");
    QString section;
    int chunk = 0;
    int offset = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (markdown && line.startsWith(QLatin1Char('#'))) {
            // "## Light reactions" has its first space at index 2, so the label is "Light
            // reactions". Without a space indexOf() gives -1 and the whole line, "#" included,
            // becomes the label.
            section = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
            ++chunk;
        } else {
            addSentencesOf(source, line, offset, 0, section, chunk);
        }
        // The added 1 stands for the line end that split() took away; a "\r" is still part of the
        // line and counted in its size. Heading lines count too, or later offsets would slip.
        // Offsets are in QString characters, not in bytes of the file.
        offset += int(line.size()) + 1;
    }
    source.sections.append({markdown ? QString() : source.title, text});
}

// Page numbers count from 1 and chunk indexes from 0, so the third page has pageNumber 3 and
// chunkIndex 2. The base passed is 0, so offsets start again on each page.
void StandinStore::readPages(Source& source, const QStringList& pages, const QString& label)
{
    for (qsizetype p = 0; p < pages.size(); ++p) {
        source.sections.append({label.arg(p + 1), pages[p]});
        addSentencesOf(source, pages[p], 0, int(p + 1), QString(), int(p), true);
    }
}

namespace {
// The ids the seed states for its records, by the names tests know them by.
QHash<QString, QUuid>& statedSeedIds()
{
    // Shared by all stores of the process, since the static seedId() has no store to ask.
    static QHash<QString, QUuid> ids;
    return ids;
}

// The record's stated "id" (kept under `name`), or the id made from its name.
QUuid seedIdOf(const QJsonObject& record, const QString& name)
{
    // A missing "id" and an unreadable one both give a null id here, and both fall back to the
    // name.
    const QUuid stated = QUuid::fromString(record.value(QStringLiteral("id")).toString());
    if (stated.isNull())
        return StandinStore::seedId(name);
    statedSeedIds().insert(name, stated);
    return stated;
}
} // namespace

// Stated ids come first, so a name asked for before its record is loaded gives the derived id
// instead. The derived one is a version 5 UUID, which depends on the namespace and the name alone.
QUuid StandinStore::seedId(const QString& name)
{
    if (const auto it = statedSeedIds().constFind(name); it != statedSeedIds().constEnd())
        return *it;
    return QUuid::createUuidV5(kSeedNamespace, name);
}

QDateTime StandinStore::now()
{
    const QDateTime t = QDateTime::currentDateTimeUtc();
    // Dropping the milliseconds keeps stored times equal to what wire::date() prints.
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC);
}

// Only the id uses the lower-cased email: spellings that differ in case lead to one user, who
// keeps the spelling and name of the first call. The reference points into the hash and may not
// outlive the next insertion.
User& StandinStore::userFor(const QString& email, const QString& fullName)
{
    const QUuid id = seedId(QStringLiteral("user:") + email.toLower());
    auto it = m_users.find(id);
    if (it == m_users.end()) {
        User u;
        u.id = id;
        u.email = email;
        u.metadata.insert(QStringLiteral("full_name"), fullName);
        u.metadata.insert(QStringLiteral("name"), fullName);
        u.metadata.insert(QStringLiteral("email"), email);
        u.createdAt = now();
        it = m_users.insert(id, u);
    }
    return it.value();
}

User* StandinStore::user(const QUuid& id)
{
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it.value();
}

void StandinStore::loadSeed(const QString& folder)
{
    const QDir dir(folder);
    const QJsonObject seed = QJsonDocument::fromJson(readFile(dir.filePath(QStringLiteral("demo.json")))).object();
    const QJsonObject account = seed.value(QStringLiteral("account")).toObject();
    // Called only to record the account's stated id. It must come before userFor(), which looks up
    // the same lower-cased name through seedId().
    seedIdOf(account, QStringLiteral("user:") + account.value(QStringLiteral("email")).toString().toLower());
    User& owner = userFor(account.value(QStringLiteral("email")).toString(), account.value(QStringLiteral("fullName")).toString());
    m_seedAccount = owner.id;
    // A member for longer than the oldest of its records (the sources table reaches 60 days back).
    owner.createdAt = now().addDays(-account.value(QStringLiteral("memberForDays")).toInt());

    // Seed times are relative to the moment of loading: the workspace was made three days ago and
    // last changed one day ago.
    const QDateTime start = now().addDays(-3);
    const QJsonObject ws = seed.value(QStringLiteral("workspace")).toObject();
    Workspace workspace;
    workspace.id = seedIdOf(ws, QStringLiteral("workspace:") + ws.value(QStringLiteral("name")).toString());
    workspace.userId = owner.id;
    workspace.name = ws.value(QStringLiteral("name")).toString();
    workspace.gradientIndex = ws.value(QStringLiteral("gradientIndex")).toInt();
    workspace.createdAt = start;
    workspace.updatedAt = start.addDays(2);
    workspaces.append(workspace);

    QHash<QString, QUuid> sourceByKey;
    for (const QJsonValue& value : seed.value(QStringLiteral("sources")).toArray()) {
        const QJsonObject s = value.toObject();
        Source source;
        const QString key = s.value(QStringLiteral("key")).toString();
        source.id = seedIdOf(s, QStringLiteral("source:") + key);
        source.workspaceId = workspace.id;
        source.title = s.value(QStringLiteral("title")).toString();
        source.mimeType = s.value(QStringLiteral("mimeType")).toString();
        // The size is read before the append, so the sources are ten minutes apart: the first at
        // `start`, the third 20 minutes later.
        source.createdAt = start.addSecs(600 * sources.size());
        const QString text = QString::fromUtf8(readFile(dir.filePath(s.value(QStringLiteral("file")).toString())));
        if (source.mimeType == QLatin1String("application/pdf")) {
            // Pages are separated by "---" lines; each line is one sentence on the page.
            const QList<QStringList> pages = pagesOf(text);
            source.fileName = key + QStringLiteral(".pdf");
            source.bytes = writePdf(source.title, pages);
            // The texts are read back from the written PDF instead of being taken from `pages`, so
            // that offsets fit what the file itself yields. If nothing can be read back, the
            // source has no sections and no sentences.
            readPages(source, pdfPageTexts(source.bytes).value_or(QStringList()), QStringLiteral("Page %1"));
        } else {
            source.fileName = s.value(QStringLiteral("file")).toString();
            source.bytes = text.toUtf8();
            readText(source);
        }
        sourceByKey.insert(key, source.id);
        sources.append(source);
    }

    int notebookIndex = 0;
    for (const QJsonValue& value : seed.value(QStringLiteral("notebooks")).toArray()) {
        const QJsonObject n = value.toObject();
        Notebook notebook;
        notebook.title = n.value(QStringLiteral("title")).toString();
        notebook.id = seedIdOf(n, QStringLiteral("notebook:") + notebook.title);
        notebook.workspaceId = workspace.id;
        notebook.createdAt = start.addSecs(3600 * (notebookIndex + 1));
        notebook.updatedAt = start.addDays(1).addSecs(3600 * notebookIndex);
        // Notebooks name their sources by seed key; a key that no source has adds a null id.
        for (const QJsonValue& key : n.value(QStringLiteral("sources")).toArray())
            notebook.linkedSourceIds.append(sourceByKey.value(key.toString()));
        // Must come before the questions: answer() is given only the question and needs the
        // notebook to find its linked sources.
        notebooks.append(notebook);
        int questionIndex = 0;
        std::optional<QUuid> previous;
        for (const QJsonValue& entry : n.value(QStringLiteral("questions")).toArray()) {
            // A question is its text, or {"id", "text"}.
            const QJsonObject record = entry.isObject() ? entry.toObject() : QJsonObject{{QStringLiteral("text"), entry}};
            Question q;
            q.questionText = record.value(QStringLiteral("text")).toString();
            q.id = seedIdOf(record, QStringLiteral("question:") + notebook.title + QLatin1Char(':') + q.questionText);
            q.canvasId = notebook.id;
            // Questions form a chain, each the follow-up of the one before it. `previous` starts
            // empty for each notebook, so the first question has no parent.
            if (previous) {
                q.parentId = previous;
                q.edgeType = QStringLiteral("followup");
            }
            // The second notebook is made two hours after `start`, so its third question falls at
            // two hours and three minutes.
            q.createdAt = notebook.createdAt.addSecs(60 * (questionIndex + 1));
            q.updatedAt = q.createdAt;
            const BuiltAnswer built = answer(q);
            q.answerText = built.text;
            q.citations = built.citations;
            q.followups = built.followups;
            q.answerStatus = QStringLiteral("ready");
            // Equals the default questionRevision.
            q.answerRevision = 1;
            previous = q.id;
            questions.append(q);
            ++questionIndex;
        }
        ++notebookIndex;
    }
}

// Another user's workspace gives nullptr just as an unknown id does, so callers cannot tell the
// two apart.
Workspace* StandinStore::workspace(const QUuid& id, const QUuid& userId)
{
    for (Workspace& w : workspaces)
        if (w.id == id && w.userId == userId)
            return &w;
    return nullptr;
}

Notebook* StandinStore::notebook(const QUuid& id, const QUuid& userId)
{
    for (Notebook& n : notebooks)
        if (n.id == id && workspace(n.workspaceId, userId))
            return &n;
    return nullptr;
}

Source* StandinStore::source(const QUuid& id, const QUuid& userId)
{
    for (Source& s : sources)
        if (s.id == id && workspace(s.workspaceId, userId))
            return &s;
    return nullptr;
}

// Checks the whole chain: the question's notebook, then that notebook's workspace and its user.
Question* StandinStore::question(const QUuid& id, const QUuid& userId)
{
    for (Question& q : questions)
        if (q.id == id && notebook(q.canvasId, userId))
            return &q;
    return nullptr;
}

// Does not check the user; callers should have looked up the workspace with its owner first.
QList<Source*> StandinStore::sourcesOf(const QUuid& workspaceId)
{
    QList<Source*> out;
    for (Source& s : sources)
        if (s.workspaceId == workspaceId)
            out.append(&s);
    return out;
}

// Takes no user either, and keeps the order in which the questions were stored.
QList<Question*> StandinStore::questionsOf(const QUuid& notebookId)
{
    QList<Question*> out;
    for (Question& q : questions)
        if (q.canvasId == notebookId)
            out.append(&q);
    return out;
}

// Counts the flag alone; `reviewedAt` plays no part in it.
qint64 Notebook::dueCount() const
{
    return std::count_if(flashcards.cbegin(), flashcards.cend(), [](const Flashcard& c) { return c.dueAtStart; });
}

int StandinStore::removeWorkspace(const QUuid& id)
{
    int files = 0;
    for (const Source& s : sources)
        if (s.workspaceId == id)
            ++files;
    // The ids are collected first because removeNotebook() erases from `notebooks`, which must not
    // happen while looping over it.
    QList<QUuid> notebookIds;
    for (const Notebook& n : notebooks)
        if (n.workspaceId == id)
            notebookIds.append(n.id);
    for (const QUuid& n : notebookIds)
        removeNotebook(n);
    // Annotations know only their source, so the source ids have to be gathered before the sources
    // are erased.
    QSet<QUuid> gone;
    for (const Source& s : sources)
        if (s.workspaceId == id)
            gone.insert(s.id);
    sources.removeIf([&](const Source& s) { return s.workspaceId == id; });
    annotations.removeIf([&](const Annotation& a) { return gone.contains(a.sourceId); });
    workspaces.removeIf([&](const Workspace& w) { return w.id == id; });
    return files;
}

// Leaves the linked sources in place, as they belong to the workspace. The user is not checked
// here.
void StandinStore::removeNotebook(const QUuid& id)
{
    questions.removeIf([&](const Question& q) { return q.canvasId == id; });
    notebooks.removeIf([&](const Notebook& n) { return n.id == id; });
}

namespace wire {
QString date(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString rowDate(const QDateTime& date)
{
    // Milliseconds plus three literal zeros make a six-digit fraction: .250 is written as
    // .250000+00:00.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000+00:00'"));
}

QString id(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject user(const User& user)
{
    QJsonObject o;
    // Does not go through wire::id(), so this id stays in lower case.
    o.insert(QStringLiteral("id"), user.id.toString(QUuid::WithoutBraces));
    o.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
    o.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
    o.insert(QStringLiteral("email"), user.email);
    o.insert(QStringLiteral("app_metadata"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")}});
    o.insert(QStringLiteral("user_metadata"), user.metadata);
    o.insert(QStringLiteral("created_at"), rowDate(user.createdAt));
    return o;
}

QJsonObject question(const Question& q)
{
    // Unset optional values are left out instead of being sent as null: a question with its
    // default values has no parentId, answerText or answerRevision key. Citations and follow-ups
    // are not part of this form.
    QJsonObject o;
    o.insert(QStringLiteral("id"), id(q.id));
    o.insert(QStringLiteral("canvasId"), id(q.canvasId));
    if (q.parentId)
        o.insert(QStringLiteral("parentId"), id(*q.parentId));
    if (!q.edgeType.isEmpty())
        o.insert(QStringLiteral("edgeType"), q.edgeType);
    o.insert(QStringLiteral("questionText"), q.questionText);
    if (q.answerText)
        o.insert(QStringLiteral("answerText"), *q.answerText);
    o.insert(QStringLiteral("answerStatus"), q.answerStatus);
    if (q.sourceId)
        o.insert(QStringLiteral("sourceId"), id(*q.sourceId));
    if (!q.sourceAnchor.isEmpty())
        o.insert(QStringLiteral("sourceAnchor"), q.sourceAnchor);
    o.insert(QStringLiteral("savedAsFlashcard"), q.savedAsFlashcard);
    o.insert(QStringLiteral("savedAsNote"), q.savedAsNote);
    o.insert(QStringLiteral("questionRevision"), q.questionRevision);
    if (q.answerRevision)
        o.insert(QStringLiteral("answerRevision"), *q.answerRevision);
    if (q.simplerAnswerText)
        o.insert(QStringLiteral("simplerAnswerText"), *q.simplerAnswerText);
    if (q.layoutX)
        o.insert(QStringLiteral("layoutX"), *q.layoutX);
    if (q.layoutY)
        o.insert(QStringLiteral("layoutY"), *q.layoutY);
    o.insert(QStringLiteral("createdAt"), date(q.createdAt));
    o.insert(QStringLiteral("updatedAt"), date(q.updatedAt));
    return o;
}
} // namespace wire

} // namespace standin
