/*
 * Adds Chromium's no-sandbox switch to the environment variable Qt WebEngine takes its flags from,
 * when the process runs as root. chromiumFlags works out the new value from its arguments alone;
 * prepare reads the environment, calls it and writes the result back.
 */
#include "platform/desktop/WebEngineSandbox.h"

#include <QList>
#include <QLoggingCategory>
#include <QtGlobal>

#include <unistd.h>

#include <utility>

namespace tovan::webEngineSandbox {

namespace {
Q_LOGGING_CATEGORY(lcWebEngine, "Tovan.VideoPlayer")

const QByteArray flagsVariable = QByteArrayLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
const QByteArray noSandbox = QByteArrayLiteral("--no-sandbox");
} // namespace

std::optional<QByteArray> chromiumFlags(bool runsAsRoot, const QByteArray& current, bool disabledOtherwise)
{
    if (!runsAsRoot || disabledOtherwise)
        return std::nullopt;
    // Whole flags are compared, so a longer flag that merely starts with this one does not count
    // as already set.
    const QList<QByteArray> flags = current.simplified().split(' ');
    if (flags.contains(noSandbox))
        return std::nullopt;
    const QByteArray kept = current.trimmed();
    // Flags already set stay in front: "--a" becomes "--a --no-sandbox".
    return kept.isEmpty() ? noSandbox : kept + ' ' + noSandbox;
}

void prepare()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    const bool disabled = qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0;
    const std::optional<QByteArray> flags = chromiumFlags(::geteuid() == 0, qgetenv(flagsVariable.constData()), disabled);
    if (!flags)
        return;
    qputenv(flagsVariable.constData(), *flags);
    qCInfo(lcWebEngine, "running as root, where Chromium's sandbox cannot start: the video player's web engine runs without it");
}

} // namespace tovan::webEngineSandbox
