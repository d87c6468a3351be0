#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace tovan {

// The items of a workspace as the workspace screens hold them. Each has a row form with snake_case
// keys; the projection's camelCase wire types convert into these (WorkspaceProjection).

struct WorkspaceQuestion {
    QUuid id;
    QUuid canvasID;
    QString text;
    std::optional<QString> answerText;
    QString answerStatus; // the canvas answer status word, kept as text
    bool savedAsFlashcard = false;
    bool savedAsNote = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    static WorkspaceQuestion decode(const JsonValueRef& row);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceQuestion&, const WorkspaceQuestion&) = default;
};

struct WorkspaceSource {
    QUuid id;
    QUuid workspaceID;
    QString title;
    QString mimeType;
    QString chunkStatus;
    QString embeddingStatus;
    QDateTime createdAt;
    std::optional<QDateTime> deletedAt;

    static WorkspaceSource decode(const JsonValueRef& row);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceSource&, const WorkspaceSource&) = default;
};

struct WorkspaceTopic {
    QUuid id;
    QUuid canvasID;
    QString title;
    QString status;
    QString reason;

    static WorkspaceTopic decode(const JsonValueRef& row);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceTopic&, const WorkspaceTopic&) = default;
};

struct WorkspaceNotebook {
    QUuid id;
    QUuid workspaceID;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<WorkspaceQuestion> questions;
    QList<WorkspaceSource> sources;
    qint64 noteCount = 0;
    qint64 cardCount = 0;
    QList<WorkspaceTopic> topics;
    std::optional<QDateTime> projectedLastActiveAt;
    std::optional<qint64> projectedUnresolvedCount;
    std::optional<qint64> projectedDueCount;

    // Row form of the "canvases" table: only the five row keys; everything else starts empty.
    static WorkspaceNotebook decode(const JsonValueRef& row);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceNotebook&, const WorkspaceNotebook&) = default;

    qint64 unresolvedCount() const;
    qint64 dueCount() const;
    std::optional<QString> latestQuestionText() const;
};

size_t qHash(const WorkspaceQuestion& value, size_t seed = 0) noexcept;
size_t qHash(const WorkspaceSource& value, size_t seed = 0) noexcept;
size_t qHash(const WorkspaceTopic& value, size_t seed = 0) noexcept;
size_t qHash(const WorkspaceNotebook& value, size_t seed = 0) noexcept;

// 0 "uncertain" … 5 "demonstrated", 6 for any other text; topics are shown by ascending rank.
int workspaceTopicStatusRank(const QString& status);

// "Last studied 5m ago", "… 3h ago", "… yesterday, 9:41 AM", "… 4d ago", "… 2w ago". The zone and
// locale stand for the calendar: they decide what "yesterday" is and how the time is written.
QString notebookActivityLabel(const QDateTime& lastActiveAt, const QDateTime& now,
                              const QTimeZone& zone = QTimeZone::systemTimeZone(),
                              const QLocale& locale = QLocale());

} // namespace tovan
