/*
 * Holds card ids in a random order and steps through them, with no clock or storage of its own.
 * Showing the answer and moving on alternate: advance does nothing until revealAnswer has set
 * isAnswerVisible, and it clears that flag again.
 */
#include "review/model/WorkspaceOverviewRecallDeck.h"

namespace tovan {

void WorkspaceOverviewRecallDeck::shuffle(QList<QUuid>& ids, QRandomGenerator& random)
{
    for (qsizetype i = ids.size() - 1; i > 0; --i) {
        // The upper bound is exclusive, so the + 1 lets j equal i and an id may keep its place;
        // for i = 3, j is 0 to 3.
        const qsizetype j = qsizetype(random.bounded(quint64(i) + 1));
        ids.swapItemsAt(i, j);
    }
}

WorkspaceOverviewRecallDeck WorkspaceOverviewRecallDeck::shuffled(QList<QUuid> cardIDs, QRandomGenerator& random)
{
    WorkspaceOverviewRecallDeck deck;
    shuffle(cardIDs, random);
    deck.cardIDs = std::move(cardIDs);
    return deck;
}

void WorkspaceOverviewRecallDeck::revealAnswer()
{
    if (hasCurrentCard())
        isAnswerVisible = true;
}

void WorkspaceOverviewRecallDeck::advance(QRandomGenerator& random)
{
    if (!isAnswerVisible || !hasCurrentCard())
        return;
    const QUuid shown = cardIDs.at(index);
    if (index + 1 < cardIDs.size()) {
        ++index;
    } else {
        shuffle(cardIDs, random);
        index = 0;
        if (cardIDs.size() > 1 && cardIDs.first() == shown) {
            // Swaps in the nearest id that differs. A list that repeats one id finds none and
            // stays as it is.
            for (qsizetype i = 1; i < cardIDs.size(); ++i) {
                if (cardIDs.at(i) != shown) {
                    cardIDs.swapItemsAt(0, i);
                    break;
                }
            }
        }
    }
    isAnswerVisible = false;
}

} // namespace tovan
