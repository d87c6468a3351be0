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

bool open(const QUrl& url, const std::function<bool(const QUrl&)>& opener)
{
    if (!isOpenable(url))
        return false;
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

} // namespace tovan::externalLinks
