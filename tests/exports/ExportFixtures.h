/*
 * Supplies the IDs, the options reply and the reply headers that export tests build on. The JSON
 * and the headers carry the same versions, snapshot and fingerprint, so a test can alter one of
 * them and trace the result to that change.
 */
#pragma once

#include "contracts/exports/WorkspaceExportOptions.h"
#include "foundation/UuidText.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tovan::test::exports {

// The parse result is dereferenced unchecked, here and for the notebooks, so these literals must
// stay well-formed UUIDs.
inline const QUuid workspaceID = *uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-0000000000FE"));
inline const QUuid notebookA = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000A"));
inline const QUuid notebookB = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B"));
inline const QUuid notebookC = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000C"));
// 64 lower-case hex digits. It is also written out inside optionsReply, and the two must be
// changed together.
inline const QString fingerprint = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// A valid options reply: notebook A has 3 notes and 2 cards, B none of either, C 5 notes and 0 cards.
inline QByteArray optionsReply()
{
    // Notebook B's ID is in lower case, unlike the others. The totals are the sums over the
    // notebooks: 3 + 0 + 5 = 8 notes and 2 + 0 + 0 = 2 cards.
    return QByteArrayLiteral(
        R"({"schemaVersion":1,"contractVersion":"learning-export-v1","rendererVersion":"learning-export-renderer-v1",)"
        R"("snapshotAt":"2025-03-04T05:06:07Z","contentFingerprint":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
        R"("workspace":{"id":"AAAAAAAA-0000-4000-8000-0000000000FE","name":"Biology 101"},)"
        R"("notebooks":[{"id":"BBBBBBBB-0000-4000-8000-00000000000A","title":"Cells & Tissues","noteCount":3,"cardCount":2},)"
        R"({"id":"bbbbbbbb-0000-4000-8000-00000000000b","title":"Empty","noteCount":0,"cardCount":0},)"
        R"({"id":"BBBBBBBB-0000-4000-8000-00000000000C","title":"Genetics","noteCount":5,"cardCount":0}],)"
        R"("totals":{"noteCount":8,"cardCount":2}})");
}

// The headers of an accepted export reply (a PDF).
inline QList<QPair<QByteArray, QByteArray>> exportReplyHeaders()
{
    return {{"X-Tovan-Export-Schema-Version", "1"},
            {"X-Tovan-Export-Contract-Version", "learning-export-v1"},
            {"X-Tovan-Export-Renderer-Version", "learning-export-renderer-v1"},
            {"X-Tovan-Export-Snapshot-At", "2025-03-04T05:06:07Z"},
            {"X-Tovan-Export-Content-Fingerprint", fingerprint.toLatin1()},
            {"Content-Type", "application/pdf"}};
}

inline WorkspaceExportOptions options()
{
    return WorkspaceExportOptions::decode(JsonValueRef::parse(optionsReply()));
}

} // namespace tovan::test::exports
