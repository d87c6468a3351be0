/*
 * Holds at most one pending route request and one notice text, and signals when either changes. A
 * link becomes a request in handle, and complete clears it by id. The notice helpers edit a copy
 * of the text and store it through setNotice, so its check for equal values covers them too.
 */
#include "app/routing/TovanRouteCoordinator.h"

#include "foundation/UuidText.h"

namespace tovan {

TovanRouteCoordinator::TovanRouteCoordinator(QObject* parent) : QObject(parent) {}

void TovanRouteCoordinator::setPending(std::optional<TovanRouteRequest> request)
{
    if (m_pending == request)
        return;
    m_pending = std::move(request);
    Q_EMIT pendingChanged();
}

void TovanRouteCoordinator::setNotice(std::optional<QString> notice)
{
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

void TovanRouteCoordinator::addNotice(const QString& sentence)
{
    // With "A." shown, adding "B." gives "A. B."; adding "A." again changes nothing.
    if (!m_notice)
        setNotice(sentence);
    else if (!m_notice->contains(sentence))
        setNotice(*m_notice + QLatin1Char(' ') + sentence);
}

void TovanRouteCoordinator::removeNotice(const QString& sentence)
{
    if (!m_notice || sentence.isEmpty())
        return;
    QString rest = *m_notice;
    const qsizetype at = rest.indexOf(sentence);
    if (at < 0)
        return;
    // Taking "B." out of "A. B. C." leaves two spaces, and the one before the gap is dropped to
    // give "A. C."; taking "A." out of "A. B." drops the leading space instead.
    rest.remove(at, sentence.size());
    // The space that joined it to its neighbour goes with it.
    if (at > 0 && rest.at(at - 1) == u' ')
        rest.remove(at - 1, 1);
    else if (at < rest.size() && rest.at(at) == u' ')
        rest.remove(at, 1);
    setNotice(rest.isEmpty() ? std::nullopt : std::optional(rest));
}

void TovanRouteCoordinator::handle(const QUrl& url)
{
    const auto route = TovanRouteDescriptor::fromURL(url);
    if (!route) {
        setNotice(invalidLinkNotice());
        return;
    }
    // Cleared before the request is published, so a notice set by a listener to pendingChanged is
    // not wiped.
    setNotice(std::nullopt);
    // The new id makes a repeated link differ from the pending one, so the signal fires again.
    setPending(TovanRouteRequest{uuid::make(), *route});
}

void TovanRouteCoordinator::complete(const QUuid& requestID)
{
    // A late call for a request that has since been replaced carries the old id and is ignored.
    if (m_pending && m_pending->id == requestID)
        setPending(std::nullopt);
}

} // namespace tovan
