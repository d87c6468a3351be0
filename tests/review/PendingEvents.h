/*
 * Builds pending review events and their ids from small numbers, so that tests can write and
 * compare them by eye. pendingEvent() decodes the shared fixture and overwrites its ids and review
 * time, and idsOf() reduces a list to its ids in the same order.
 */
#pragma once

#include "ReviewFixtures.h"

#include "contracts/review/PendingReviewEvent.h"
#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QString>
#include <QUuid>

namespace tovan::test::pendingevents {

// Readable ids: "<kind>0000000-0000-4000-8000-<n>".
inline QUuid id(char kind, int n)
{
    // The number is padded to twelve decimal digits: id('F', 12) gives
    // F0000000-0000-4000-8000-000000000012. The kind has to be a hex digit, or there is no parsed
    // value to take.
    return *uuid::parse(QStringLiteral("%1%2-0000-4000-8000-%3")
                            .arg(QLatin1Char(kind))
                            .arg(QStringLiteral("0000000"))
                            .arg(n, 12, 10, QLatin1Char('0')));
}
inline QUuid account(int n) { return id('B', n); }
inline QUuid workspace(int n) { return id('A', n); }
inline QUuid card(int n) { return id('E', n); }
inline QUuid eventID(int n) { return id('F', n); }

// The fixture's event under another id, account, workspace, card and review time.
inline PendingReviewEvent pendingEvent(int n, int accountN = 1, int workspaceN = 1, int cardN = 1,
                                const QString& reviewedAt = QStringLiteral("2026-03-14T09:26:53Z"))
{
    PendingReviewEvent e = PendingReviewEvent::decode(JsonValueRef::parse(reviewfixtures::pendingEvent()));
    e.id = eventID(n);
    e.accountID = account(accountN);
    e.workspaceID = workspace(workspaceN);
    e.cardID = card(cardN);
    e.reviewedAt = *iso8601::parse(reviewedAt);
    return e;
}

inline QList<QUuid> idsOf(const QList<PendingReviewEvent>& events)
{
    QList<QUuid> ids;
    for (const PendingReviewEvent& e : events)
        ids << e.id;
    return ids;
}

} // namespace tovan::test::pendingevents
