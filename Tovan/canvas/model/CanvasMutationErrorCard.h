#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The wording of the one card through which a notebook reports a failed action. A failure while
// the composer follows up on a stale or failed answer is worded as a blocked follow-up and offers
// to answer the parent again; only the parent's state decides that, not what failed.
struct CanvasMutationErrorCard {
    QString title;
    QString message;
    // The question "Re-answer" answers again; none: the card has no button.
    std::optional<QUuid> reanswerQuestionID;

    // The card's fixed activity id, so that a newer error replaces the older card.
    static QString activityID() { return QStringLiteral("canvas-mutation-error"); }
    static QString followupUnavailableTitle() { return QStringLiteral("Follow-up unavailable"); }
    static QString actionFailedTitle() { return QStringLiteral("Couldn’t complete that action"); }
    static QString staleParentMessage()
    {
        return QStringLiteral("The parent answer’s source context changed. Re-answer it, then send your follow-up "
                              "again.");
    }
    static QString reanswerLabel() { return QStringLiteral("Re-answer"); }

    // `parent` is the composer's parent question, when there is one.
    static CanvasMutationErrorCard make(const QString& error, const std::optional<CanvasQuestion>& parent);

    bool operator==(const CanvasMutationErrorCard&) const = default;
};

} // namespace tovan
