#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace standin {

struct User {
    QUuid id;
    QString email;
    QJsonObject metadata; // user_metadata
    QDateTime createdAt;
};

struct Workspace {
    QUuid id;
    QUuid userId;
    QString name;
    qint64 gradientIndex = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
};

// A flashcard of a notebook as the review seed has it.
struct Flashcard {
    QUuid id;
    QString front;
    QString back;
    QDateTime createdAt;
    bool dueAtStart = false;
};

struct Notebook {
    QUuid id;
    QUuid workspaceId;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<QUuid> linkedSourceIds;
    // What the workspace projection reports beside the questions; the workspace seed sets them.
    QJsonArray topics; // {"id", "canvasID", "title", "status", "reason"}
    qint64 unresolvedCount = 0;
    // The figures every projection counts from, read once from the notes and review seeds so that
    // no screen's count disagrees with another's: the note entries of its learning record, its
    // flashcards and when each of them was reviewed.
    qint64 noteCount = 0;
    QList<Flashcard> flashcards;
    QList<QDateTime> reviewedAt;

    qint64 cardCount() const { return flashcards.size(); }
    qint64 dueCount() const;
};

// One citable sentence of a source, with where it sits.
struct Sentence {
    QString text;
    int pageNumber = 0;    // 0: the source has no pages
    QString sectionLabel;  // empty when there is none
    int startOffset = 0;   // in the page's text for a PDF, else in the whole text
    int endOffset = 0;
    int chunkIndex = 0;
    std::optional<double> timestamp; // seconds into a video, for a caption
};

struct ReaderSection {
    QString label;
    QString text;
};

struct Source {
    QUuid id;
    QUuid workspaceId;
    QString title;
    QString mimeType;
    QString fileName;
    QByteArray bytes;
    QDateTime createdAt;
    QList<Sentence> sentences;
    QList<ReaderSection> sections;
    QString originalUrl; // the address a link source was made from; empty for files
};

struct Question {
    QUuid id;
    QUuid canvasId;
    std::optional<QUuid> parentId;
    QString edgeType; // empty, "followup" or "tangent"
    QString questionText;
    std::optional<QString> answerText;
    QString answerStatus = QStringLiteral("pending");
    std::optional<QUuid> sourceId;
    QJsonObject sourceAnchor; // empty when none
    bool savedAsFlashcard = false;
    bool savedAsNote = false;
    qint64 questionRevision = 1;
    std::optional<qint64> answerRevision;
    std::optional<QString> simplerAnswerText;
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    QDateTime createdAt;
    QDateTime updatedAt;
    QStringList followups;
    QJsonArray citations;
};

struct Annotation {
    QUuid id;
    QUuid sourceId;
    QUuid userId;
    QJsonObject fields; // pageNumber, selectedText, color, comment, locator
    QDateTime createdAt;
};

// An answer made from the sources: claims with their citations, and follow-up prompts.
struct BuiltAnswer {
    QString text;
    QJsonArray citations;
    QStringList followups;
};

// Everything the stand-in knows, in memory. Rows belong to a user through their workspace.
class StandinStore {
public:
    // Reads the seed folder; the demo workspace belongs to the seed's account.
    void loadSeed(const QString& folder);

    User& userFor(const QString& email, const QString& fullName);
    User* user(const QUuid& id);
    // The seed's account; only after loadSeed().
    const User& seedAccount() const { return *m_users.constFind(m_seedAccount); }

    QList<Workspace> workspaces;
    QList<Notebook> notebooks;
    QList<Source> sources;
    QList<Question> questions;
    QList<Annotation> annotations;

    Workspace* workspace(const QUuid& id, const QUuid& userId);
    Notebook* notebook(const QUuid& id, const QUuid& userId);
    Source* source(const QUuid& id, const QUuid& userId);
    Question* question(const QUuid& id, const QUuid& userId);
    QList<Source*> sourcesOf(const QUuid& workspaceId);
    QList<Question*> questionsOf(const QUuid& notebookId);

    // The sentences of the notebook's sources (all of the workspace's when none is linked) that
    // share the most words with the question, each cited with its exact place.
    BuiltAnswer answer(const Question& question);

    // Removes a workspace with its notebooks, questions, sources and annotations; returns the
    // number of source files removed.
    int removeWorkspace(const QUuid& id);
    void removeNotebook(const QUuid& id);

    // Sentences and sections of a text or Markdown source from its bytes.
    static void readText(Source& source);
    // Sentences and sections of a paged source (a PDF, or a deck as PDF) from its pages' texts,
    // each section labelled `label` with the page number ("Page %1", "Slide %1").
    static void readPages(Source& source, const QStringList& pages, const QString& label);

    static QUuid seedId(const QString& name);
    static QDateTime now(); // whole seconds, UTC

private:
    QHash<QUuid, User> m_users;
    QUuid m_seedAccount;
};

// The wire forms the services answer with.
namespace wire {
QString date(const QDateTime& date);    // ISO 8601, whole seconds, "Z"
QString rowDate(const QDateTime& date); // PostgREST's form, with a fraction and "+00:00"
QString id(const QUuid& id);            // upper case, as the backend writes ids in bodies
QJsonObject user(const User& user);
QJsonObject question(const Question& question);
} // namespace wire

} // namespace standin
