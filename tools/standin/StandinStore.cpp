#include "StandinStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QPageSize>
#include <QPdfDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <stdexcept>

namespace standin {

namespace {
const QUuid kSeedNamespace = QUuid::fromString(QStringLiteral("{6f1d8a52-3c0e-4b7a-9d21-5a4e0c7b9e13}"));

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read seed file " + path).toStdString());
    return file.readAll();
}

// A PDF of the given pages, one sentence a line, so that each sentence is found as written.
QByteArray writePdf(const QString& title, const QList<QStringList>& pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("tovan-standin"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        // Small enough that the longest seeded sentence stays inside the page's width.
        font.setPixelSize(12);
        painter.setFont(font);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            qreal y = 72;
            for (const QString& line : pages[p]) {
                painter.drawText(QPointF(48, y), line);
                y += 22;
            }
        }
    }
    return buffer.data();
}

// The text of each page of a PDF as a reader gets it from the file (lines end in "\r\n"), so that
// offsets into it are the reader's.
QStringList pageTextsOf(const QByteArray& pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.append(document.getAllText(page).text());
    return pages;
}

// Sentences of a plain text, with their offsets in it.
void addSentencesOf(Source& source, const QString& text, int base, int pageNumber, const QString& section,
                    int chunkIndex)
{
    static const QRegularExpression sentence(QStringLiteral("[^.!?\\n]+[.!?]?"));
    auto it = sentence.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        QString piece = match.captured(0);
        int start = int(match.capturedStart(0));
        while (!piece.isEmpty() && piece.front().isSpace()) {
            piece.remove(0, 1);
            ++start;
        }
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        if (piece.size() < 12)
            continue;
        source.sentences.append({piece, pageNumber, section, base + start, base + start + int(piece.size()), chunkIndex});
    }
}

QStringList wordsOf(const QString& text)
{
    static const QSet<QString> common = {
        QStringLiteral("what"),  QStringLiteral("does"),  QStringLiteral("with"),  QStringLiteral("from"),
        QStringLiteral("that"),  QStringLiteral("this"),  QStringLiteral("into"),  QStringLiteral("have"),
        QStringLiteral("when"),  QStringLiteral("which"), QStringLiteral("their"), QStringLiteral("there"),
        QStringLiteral("about"), QStringLiteral("they"),  QStringLiteral("them"),  QStringLiteral("then"),
        QStringLiteral("than"),  QStringLiteral("make"),  QStringLiteral("makes"), QStringLiteral("much"),
        QStringLiteral("also"),  QStringLiteral("only"),  QStringLiteral("every"), QStringLiteral("some"),
        QStringLiteral("cell"),  QStringLiteral("cells"), QStringLiteral("how"),   QStringLiteral("why"),
        QStringLiteral("the"),   QStringLiteral("and"),   QStringLiteral("are"),   QStringLiteral("for"),
        // Verbs and question words that say nothing of a topic: a passage sharing only one of them
        // is no answer.
        QStringLiteral("where"), QStringLiteral("hold"),  QStringLiteral("happen"), QStringLiteral("during"),
        QStringLiteral("made"),  QStringLiteral("need"),  QStringLiteral("needed"), QStringLiteral("used"),
        QStringLiteral("work"),  QStringLiteral("become"), QStringLiteral("mean"),  QStringLiteral("turn"),
    };
    QStringList out;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        QString w = it.next().captured(0).toLower();
        if (w.size() < 3 || common.contains(w))
            continue;
        if (w.size() > 4 && w.endsWith(QLatin1Char('s')))
            w.chop(1);
        if (common.contains(w))
            continue;
        if (!out.contains(w))
            out.append(w);
    }
    return out;
}
} // namespace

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
            section = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
            ++chunk;
        } else {
            addSentencesOf(source, line, offset, 0, section, chunk);
        }
        offset += int(line.size()) + 1;
    }
    source.sections.append({markdown ? QString() : source.title, text});
}

namespace {
// The ids the seed states for its records, by the names tests know them by.
QHash<QString, QUuid>& statedSeedIds()
{
    static QHash<QString, QUuid> ids;
    return ids;
}

// The record's stated "id" (kept under `name`), or the id made from its name.
QUuid seedIdOf(const QJsonObject& record, const QString& name)
{
    const QUuid stated = QUuid::fromString(record.value(QStringLiteral("id")).toString());
    if (stated.isNull())
        return StandinStore::seedId(name);
    statedSeedIds().insert(name, stated);
    return stated;
}
} // namespace

QUuid StandinStore::seedId(const QString& name)
{
    if (const auto it = statedSeedIds().constFind(name); it != statedSeedIds().constEnd())
        return *it;
    return QUuid::createUuidV5(kSeedNamespace, name);
}

QDateTime StandinStore::now()
{
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC);
}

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
    seedIdOf(account, QStringLiteral("user:") + account.value(QStringLiteral("email")).toString().toLower());
    User& owner = userFor(account.value(QStringLiteral("email")).toString(), account.value(QStringLiteral("fullName")).toString());
    m_seedAccount = owner.id;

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
        source.createdAt = start.addSecs(600 * sources.size());
        const QString text = QString::fromUtf8(readFile(dir.filePath(s.value(QStringLiteral("file")).toString())));
        if (source.mimeType == QLatin1String("application/pdf")) {
            // Pages are separated by "---" lines; each line is one sentence on the page.
            QList<QStringList> pages{{}};
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                if (line.trimmed() == QLatin1String("---"))
                    pages.append(QStringList());
                else if (!line.trimmed().isEmpty())
                    pages.last().append(line.trimmed());
            }
            source.fileName = key + QStringLiteral(".pdf");
            source.bytes = writePdf(source.title, pages);
            const QStringList written = pageTextsOf(source.bytes);
            for (qsizetype p = 0; p < pages.size(); ++p) {
                const QString pageText = p < written.size() ? written[p] : pages[p].join(QLatin1Char('\n'));
                const QString label = QStringLiteral("Page %1").arg(p + 1);
                source.sections.append({label, pageText});
                addSentencesOf(source, pageText, 0, int(p + 1), QString(), int(p));
            }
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
        for (const QJsonValue& key : n.value(QStringLiteral("sources")).toArray())
            notebook.linkedSourceIds.append(sourceByKey.value(key.toString()));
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
            if (previous) {
                q.parentId = previous;
                q.edgeType = QStringLiteral("followup");
            }
            q.createdAt = notebook.createdAt.addSecs(60 * (questionIndex + 1));
            q.updatedAt = q.createdAt;
            const BuiltAnswer built = answer(q);
            q.answerText = built.text;
            q.citations = built.citations;
            q.followups = built.followups;
            q.answerStatus = QStringLiteral("ready");
            q.answerRevision = 1;
            previous = q.id;
            questions.append(q);
            ++questionIndex;
        }
        ++notebookIndex;
    }
}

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

Question* StandinStore::question(const QUuid& id, const QUuid& userId)
{
    for (Question& q : questions)
        if (q.id == id && notebook(q.canvasId, userId))
            return &q;
    return nullptr;
}

QList<Source*> StandinStore::sourcesOf(const QUuid& workspaceId)
{
    QList<Source*> out;
    for (Source& s : sources)
        if (s.workspaceId == workspaceId)
            out.append(&s);
    return out;
}

QList<Question*> StandinStore::questionsOf(const QUuid& notebookId)
{
    QList<Question*> out;
    for (Question& q : questions)
        if (q.canvasId == notebookId)
            out.append(&q);
    return out;
}

qint64 Notebook::dueCount() const
{
    return std::count_if(flashcards.cbegin(), flashcards.cend(), [](const Flashcard& c) { return c.dueAtStart; });
}

BuiltAnswer StandinStore::answer(const Question& question)
{
    const Notebook* notebook = nullptr;
    for (const Notebook& n : notebooks)
        if (n.id == question.canvasId)
            notebook = &n;
    QList<const Source*> candidates;
    for (const Source& s : sources) {
        if (!notebook || s.workspaceId != notebook->workspaceId)
            continue;
        if (notebook->linkedSourceIds.isEmpty() || notebook->linkedSourceIds.contains(s.id))
            candidates.append(&s);
    }
    const QStringList asked = wordsOf(question.questionText);
    struct Scored {
        int score;
        int order;
        const Source* source;
        const Sentence* sentence;
    };
    QList<Scored> scored;
    int order = 0;
    for (const Source* s : candidates)
        for (const Sentence& sentence : s->sentences) {
            const QStringList words = wordsOf(sentence.text);
            int score = 0;
            for (const QString& w : asked)
                if (words.contains(w))
                    ++score;
            if (score > 0)
                scored.append({score, order, s, &sentence});
            ++order;
        }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    // Only passages that share most of what the best one shares: one word in common with a
    // question of several is a passage about something else.
    if (!scored.isEmpty()) {
        const int best = scored.first().score;
        scored.removeIf([best](const Scored& s) { return 2 * s.score <= best; });
    }
    if (scored.size() > 3)
        scored.resize(3);
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.order < b.order; });

    BuiltAnswer built;
    if (scored.isEmpty()) {
        built.text = QStringLiteral("The sources of this notebook don’t say anything about that yet.");
        built.followups = {QStringLiteral("Which source covers this topic?")};
        return built;
    }
    QStringList claims;
    int index = 0;
    QStringList topics;
    for (const Scored& s : scored) {
        const Sentence& sentence = *s.sentence;
        claims.append(sentence.text);
        const QString salt = question.id.toString() + QLatin1Char(':') + QString::number(question.answerRevision.value_or(0))
                             + QLatin1Char(':') + QString::number(index);
        QJsonObject locator;
        if (sentence.pageNumber > 0)
            locator.insert(QStringLiteral("pageNumber"), sentence.pageNumber);
        if (!sentence.sectionLabel.isEmpty())
            locator.insert(QStringLiteral("sectionLabel"), sentence.sectionLabel);
        locator.insert(QStringLiteral("startOffset"), sentence.startOffset);
        locator.insert(QStringLiteral("endOffset"), sentence.endOffset);
        QJsonObject citation;
        citation.insert(QStringLiteral("id"), wire::id(seedId(QStringLiteral("citation:") + salt)));
        citation.insert(QStringLiteral("questionId"), wire::id(question.id));
        citation.insert(QStringLiteral("claimId"), wire::id(seedId(QStringLiteral("claim:") + salt)));
        citation.insert(QStringLiteral("claimMarkdown"), sentence.text);
        citation.insert(QStringLiteral("chunkId"),
                        wire::id(seedId(QStringLiteral("chunk:") + s.source->id.toString() + QLatin1Char(':')
                                        + QString::number(sentence.chunkIndex))));
        citation.insert(QStringLiteral("sourceId"), wire::id(s.source->id));
        citation.insert(QStringLiteral("sourceTitle"), s.source->title);
        if (sentence.pageNumber > 0)
            citation.insert(QStringLiteral("pageNumber"), sentence.pageNumber);
        citation.insert(QStringLiteral("sectionLabel"), sentence.sectionLabel);
        citation.insert(QStringLiteral("quoteText"), sentence.text);
        citation.insert(QStringLiteral("sourceAvailable"), true);
        citation.insert(QStringLiteral("locator"), locator);
        built.citations.append(citation);
        for (const QString& w : wordsOf(sentence.text))
            if (!asked.contains(w) && !topics.contains(w) && w.size() > 5)
                topics.append(w);
        ++index;
    }
    built.text = claims.join(QStringLiteral("\n\n"));
    for (const QString& topic : topics.mid(0, 2))
        built.followups.append(QStringLiteral("What do the sources say about %1?").arg(topic));
    built.followups.append(QStringLiteral("Can you explain that more simply?"));
    return built;
}

int StandinStore::removeWorkspace(const QUuid& id)
{
    int files = 0;
    for (const Source& s : sources)
        if (s.workspaceId == id)
            ++files;
    QList<QUuid> notebookIds;
    for (const Notebook& n : notebooks)
        if (n.workspaceId == id)
            notebookIds.append(n.id);
    for (const QUuid& n : notebookIds)
        removeNotebook(n);
    QSet<QUuid> gone;
    for (const Source& s : sources)
        if (s.workspaceId == id)
            gone.insert(s.id);
    sources.removeIf([&](const Source& s) { return s.workspaceId == id; });
    annotations.removeIf([&](const Annotation& a) { return gone.contains(a.sourceId); });
    workspaces.removeIf([&](const Workspace& w) { return w.id == id; });
    return files;
}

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
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000+00:00'"));
}

QString id(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject user(const User& user)
{
    QJsonObject o;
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
