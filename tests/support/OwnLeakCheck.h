#pragma once

// The sanitized suite's leak check of a test process, run at the end of main instead of at exit.
// QtWebEngine (Chromium) leaves objects of its own unfreed at the end of every process that loaded
// it, and its frames carry no names: a suppression can only name the whole library, and a
// suppression matches a leak when any frame of its stack matches, so a leak of ours made in a
// callback that the library calls (a runJavaScript result) was hidden with them. Here a leak is the
// library's own only when the library itself allocated it (the frame right above the allocator is
// in it); every other leak fails the run. scripts/lsan-suppressions.txt still applies.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdio>
#include <optional>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#define TOVAN_OWN_LEAK_CHECK 1
#endif
#endif

namespace tovan::test {

// The leaks of a LeakSanitizer report that the web engine did not allocate itself, as report blocks.
inline QList<QByteArray> leaksNotOfTheWebEngine(const QByteArray& report)
{
    QList<QByteArray> ours;
    // Blocks are parted by an empty line.
    QList<QByteArray> blocks;
    for (qsizetype from = 0; from < report.size();) {
        qsizetype end = report.indexOf("\n\n", from);
        if (end < 0)
            end = report.size();
        blocks.append(report.mid(from, end - from));
        from = end + 2;
    }
    for (const QByteArray& block : std::as_const(blocks)) {
        const QByteArray trimmed = block.trimmed();
        if (!trimmed.startsWith("Direct leak") && !trimmed.startsWith("Indirect leak"))
            continue;
        QByteArray allocatedBy;
        for (const QByteArray& line : trimmed.split('\n'))
            if (line.trimmed().startsWith("#1 "))
                allocatedBy = line;
        if (!allocatedBy.contains("libQt6WebEngineCore.so"))
            ours.append(trimmed);
    }
    return ours;
}

// The leaks that fail the run, as report blocks, from a leak check that found some (`leaked`) and
// its report (none when it could not be read). A report that cannot be read, or names no leak,
// shows nothing to be the web engine's: the run fails then too, saying so.
inline QList<QByteArray> leaksThatFail(bool leaked, const std::optional<QByteArray>& report)
{
    if (!leaked)
        return {};
    if (!report)
        return {QByteArrayLiteral("The leak report could not be read: every leak counts as ours.")};
    const QList<QByteArray> ours = leaksNotOfTheWebEngine(*report);
    if (ours.isEmpty() && !report->contains("Direct leak") && !report->contains("Indirect leak"))
        return {QByteArrayLiteral("The leak report names no leak: every leak counts as ours.\n") + report->left(2000)};
    return ours;
}

// Runs the leak check now; true when no leak but the web engine's own is left. Call once, last:
// the process must then end with _exit, so that the check at exit (which would count the web
// engine's leaks again) does not run.
inline bool ownLeakCheckPasses()
{
#ifdef TOVAN_OWN_LEAK_CHECK
    QByteArray path = qgetenv("TMPDIR");
    if (path.isEmpty())
        path = "/tmp";
    path += "/tovan-leaks-" + QByteArray::number(::getpid());
    __sanitizer_set_report_path(path.constData());
    const bool leaked = __lsan_do_recoverable_leak_check() != 0;
    __sanitizer_set_report_path("stderr");
    const QByteArray file = path + '.' + QByteArray::number(::getpid());
    QFile log(QString::fromLocal8Bit(file));
    std::optional<QByteArray> report;
    if (log.open(QIODevice::ReadOnly))
        report = log.readAll();
    log.remove();
    const QList<QByteArray> ours = leaksThatFail(leaked, report);
    if (ours.isEmpty())
        return true;
    std::fprintf(stderr, "==%d==ERROR: LeakSanitizer: detected memory leaks\n\n", int(::getpid()));
    for (const QByteArray& leak : ours)
        std::fprintf(stderr, "%s\n\n", leak.constData());
    std::fprintf(stderr, "%d leak(s) not allocated by the web engine\n", int(ours.size()));
    std::fflush(stderr);
    return false;
#else
    return true;
#endif
}

inline constexpr bool runsOwnLeakCheck()
{
#ifdef TOVAN_OWN_LEAK_CHECK
    return true;
#else
    return false;
#endif
}

} // namespace tovan::test
