#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tovan {

// Shows a file selected in the desktop's file manager: the FileManager1 interface's "ShowItems" on
// the session bus, which the common file managers offer. Without it (no bus, no such service, an
// error reply) the file's folder is opened with `openFolder`, the desktop's default handler when
// empty; when nothing takes the folder either, `unavailable` is called so the learner can be told.
// Returns at once; the answer is awaited on the event loop.
void revealInFileManager(const QString& filePath, std::function<bool(const QUrl&)> openFolder = {},
                         std::function<void()> unavailable = {});

} // namespace tovan
