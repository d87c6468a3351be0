#include "StandinExtraction.h"

#include "StandinServer.h"

#include <QJsonArray>

// A source's outline, made from its own sentences: a chapter per page (a PDF) or slide (a deck), per
// section (a Markdown file) or one for the whole text, a topic per sentence. The topic calls answer from the
// same sentences, so a source detail leads on to its reader, its steps and a notebook.

namespace standin {

namespace {
const QString kSources = QStringLiteral("source-ingestion-v1");

struct Chapter {
    QString key; // the page or section the sentences come from
    QString title;
    QList<const Sentence*> sentences;
};

// A paged source's page as its sections name it: "Page 2" of a PDF, "Slide 2" of a deck.
QString pageLabel(const Source& source, int pageNumber)
{
    if (pageNumber <= source.sections.size() && !source.sections[pageNumber - 1].label.isEmpty())
        return source.sections[pageNumber - 1].label;
    return QStringLiteral("Page %1").arg(pageNumber);
}

// Where a topic stands, as its outline says it: "p. 2", or "slide 2" in a deck.
QString pagesOf(const Source& source, const Sentence& sentence)
{
    if (sentence.pageNumber <= 0)
        return {};
    const QString label = pageLabel(source, sentence.pageNumber);
    return label.startsWith(QLatin1String("Slide")) ? label.toLower() : QStringLiteral("p. %1").arg(sentence.pageNumber);
}

QList<Chapter> chaptersOf(const Source& source)
{
    QList<Chapter> chapters;
    for (const Sentence& sentence : source.sentences) {
        const QString key = sentence.pageNumber > 0 ? QStringLiteral("page %1").arg(sentence.pageNumber)
                                                    : QStringLiteral("section %1").arg(sentence.sectionLabel);
        if (chapters.isEmpty() || chapters.last().key != key) {
            QString title = sentence.pageNumber > 0 ? pageLabel(source, sentence.pageNumber) : sentence.sectionLabel;
            if (title.isEmpty())
                title = source.title;
            chapters.append({key, title, {}});
        }
        chapters.last().sentences.append(&sentence);
    }
    return chapters;
}

// A sentence read as a topic's title: without its closing full stop.
QString topicTitle(const Sentence& sentence)
{
    QString title = sentence.text.trimmed();
    if (title.endsWith(QLatin1Char('.')))
        title.chop(1);
    return title;
}

QUuid topicId(const Source& source, const Chapter& chapter, qsizetype index)
{
    return StandinStore::seedId(QStringLiteral("source-topic:%1:%2:%3").arg(source.id.toString(), chapter.key).arg(index));
}

struct FoundTopic {
    const Source* source = nullptr;
    QString title;
    const Sentence* sentence = nullptr;
    const Sentence* next = nullptr; // the sentence after it in its chapter, when there is one
};

std::optional<FoundTopic> findTopic(const Source& source, const QUuid& id)
{
    for (const Chapter& chapter : chaptersOf(source))
        for (qsizetype i = 0; i < chapter.sentences.size(); ++i)
            if (topicId(source, chapter, i) == id)
                return FoundTopic{&source, topicTitle(*chapter.sentences[i]), chapter.sentences[i],
                                  i + 1 < chapter.sentences.size() ? chapter.sentences[i + 1] : nullptr};
    return std::nullopt;
}

QJsonObject contract(const QJsonObject& more)
{
    QJsonObject o{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("contractVersion"), kSources}};
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

std::optional<FoundTopic> topicOf(RouteContext& c)
{
    const Source* source = c.server.store().source(c.id(), c.userId);
    if (!source)
        return std::nullopt;
    return findTopic(*source, c.id(QStringLiteral("topic")));
}

// Steps of a topic: its own sentence, then the one after it.
HttpResponse topicPrinciples(RouteContext& c)
{
    const std::optional<FoundTopic> topic = topicOf(c);
    if (!topic)
        return backend::notFound();
    QJsonArray principles;
    for (const Sentence* sentence : {topic->sentence, topic->next}) {
        if (!sentence)
            continue;
        principles.append(QJsonObject{
            {QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("source-step:") + c.parameter(QStringLiteral("topic"))
                                                                  + sentence->text))},
            {QStringLiteral("title"), topicTitle(*sentence)},
            {QStringLiteral("detail"), sentence->text}});
    }
    return backend::ok(contract({{QStringLiteral("principles"), principles},
                                 {QStringLiteral("cached"), false},
                                 {QStringLiteral("topicId"), wire::id(c.id(QStringLiteral("topic")))}}));
}

// A notebook named after the topic, linked to its source; the same topic again answers that notebook.
HttpResponse topicNotebook(RouteContext& c)
{
    const std::optional<FoundTopic> topic = topicOf(c);
    if (!topic)
        return backend::notFound();
    StandinStore& store = c.server.store();
    const QUuid id = StandinStore::seedId(QStringLiteral("source-topic-notebook:") + c.id(QStringLiteral("topic")).toString());
    const Notebook* made = nullptr;
    for (const Notebook& n : store.notebooks)
        if (n.id == id)
            made = &n;
    if (!made) {
        Notebook n;
        n.id = id;
        n.workspaceId = topic->source->workspaceId;
        n.title = topic->title.left(80);
        n.createdAt = StandinStore::now();
        n.updatedAt = n.createdAt;
        n.linkedSourceIds.append(topic->source->id);
        store.notebooks.append(n);
        made = &store.notebooks.last();
    }
    return backend::ok(contract({{QStringLiteral("notebook"), QJsonObject{{QStringLiteral("id"), wire::id(made->id)},
                                                                          {QStringLiteral("title"), made->title},
                                                                          {QStringLiteral("updatedAt"), wire::date(made->updatedAt)}}},
                                 {QStringLiteral("includedTopicIds"), QJsonArray{wire::id(c.id(QStringLiteral("topic")))}}}));
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("POST", QStringLiteral("/v1/sources/{id}/topics/{topic}/principles"), topicPrinciples);
    table.answer("POST", QStringLiteral("/v1/sources/{id}/topics/{topic}/notebook"), topicNotebook);
}

const StandinArea::Registration registration({"extraction", addRoutes});
} // namespace

std::optional<QJsonObject> extractionOf(const Source& source)
{
    if (source.sentences.isEmpty())
        return std::nullopt;
    QJsonArray chapters;
    for (const Chapter& chapter : chaptersOf(source)) {
        QJsonArray topics;
        QStringList texts;
        for (qsizetype i = 0; i < chapter.sentences.size(); ++i) {
            const Sentence& sentence = *chapter.sentences[i];
            texts.append(sentence.text);
            topics.append(QJsonObject{
                {QStringLiteral("id"), wire::id(topicId(source, chapter, i))},
                {QStringLiteral("title"), topicTitle(sentence)},
                {QStringLiteral("pages"), pagesOf(source, sentence)},
                {QStringLiteral("principles"), QJsonArray()}});
        }
        chapters.append(QJsonObject{
            {QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("source-chapter:%1:%2").arg(source.id.toString(), chapter.key)))},
            {QStringLiteral("level"), QStringLiteral("Chapter")},
            {QStringLiteral("title"), chapter.title},
            {QStringLiteral("description"), chapter.sentences.first()->text},
            {QStringLiteral("summary"), texts.join(QLatin1Char(' '))},
            {QStringLiteral("topics"), topics}});
    }
    return QJsonObject{{QStringLiteral("sourceTitle"), source.title},
                       {QStringLiteral("generatedBy"), QStringLiteral("tovan-standin")},
                       {QStringLiteral("chapters"), chapters},
                       {QStringLiteral("sourceId"), wire::id(source.id)}};
}

} // namespace standin
