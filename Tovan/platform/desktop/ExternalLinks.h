#pragma once

#include <QUrl>

#include <functional>

// Links that come from content (documents, backend text, learners' notes) leave the application only
// as http or https with a host, in the default browser. Every screen opens such links here.
namespace tovan::externalLinks {

bool isOpenable(const QUrl& url);
// Opens an openable link with `opener` (the default browser when empty); anything else does
// nothing. True when the link was handed on; an openable link that was not (no browser is set up)
// goes to the handler below, also later, when the desktop's opener (xdg-open, $BROWSER) took it and
// then ended with any status but success.
bool open(const QUrl& url, const std::function<bool(const QUrl&)>& opener = {});
// Hands `url` to the desktop's default browser, whatever its scheme. `unopened` runs once when no
// browser took it: at once (then this returns false), or later, when the desktop's opener took it
// and then ended with any status but success.
bool openInBrowser(const QUrl& url, std::function<void()> unopened);
// Who tells the learner about a link no browser took (the application sets it; none by default).
void setUnopenedLinkHandler(std::function<void(const QUrl&)> handler);

} // namespace tovan::externalLinks
