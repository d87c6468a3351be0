/*
 * Words the card from the parent's answer status alone; the error text is passed through except
 * for a stale parent, where a fixed message replaces it.
 */
#include "canvas/model/CanvasMutationErrorCard.h"

namespace tovan {

CanvasMutationErrorCard CanvasMutationErrorCard::make(const QString& error, const std::optional<CanvasQuestion>& parent)
{
    if (parent && parent->answerStatus == CanvasAnswerStatus::stale)
        return {followupUnavailableTitle(), staleParentMessage(), parent->id};
    if (parent && parent->answerStatus == CanvasAnswerStatus::error)
        return {followupUnavailableTitle(), error, parent->id};
    return {actionFailedTitle(), error, std::nullopt};
}

} // namespace tovan
