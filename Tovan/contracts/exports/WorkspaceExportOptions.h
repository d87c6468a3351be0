#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace tovan {

// One notebook the export sheets can offer; its identity is its id.
struct ExportNotebookOption {
    QUuid id;
    QString title;
    qint64 noteCount = 0; // saved notes a study guide can hold
    qint64 cardCount = 0; // saved review cards a deck can hold

    static ExportNotebookOption decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ExportNotebookOption&, const ExportNotebookOption&) = default;
};

struct WorkspaceExportTotals {
    qint64 noteCount = 0;
    qint64 cardCount = 0;

    static WorkspaceExportTotals decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceExportTotals&, const WorkspaceExportTotals&) = default;
};

// The options reply of a workspace: what can be exported, of which content snapshot. Every key is
// required.
struct WorkspaceExportOptions {
    struct WorkspaceSummary {
        QUuid id;
        QString name;

        static WorkspaceSummary decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const WorkspaceSummary&, const WorkspaceSummary&) = default;
    };

    qint64 schemaVersion = 0;
    QString contractVersion;
    QString rendererVersion;
    QDateTime snapshotAt;
    QString contentFingerprint;
    WorkspaceSummary workspace;
    QList<ExportNotebookOption> notebooks; // in the reply's order
    WorkspaceExportTotals totals;

    static WorkspaceExportOptions decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    // Schema 1, the export contract and renderer, and a lower-case 64-digit fingerprint.
    bool isSupportedContract() const;
    friend bool operator==(const WorkspaceExportOptions&, const WorkspaceExportOptions&) = default;
};

} // namespace tovan
