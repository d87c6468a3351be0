#pragma once

#include "app/routing/TovanRouteDescriptor.h"

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tovan {

// One wish to go somewhere; a fresh id tells two requests for the same route apart.
struct TovanRouteRequest {
    QUuid id;
    TovanRouteDescriptor route;

    friend bool operator==(const TovanRouteRequest&, const TovanRouteRequest&) = default;
};

// The hand-over point between an incoming route link and the signed-in root that can follow it: keeps
// one pending request (a newer link replaces an older one) and one short notice that explains a route
// that cannot be followed. One per process, main thread only. Each signal fires only on a real change.
class TovanRouteCoordinator : public QObject {
    Q_OBJECT
public:
    explicit TovanRouteCoordinator(QObject* parent = nullptr);

    const std::optional<TovanRouteRequest>& pending() const { return m_pending; }
    const std::optional<QString>& notice() const { return m_notice; }
    void setPending(std::optional<TovanRouteRequest> request);
    void setNotice(std::optional<QString> notice);
    // Adds a sentence to the notice shown (one that is already there is not repeated).
    void addNotice(const QString& sentence);
    // Takes a sentence added so out of the notice (what it said is over); none is left when it was
    // the only one.
    void removeNotice(const QString& sentence);

    // Parses the link: a route clears the notice and becomes the pending request; anything else sets
    // the invalid-link notice and leaves the pending request alone.
    void handle(const QUrl& url);
    // Clears the pending request only when it is the one with this id.
    void complete(const QUuid& requestID);

    static QString invalidLinkNotice() { return QStringLiteral("That Tovan link is invalid or requires a newer version of the app."); }
    static QString unavailableNotice() { return QStringLiteral("That destination is unavailable to this account or no longer exists."); }

Q_SIGNALS:
    void pendingChanged();
    void noticeChanged();

private:
    std::optional<TovanRouteRequest> m_pending;
    std::optional<QString> m_notice;
};

} // namespace tovan
