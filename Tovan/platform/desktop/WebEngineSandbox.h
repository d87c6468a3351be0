#pragma once

#include <QByteArray>

#include <optional>

// Chromium's sandbox cannot run for root: the web engine then refuses to start and takes the whole
// process down. The engine reads its flags once, when it starts, so this is decided before that.
namespace tovan::webEngineSandbox {

// The engine's flags for a process that does or does not run as root, given the flags set now and
// whether the sandbox is already switched off another way; none when they stay as they are.
std::optional<QByteArray> chromiumFlags(bool runsAsRoot, const QByteArray& current, bool disabledOtherwise);

// Applies that to this process's environment (QTWEBENGINE_CHROMIUM_FLAGS), logging one line when it
// changes anything. Call before the engine starts; later calls do nothing.
void prepare();

} // namespace tovan::webEngineSandbox
