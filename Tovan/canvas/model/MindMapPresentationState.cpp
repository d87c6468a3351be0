/*
 * Converts a saved map presentation to and from JSON. The two value functions let decoding and
 * encoding errors pass to the caller, while the two byte functions wrap them and turn a standard
 * exception into nullopt. A change to a key has to be made in both directions, or states saved
 * earlier lose that part or stop decoding.
 */
#include "canvas/model/MindMapPresentationState.h"

#include "foundation/UuidText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tovan {

MindMapPresentationState MindMapPresentationState::decode(const JsonValueRef& ref)
{
    MindMapPresentationState state;
    const JsonValueRef viewport = ref["viewport"];
    // Once the viewport holds a value all three numbers are required; the struct's defaults, such
    // as a zoom of 1, do not fill in for a missing one.
    if (!viewport.isMissingOrNull())
        state.viewport = MindMapStoredViewport{viewport["offsetX"].required().number(),
                                               viewport["offsetY"].required().number(),
                                               viewport["zoom"].required().number()};
    // Ids repeated in the array collapse into one entry of the set.
    for (const JsonValueRef& id : ref["collapsedNodeIDs"].required().array())
        state.collapsedNodeIDs.insert(id.uuid());
    state.focusedBranchID = ref["focusedBranchID"].optionalUuid();
    state.selectedNodeID = ref["selectedNodeID"].optionalUuid();
    return state;
}

QJsonObject MindMapPresentationState::encode() const
{
    QJsonObject object;
    if (viewport)
        object.insert(QStringLiteral("viewport"),
                      QJsonObject{{QStringLiteral("offsetX"), viewport->offsetX},
                                  {QStringLiteral("offsetY"), viewport->offsetY},
                                  {QStringLiteral("zoom"), viewport->zoom}});
    QJsonArray collapsed;
    // A QSet has no fixed order, so equal states may encode to different bytes; compare states,
    // not their bytes.
    for (const QUuid& id : collapsedNodeIDs)
        collapsed.append(uuid::upper(id));
    object.insert(QStringLiteral("collapsedNodeIDs"), collapsed);
    if (focusedBranchID)
        object.insert(QStringLiteral("focusedBranchID"), uuid::upper(*focusedBranchID));
    if (selectedNodeID)
        object.insert(QStringLiteral("selectedNodeID"), uuid::upper(*selectedNodeID));
    return object;
}

std::optional<QByteArray> MindMapPresentationState::encodedBytes() const
{
    try {
        return json::encode(encode());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<MindMapPresentationState> MindMapPresentationState::fromBytes(const QByteArray& bytes)
{
    try {
        return decode(JsonValueRef::parse(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tovan
