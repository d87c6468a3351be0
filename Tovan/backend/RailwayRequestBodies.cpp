/*
 * Builds the JSON objects for a handful of backend calls and reads the two contract fields back
 * from an answer. Each encode() makes a fresh object from the struct's current values and leaves
 * the struct unchanged. The contract keys are inserted first, then those particular to the call.
 */
#include "backend/RailwayRequestBodies.h"

#include "foundation/UuidText.h"

namespace tovan::requestbodies {

OrderedJsonObject DeleteWorkspaceRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    return o;
}

OrderedJsonObject DeleteNotebooksRequest::encode() const
{
    JsonWriterValue::Array idTexts;
    idTexts.reserve(ids.size());
    // Order and duplicates are kept as given, and an empty list still sends an empty "ids" array.
    for (const QUuid& id : ids)
        idTexts.emplace_back(uuid::upper(id));
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("ids", std::move(idTexts));
    o.insert("workspaceId", uuid::upper(workspaceId));
    return o;
}

OrderedJsonObject StreamAnswerRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("useGeneralKnowledge", useGeneralKnowledge);
    return o;
}

OrderedJsonObject GenerateCanvasPrinciplesRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    return o;
}

OrderedJsonObject DeleteQuestionBody::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("mode", canvasDeleteMode::rawValue(mode));
    return o;
}

// Only reads the two values; comparing them with an expected contract is left to the caller.
EndpointContractHeader EndpointContractHeader::decode(const JsonValueRef& ref)
{
    EndpointContractHeader h;
    h.schemaVersion = ref["schemaVersion"].integer();
    h.contractVersion = ref["contractVersion"].string();
    return h;
}

} // namespace tovan::requestbodies
