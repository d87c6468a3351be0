#pragma once

#include "contracts/workspaces/Workspace.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// The workspace's counters, sent by the backend and shown as they came.
struct WorkspaceProjectionMetrics {
    qint64 notebookCount = 0;
    qint64 sourceCount = 0;
    qint64 questionCount = 0;
    qint64 noteCount = 0;
    qint64 cardCount = 0;
    qint64 dueCardCount = 0;
    qint64 unresolvedCount = 0;
    qint64 topicCount = 0;
    qint64 attentionConceptCount = 0;
    QDateTime lastActivityAt;

    static WorkspaceProjectionMetrics decode(const JsonValueRef& ref);
    friend bool operator==(const WorkspaceProjectionMetrics&, const WorkspaceProjectionMetrics&) = default;
};

// The reply of GET /v1/workspaces/{id}/projection. camelCase keys with a capital "ID"; decoded only.
struct WorkspaceProjectionEnvelope {
    struct ProjectedWorkspace {
        QUuid id;
        QString name;
        qint64 gradientIndex = 0;
        QDateTime createdAt;
        QDateTime updatedAt;
        static ProjectedWorkspace decode(const JsonValueRef& ref);
    };
    struct ProjectedQuestion {
        QUuid id;
        QUuid canvasID;
        QString text;
        std::optional<QString> answerText;
        QString answerStatus;
        bool savedAsFlashcard = false;
        bool savedAsNote = false;
        QDateTime createdAt;
        QDateTime updatedAt;
        static ProjectedQuestion decode(const JsonValueRef& ref);
    };
    struct ProjectedSource {
        QUuid id;
        QUuid workspaceID;
        QString title;
        QString mimeType;
        QString chunkStatus;
        QString embeddingStatus;
        QDateTime createdAt;
        std::optional<QDateTime> deletedAt;
        static ProjectedSource decode(const JsonValueRef& ref);
    };
    struct ProjectedTopic {
        QUuid id;
        QUuid canvasID;
        QString title;
        QString status;
        QString reason;
        static ProjectedTopic decode(const JsonValueRef& ref);
    };
    struct ProjectedNotebook {
        QUuid id;
        QUuid workspaceID;
        QString title;
        QDateTime createdAt;
        QDateTime updatedAt;
        QDateTime lastActiveAt;
        qint64 unresolvedCount = 0;
        qint64 dueCount = 0;
        QList<ProjectedQuestion> questions;
        QList<ProjectedSource> sources;
        qint64 noteCount = 0;
        qint64 cardCount = 0;
        QList<ProjectedTopic> topics;
        static ProjectedNotebook decode(const JsonValueRef& ref);
    };
    struct Payload {
        ProjectedWorkspace workspace;
        WorkspaceProjectionMetrics metrics;
        QList<ProjectedNotebook> notebooks;
        QList<ProjectedSource> sources;
        QDateTime fetchedAt;
        static Payload decode(const JsonValueRef& ref);
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    Payload projection;

    static WorkspaceProjectionEnvelope decode(const JsonValueRef& ref);
    // Schema 1 under "workspace-projection-v1", exactly.
    bool isSupportedContract() const;
};

// The workspace as the workspace screens show it; built from an accepted envelope's payload.
struct WorkspaceProjection {
    Workspace workspace;
    QList<WorkspaceNotebook> notebooks;
    QList<WorkspaceSource> sources;
    WorkspaceProjectionMetrics metrics;
    QDateTime fetchedAt;

    // Keeps every element in its order: no sorting, filtering or merging.
    static WorkspaceProjection fromPayload(const WorkspaceProjectionEnvelope::Payload& payload);
    friend bool operator==(const WorkspaceProjection&, const WorkspaceProjection&) = default;
};

WorkspaceNotebook workspaceNotebookFromProjected(const WorkspaceProjectionEnvelope::ProjectedNotebook& projected);

// The sections of the workspace screen; the raw value is also the title and the word route links carry.
enum class WorkspaceSection { overview, sources, notes, review, quizzes, media };

namespace workspaceSection {
QList<WorkspaceSection> allCases();
QString rawValue(WorkspaceSection section);
std::optional<WorkspaceSection> fromRawValue(const QString& text); // exact, case-sensitive
WorkspaceSection decode(const JsonValueRef& ref);
} // namespace workspaceSection

size_t qHash(WorkspaceSection section, size_t seed = 0) noexcept;

} // namespace tovan
