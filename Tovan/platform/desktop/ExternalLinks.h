#pragma once

#include <QUrl>

#include <functional>

// Links that come from content (documents, backend text, learners' notes) leave the application only
// as http or https with a host, in the default browser. Every screen opens such links here.
namespace tovan::externalLinks {

bool isOpenable(const QUrl& url);
// Opens an openable link with `opener` (the default browser when empty); anything else does
// nothing. True when the link was handed on.
bool open(const QUrl& url, const std::function<bool(const QUrl&)>& opener = {});

} // namespace tovan::externalLinks
