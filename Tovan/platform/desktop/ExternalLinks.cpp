#include "platform/desktop/ExternalLinks.h"

#include <QDesktopServices>

namespace tovan::externalLinks {

bool isOpenable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

namespace {
std::function<void(const QUrl&)>& unopenedLinkHandler()
{
    static std::function<void(const QUrl&)> handler;
    return handler;
}
} // namespace

bool open(const QUrl& url, const std::function<bool(const QUrl&)>& opener)
{
    if (!isOpenable(url))
        return false;
    if (opener ? opener(url) : QDesktopServices::openUrl(url))
        return true;
    // Without a browser the desktop only logs it: the learner would see nothing happen.
    if (const auto& handler = unopenedLinkHandler())
        handler(url);
    return false;
}

void setUnopenedLinkHandler(std::function<void(const QUrl&)> handler) { unopenedLinkHandler() = std::move(handler); }

} // namespace tovan::externalLinks
