#pragma once

#include "contracts/canvas/CanvasDeleteMode.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

// The small bodies that single client calls send, and the contract header read from a successful
// body. Each belongs to one call; none is stored. Every field is always written.
namespace tovan::requestbodies {

// DELETE /v1/workspaces/{id}
struct DeleteWorkspaceRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("workspace-deletion-v1");
    OrderedJsonObject encode() const;
};

// DELETE /v1/notebooks
struct DeleteNotebooksRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("resource-deletion-v1");
    QList<QUuid> ids; // in the caller's order
    QUuid workspaceId;
    OrderedJsonObject encode() const;
};

// POST /v1/questions/{id}/answer
struct StreamAnswerRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("claim-citations-v1");
    bool useGeneralKnowledge = false;
    OrderedJsonObject encode() const;
};

// POST /v1/canvases/{id}/principles (the generating form)
struct GenerateCanvasPrinciplesRequest {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("learning-records-v1");
    OrderedJsonObject encode() const;
};

// DELETE /v1/questions/{id}
struct DeleteQuestionBody {
    qint64 schemaVersion = 1;
    QString contractVersion = QStringLiteral("claim-citations-v1");
    CanvasDeleteMode mode = CanvasDeleteMode::subtree;
    OrderedJsonObject encode() const;
};

// Read from a 2xx body that announces "X-Tovan-Endpoint-Contract-Version"; both keys required.
struct EndpointContractHeader {
    qint64 schemaVersion = 0;
    QString contractVersion;
    static EndpointContractHeader decode(const JsonValueRef& ref);
};

} // namespace tovan::requestbodies
