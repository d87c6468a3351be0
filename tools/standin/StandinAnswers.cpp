#include "StandinStore.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

// Answers made from the sources: the passages that best match the question's words, each cited
// with its exact place, and follow-ups about the terms those passages lead on to.

namespace standin {

namespace {

// Words that say nothing of a topic: question words, verbs of asking and the small words between
// terms. A passage sharing only these with a question is no answer, and a topic never holds one.
const QSet<QString>& commonWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"what", "does", "with", "from", "that", "this", "into", "have", "when", "which", "their", "there", "about",
              "they", "them", "then", "than", "make", "makes", "much", "also", "only", "every", "some", "cell", "cells",
              "how", "why", "the", "and", "are", "for", "where", "hold", "happen", "during", "made", "need", "needed",
              "used", "work", "become", "mean", "turn", "its", "across", "out", "back", "let", "lets", "like", "far",
              "less", "more", "most", "each", "one", "two", "three", "was", "were", "has", "had", "not", "but", "all",
              "any", "own", "can", "may", "will", "off", "over", "under", "between", "without", "within", "after",
              "before", "while", "both", "such", "very", "just", "who", "whom", "whose", "our", "your", "you", "she",
              "his", "her", "him", "get", "gets", "got", "instead", "today", "here", "way", "why", "explain", "tell",
              "say", "says", "said", "source", "sources"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// A word as matching reads it: lower case, a plural's or a verb's "s" dropped ("switches" reads as
// "switch").
QString stem(const QString& word)
{
    QString w = word.toLower();
    if (w.size() > 4 && w.endsWith(QLatin1Char('s')) && !w.endsWith(QLatin1String("ss"))) {
        w.chop(1);
        for (const char* end : {"che", "she", "sse", "xe", "ze"})
            if (w.endsWith(QLatin1String(end))) {
                w.chop(1);
                break;
            }
    }
    return w;
}

bool isTopical(const QString& stemmed)
{
    return stemmed.size() >= 3 && !commonWords().contains(stemmed);
}

// One word of a passage: its stem (empty for a word that says nothing of a topic) and how it is
// written. A run of words ends at punctuation: a term never spans a comma or a full stop.
struct Token {
    QString stem;
    QString written;
    bool startsRun = false;
};

QList<Token> tokensOf(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    QList<Token> tokens;
    qsizetype end = 0;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString between = text.mid(end, m.capturedStart() - end);
        const bool broken = tokens.isEmpty() || !between.trimmed().isEmpty();
        const QString stemmed = stem(m.captured());
        tokens.append({isTopical(stemmed) ? stemmed : QString(), m.captured(), broken});
        end = m.capturedEnd();
    }
    return tokens;
}

// The distinct topical stems of a text, in order.
QStringList wordsOf(const QString& text)
{
    QStringList out;
    for (const Token& t : tokensOf(text))
        if (!t.stem.isEmpty() && !out.contains(t.stem))
            out.append(t.stem);
    return out;
}

// Runs of topical words that stand together, as stems and as written.
QList<QList<Token>> runsOf(const QString& text)
{
    QList<QList<Token>> runs;
    bool open = false;
    for (const Token& t : tokensOf(text)) {
        if (t.stem.isEmpty() || t.startsRun)
            open = false;
        if (t.stem.isEmpty())
            continue;
        if (!open)
            runs.append(QList<Token>());
        runs.last().append(t);
        open = true;
    }
    return runs;
}

QString phraseKey(const QList<Token>& words)
{
    QStringList stems;
    for (const Token& t : words)
        stems.append(t.stem);
    return stems.join(QLatin1Char(' '));
}

// A term as a follow-up names it: lower case, but abbreviations (ATP, CO2) and names written with
// a capital inside a passage keep theirs.
QString written(const QList<Token>& words, bool firstOfPassage)
{
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i].written;
        const bool abbreviation = w.size() > 1 && (w == w.toUpper() || std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); }));
        const bool name = w.front().isUpper() && !(firstOfPassage && i == 0);
        out.append(abbreviation || name ? w : w.toLower());
    }
    return out.join(QLatin1Char(' '));
}

struct Scored {
    double score = 0;
    int order = 0;
    const Source* source = nullptr;
    const Sentence* sentence = nullptr;
};

// Terms the cited passages lead on to: runs of topical words (up to three) that recur in the
// notebook's passages, a term that recurs being a topic; longer and more shared first, none that
// the question already names, none that repeats another's words.
QStringList topicsOf(const QList<Scored>& cited, const QList<QList<QString>>& passageStems, const QStringList& asked)
{
    struct Candidate {
        QString key;
        QString text;
        int length = 0;
        int shared = 0;
        int order = 0;
    };
    const auto occurrences = [&](const QStringList& phrase) {
        int count = 0;
        for (const QList<QString>& stems : passageStems)
            for (qsizetype i = 0; i + phrase.size() <= stems.size(); ++i)
                if (std::equal(phrase.cbegin(), phrase.cend(), stems.cbegin() + i)) {
                    ++count;
                    break;
                }
        return count;
    };
    static const QStringList describing{QStringLiteral("ed"), QStringLiteral("ing"), QStringLiteral("ly"), QStringLiteral("al"),
                                        QStringLiteral("ar"), QStringLiteral("ic"),  QStringLiteral("ous"), QStringLiteral("ive")};
    QList<Candidate> candidates;
    QSet<QString> seen;
    int order = 0;
    for (const Scored& s : cited) {
        const QString& text = s.sentence->text;
        for (const QList<Token>& run : runsOf(text)) {
            const bool firstOfPassage = tokensOf(text).value(0).written == run.first().written;
            for (qsizetype length = std::min<qsizetype>(3, run.size()); length >= 1; --length)
                for (qsizetype at = 0; at + length <= run.size(); ++at) {
                    const QList<Token> words = run.mid(at, length);
                    const QString key = phraseKey(words);
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    QStringList stems = key.split(QLatin1Char(' '));
                    if (std::any_of(stems.cbegin(), stems.cend(), [&](const QString& w) { return asked.contains(w); }))
                        continue;
                    if (length == 1 && (stems.first().size() < 6
                                        || std::any_of(describing.cbegin(), describing.cend(),
                                                       [&](const QString& end) { return stems.first().endsWith(end); })))
                        continue;
                    const int shared = occurrences(stems);
                    if (shared < 2)
                        continue;
                    candidates.append({key, written(words, firstOfPassage && at == 0), int(length), shared, order++});
                }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.length != b.length ? a.length > b.length : a.shared > b.shared;
    });
    QStringList topics;
    QSet<QString> used;
    for (const Candidate& c : candidates) {
        const QStringList stems = c.key.split(QLatin1Char(' '));
        if (std::any_of(stems.cbegin(), stems.cend(), [&](const QString& w) { return used.contains(w); }))
            continue;
        for (const QString& w : stems)
            used.insert(w);
        topics.append(c.text);
        if (topics.size() == 2)
            break;
    }
    return topics;
}

QJsonObject citationOf(const Question& question, const Scored& s, int index)
{
    const Sentence& sentence = *s.sentence;
    const QString salt = question.id.toString() + QLatin1Char(':') + QString::number(question.answerRevision.value_or(0))
                         + QLatin1Char(':') + QString::number(index);
    QJsonObject locator;
    if (sentence.pageNumber > 0)
        locator.insert(QStringLiteral("pageNumber"), sentence.pageNumber);
    if (!sentence.sectionLabel.isEmpty())
        locator.insert(QStringLiteral("sectionLabel"), sentence.sectionLabel);
    if (sentence.timestamp)
        locator.insert(QStringLiteral("timestamp"), *sentence.timestamp);
    locator.insert(QStringLiteral("startOffset"), sentence.startOffset);
    locator.insert(QStringLiteral("endOffset"), sentence.endOffset);
    QJsonObject citation;
    citation.insert(QStringLiteral("id"), wire::id(StandinStore::seedId(QStringLiteral("citation:") + salt)));
    citation.insert(QStringLiteral("questionId"), wire::id(question.id));
    citation.insert(QStringLiteral("claimId"), wire::id(StandinStore::seedId(QStringLiteral("claim:") + salt)));
    citation.insert(QStringLiteral("claimMarkdown"), sentence.text);
    citation.insert(QStringLiteral("chunkId"), wire::id(StandinStore::seedId(QStringLiteral("chunk:") + s.source->id.toString()
                                                                              + QLatin1Char(':') + QString::number(sentence.chunkIndex))));
    citation.insert(QStringLiteral("sourceId"), wire::id(s.source->id));
    citation.insert(QStringLiteral("sourceTitle"), s.source->title);
    if (sentence.pageNumber > 0)
        citation.insert(QStringLiteral("pageNumber"), sentence.pageNumber);
    citation.insert(QStringLiteral("sectionLabel"), sentence.sectionLabel);
    citation.insert(QStringLiteral("quoteText"), sentence.text);
    citation.insert(QStringLiteral("sourceAvailable"), true);
    citation.insert(QStringLiteral("locator"), locator);
    return citation;
}

} // namespace

BuiltAnswer StandinStore::answer(const Question& question)
{
    const Notebook* notebook = nullptr;
    for (const Notebook& n : notebooks)
        if (n.id == question.canvasId)
            notebook = &n;
    // The notebook's sources (every one of the workspace when none is linked), and the source the
    // question was asked from.
    QList<const Source*> candidates;
    for (const Source& s : sources) {
        if (!notebook || s.workspaceId != notebook->workspaceId)
            continue;
        if (notebook->linkedSourceIds.isEmpty() || notebook->linkedSourceIds.contains(s.id) || question.sourceId == s.id)
            candidates.append(&s);
    }
    QList<QList<QString>> passageStems;
    for (const Source* s : candidates)
        for (const Sentence& sentence : s->sentences) {
            QList<QString> stems;
            for (const Token& t : tokensOf(sentence.text))
                stems.append(t.stem);
            passageStems.append(stems);
        }

    // A word most passages share says little: each asked word weighs by how rare it is among them.
    const QStringList asked = wordsOf(question.questionText);
    QHash<QString, double> weight;
    double askedWeight = 0;
    for (const QString& w : asked) {
        const auto holding = std::count_if(passageStems.cbegin(), passageStems.cend(),
                                           [&](const QList<QString>& stems) { return stems.contains(w); });
        if (holding == 0)
            continue;
        weight.insert(w, std::log(1.0 + double(passageStems.size()) / double(holding)));
        askedWeight += weight.value(w);
    }
    // Words the question puts side by side count again where a passage keeps them together.
    QList<QPair<QString, QString>> askedPairs;
    for (const QList<Token>& run : runsOf(question.questionText))
        for (qsizetype i = 0; i + 1 < run.size(); ++i)
            askedPairs.append({run[i].stem, run[i + 1].stem});
    const QString quote = question.sourceAnchor.value(QStringLiteral("quoteText")).toString().simplified();

    QList<Scored> scored;
    int order = 0;
    int passage = 0;
    for (const Source* s : candidates)
        for (const Sentence& sentence : s->sentences) {
            const QList<QString>& stems = passageStems[passage++];
            double score = 0;
            for (auto it = weight.cbegin(); it != weight.cend(); ++it)
                if (stems.contains(it.key()))
                    score += it.value();
            for (const auto& [first, second] : askedPairs)
                for (qsizetype i = 0; i + 1 < stems.size(); ++i)
                    if (stems[i] == first && stems[i + 1] == second) {
                        score += (weight.value(first) + weight.value(second)) / 2;
                        break;
                    }
            // The passage the question was asked about answers it first.
            const QString text = sentence.text.simplified();
            if (question.sourceId == s->id && !quote.isEmpty() && (quote.contains(text) || text.contains(quote)))
                score += askedWeight + 1;
            if (score > 0)
                scored.append({score, order, s, &sentence});
            ++order;
        }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    // Only passages that share most of what the best one shares: one word in common with a
    // question of several is a passage about something else.
    if (!scored.isEmpty()) {
        const double best = scored.first().score;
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
    for (qsizetype i = 0; i < scored.size(); ++i) {
        claims.append(scored[i].sentence->text);
        built.citations.append(citationOf(question, scored[i], int(i)));
    }
    built.text = claims.join(QStringLiteral("\n\n"));
    for (const QString& topic : topicsOf(scored, passageStems, asked))
        built.followups.append(QStringLiteral("What do the sources say about “%1”?").arg(topic));
    built.followups.append(QStringLiteral("Can you explain that more simply?"));
    return built;
}

} // namespace standin
