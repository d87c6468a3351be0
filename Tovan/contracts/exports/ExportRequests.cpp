/*
 * Builds the JSON bodies of the two export requests from their fields, turning the format into its
 * raw value and ids into text.
 */
#include "contracts/exports/ExportRequests.h"

#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject StudyGuideExportRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("rendererVersion", rendererVersion);
    o.insert("format", studyGuideExportFormat::rawValue(format));
    o.insert("notebookIds", wire::uuidArray(notebookIds));
    o.insert("allNotebooks", allNotebooks);
    return o;
}

OrderedJsonObject AnkiExportRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("rendererVersion", rendererVersion);
    // With no notebook set the body has three keys instead of four.
    if (notebookId)
        o.insert("notebookId", wire::uuidText(*notebookId));
    return o;
}

} // namespace tovan
