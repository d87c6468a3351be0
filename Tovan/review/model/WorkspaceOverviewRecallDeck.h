#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QUuid>

namespace tovan {

// The quick-recall card of the workspace overview: the cards in showing order, the current one and
// whether its answer shows. The random source is the caller's, so a seeded one gives a known order.
struct WorkspaceOverviewRecallDeck {
    QList<QUuid> cardIDs;
    qsizetype index = 0;
    bool isAnswerVisible = false;

    // The deck of `cardIDs` shuffled, at its first card, answer hidden.
    static WorkspaceOverviewRecallDeck shuffled(QList<QUuid> cardIDs, QRandomGenerator& random);

    bool hasCurrentCard() const { return index >= 0 && index < cardIDs.size(); }
    // Shows the current card's answer; nothing without a current card.
    void revealAnswer();
    // After the answer showed: the next card, or a reshuffle after the last one that never puts the
    // card just seen first unless the deck holds nothing else. Hides the answer.
    void advance(QRandomGenerator& random);

    // Fisher–Yates over the whole list.
    static void shuffle(QList<QUuid>& ids, QRandomGenerator& random);

    friend bool operator==(const WorkspaceOverviewRecallDeck&, const WorkspaceOverviewRecallDeck&) = default;
};

} // namespace tovan
