// The learner's path on a slow disk: what the window waits for when every sync of the app's
// durable writes takes a while (a busy disk). Each step is what a learner does, through the event
// loop: a mouse click on the practice-test screen's "Next" (99 of them, in a 100-item test: each
// remembers the open assessment in the user defaults), and on the study-session screen the flip
// (Space) and the rating ("3", Good) of 60 cards (each rating goes to the pending review queue).
// A click's latency is the time from its mouse press (or key press) until the interface thread has
// handled it and everything it posted, the next input's wait (for a rating, with the step the screen
// takes 100 ms after the press, on the session's manual clock); printed per path: worst, median and
// the sum over all clicks, with the load (/proc/loadavg) at the start and the end.
//   bench_durable_writes [next|rate] [--sync-ms N]   (default both paths, 30 ms a sync)
// The slow sync is a seam of this program only (files::DurableFileCallsOverride): each fsync of
// the durable writes sleeps N ms, then syncs. Qt's own save file (which the settings store once
// wrote through) syncs without the seam, at the real disk's pace.

#include "../tests/review/ReviewSessionRig.h"
#include "QuizScreenSamples.h"

#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizButton.h"
#include "foundation/DurableFile.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tovan;
using namespace std::chrono_literals;

namespace durablewritesbench {

int syncMs = 30;

int slowSync(int fd)
{
    QThread::msleep(syncMs);
    return ::fsync(fd);
}

QByteArray loadavg()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// What the input posted (layouts, timers due now, queued calls) handled too.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// The learner's pause between clicks: the event loop runs, as it does while they read.
void pause(std::chrono::milliseconds span)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

template <typename F> double timed(F&& input)
{
    QElapsedTimer t;
    t.start();
    input();
    settle();
    return t.nsecsElapsed() / 1e6;
}

void report(const char* path, std::vector<double> latencies)
{
    const double first = latencies.front();
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies)
        sum += l;
    const size_t n = latencies.size();
    std::printf("%s: %zu clicks, worst %.1f ms, median %.1f ms, %.0f ms in all (next worst %.1f, %.1f; the first %.1f)\n",
                path, n, latencies.back(), latencies[n / 2], sum, latencies[n - 2], latencies[n - 3], first);
}

void next()
{
    test::quizmodel::Rig rig;
    rig.loadWith(test::quizmodel::snapshotOf());
    rig.model->applySession(quizscreensamples::practiceTest(100));
    PracticeTestSessionView view(rig.model.get(), &rig.clock);
    view.resize(1600, 1000);
    view.show();
    settle();
    pause(200ms);
    std::vector<double> latencies;
    for (int n = 0; n < 99; ++n) {
        latencies.push_back(timed([&] { QTest::mouseClick(view.nextButton(), Qt::LeftButton); }));
        pause(40ms);
    }
    if (rig.model->currentIndex() != 99)
        std::printf("next: the test is at item %lld, not 100\n", static_cast<long long>(rig.model->currentIndex() + 1));
    rig.defaults->sync();
    report("practice test, Next", std::move(latencies));
}

void rate()
{
    TovanMotionPreference::shared().setOverride(false);
    test::ReviewRig rig;
    QList<WorkspaceReviewCard> cards;
    for (int n = 1; n <= 60; ++n)
        cards << test::dueCard(n);
    WorkspaceReviewSessionModel::Services services{rig.scheduler, rig.queue, rig.coordinator.get(),
                                                   [&] { return test::pendingevents::eventID(rig.nextEventID++); },
                                                   [&] { return rig.now; }, &rig.clock};
    WorkspaceReviewSessionModel session(cards, test::pendingevents::account(1), test::pendingevents::workspace(1),
                                        QStringLiteral("All notebooks"), services, {});
    Workspace ws;
    ws.id = test::pendingevents::workspace(1);
    ws.name = QStringLiteral("Biology");
    WorkspaceReviewSessionView view(
        &session, ws, [](bool) -> QCoro::Task<void> { co_return; }, nullptr, &rig.clock);
    view.resize(1000, 800);
    view.show();
    settle();
    pause(200ms);
    std::vector<double> latencies;
    for (int n = 0; n < 60; ++n) {
        QTest::keyClick(&view, Qt::Key_Space);
        rig.clock.advance(170ms);
        rig.clock.advance(170ms);
        settle();
        pause(20ms);
        // The screen rates 100 ms after the press (the key's highlight first): that step is the
        // click's too, run here by moving the session's clock on.
        latencies.push_back(timed([&] {
            QTest::keyClick(&view, Qt::Key_3);
            rig.clock.advance(100ms);
        }));
        pause(40ms);
    }
    const qsizetype stored = rig.storedIDs().size();
    if (stored != 60 || session.persistenceError())
        std::printf("rate: %lld of 60 ratings stored%s\n", static_cast<long long>(stored),
                    session.persistenceError() ? ", with a notice" : "");
    report("study session, rating", std::move(latencies));
    TovanMotionPreference::shared().setOverride(std::nullopt);
}

} // namespace durablewritesbench

int main(int argc, char** argv)
{
    using namespace durablewritesbench;
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (const qsizetype at = args.indexOf(QStringLiteral("--sync-ms")); at >= 0 && at + 1 < args.size()) {
        syncMs = args.at(at + 1).toInt();
        args.remove(at, 2);
    }
    const QString only = args.value(0);
    const files::DurableFileCallsOverride slowDisk({::write, slowSync, ::rename, ::unlink, ::ftruncate});
    std::printf("each sync %d ms; load at start %s\n", syncMs, loadavg().constData());
    if (only.isEmpty() || only == QLatin1String("next"))
        next();
    if (only.isEmpty() || only == QLatin1String("rate"))
        rate();
    std::printf("load at end %s\n", loadavg().constData());
    return 0;
}
