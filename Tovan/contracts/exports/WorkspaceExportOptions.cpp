/*
 * Reads and writes the options reply that tells which notebooks can be exported, and judges
 * whether its contract is one this client knows. The top-level decode hands the nested workspace,
 * notebooks and totals to their own decoders, and encode mirrors it under the same keys. Decoding
 * does not test the versions, so a caller has to ask isSupportedContract before relying on the
 * content.
 */
#include "contracts/exports/WorkspaceExportOptions.h"

#include "contracts/exports/ExportContract.h"
#include "foundation/WireCoding.h"

namespace tovan {

ExportNotebookOption ExportNotebookOption::decode(const JsonValueRef& ref)
{
    ExportNotebookOption o;
    o.id = ref["id"].uuid();
    o.title = ref["title"].string();
    o.noteCount = ref["noteCount"].integer();
    o.cardCount = ref["cardCount"].integer();
    return o;
}

OrderedJsonObject ExportNotebookOption::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("title", title);
    o.insert("noteCount", noteCount);
    o.insert("cardCount", cardCount);
    return o;
}

WorkspaceExportTotals WorkspaceExportTotals::decode(const JsonValueRef& ref)
{
    WorkspaceExportTotals t;
    t.noteCount = ref["noteCount"].integer();
    t.cardCount = ref["cardCount"].integer();
    return t;
}

OrderedJsonObject WorkspaceExportTotals::encode() const
{
    OrderedJsonObject o;
    o.insert("noteCount", noteCount);
    o.insert("cardCount", cardCount);
    return o;
}

WorkspaceExportOptions::WorkspaceSummary WorkspaceExportOptions::WorkspaceSummary::decode(const JsonValueRef& ref)
{
    WorkspaceSummary s;
    s.id = ref["id"].uuid();
    s.name = ref["name"].string();
    return s;
}

OrderedJsonObject WorkspaceExportOptions::WorkspaceSummary::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("name", name);
    return o;
}

WorkspaceExportOptions WorkspaceExportOptions::decode(const JsonValueRef& ref)
{
    // Tests the reply as a whole before any key of it is looked up.
    ref.requiredObject();
    WorkspaceExportOptions o;
    o.schemaVersion = ref["schemaVersion"].integer();
    o.contractVersion = ref["contractVersion"].string();
    o.rendererVersion = ref["rendererVersion"].string();
    o.snapshotAt = ref["snapshotAt"].date();
    // Taken as plain text here; its form is tested only in isSupportedContract.
    o.contentFingerprint = ref["contentFingerprint"].string();
    o.workspace = WorkspaceSummary::decode(ref["workspace"]);
    o.notebooks = ref["notebooks"].arrayOf<ExportNotebookOption>();
    // The totals are kept as sent and are not compared with the sums over the notebooks.
    o.totals = WorkspaceExportTotals::decode(ref["totals"]);
    return o;
}

OrderedJsonObject WorkspaceExportOptions::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("rendererVersion", rendererVersion);
    o.insert("snapshotAt", wire::dateText(snapshotAt));
    o.insert("contentFingerprint", contentFingerprint);
    o.insert("workspace", workspace.encode());
    o.insert("notebooks", wire::encodedArray(notebooks));
    o.insert("totals", totals.encode());
    return o;
}

// All four conditions must hold, and the cheap version tests run before the fingerprint scan. A
// reply with schemaVersion 2 decodes normally and gives false here, as does a default-built value,
// whose schemaVersion is 0.
bool WorkspaceExportOptions::isSupportedContract() const
{
    return schemaVersion == exportContract::schemaVersion && contractVersion == exportContract::contractVersion()
           && rendererVersion == exportContract::rendererVersion()
           && exportContract::isContentFingerprint(contentFingerprint);
}

} // namespace tovan
