// The Notes section with one record of 3,000 blocks (300 top-level sections of nine questions,
// every block open): how long showing it takes, and one scroll frame (a viewport's step, the rows
// coming near it made, then painted), offscreen; then the frames of an eased expand-all over the
// rows made (their bodies and evidence fading in), each one animation step and a paint. The goal is
// 16 ms a frame.
// Then "Expand all" over 1,000 and 3,000 blocks side by side, from the click to the first painted
// frame, with every top-level row made (the learner scrolled to the end first) and from a fresh
// view at the top; at once and eased. The goal is 100 ms. With every row made, the rows above the
// viewport then follow a few a turn: the time until the last has is printed beside it, with the
// frames meanwhile (each turn with the window's own repaint; the goal is 16 ms).
// Then a record whose first section is titled with 100 KB of text, shown, beside the same record
// with ordinary titles (the yardstick): the longest the event loop went without answering from the
// show until the Notes section is painted (goal 100 ms).
// "Expand all" with every row made also runs over 10,000 blocks (1,000 sections).
//   bench_notes [runs] [title | expand | top]   (`title`: the title rows alone; `expand`: the
//   expand-all rows with every row made alone, at once and eased, over 1,000, 3,000 and 10,000
//   blocks; `top`: the expand-all rows from the top alone)

#include "BenchTiming.h"
#include "HostileProbe.h"
#include "foundation/UuidText.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/NotesDocumentView.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/TovanMotionPreference.h"

#include "notes/view/NoteDisclosureRow.h"
#include "notes/view/NotesToolbarButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace tovan;

namespace {
namespace notesbench {

QUuid bid(int kind, int n)
{
    return *uuid::parse(QStringLiteral("%1-0000-4000-8000-%2").arg(kind, 8, 10, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')));
}
const QUuid kWorkspace = bid(2, 1);
const QUuid kCanvas = bid(3, 1);

class MemoryRepository : public WorkspaceNotesRepository {
public:
    QList<WorkspaceLearningRecord> records;
    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid, QList<WorkspaceNotesCanvas>,
                                                                     std::stop_token) const override
    {
        co_return records;
    }
};

WorkspaceLearningRecord bigRecord(int sections = 300)
{
    WorkspaceLearningRecord r;
    r.canvasID = kCanvas;
    r.canvasTitle = QStringLiteral("Large");
    int n = 0;
    for (int s = 0; s < sections; ++s) {
        NoteBlock section;
        section.id = bid(6, ++n);
        section.canvasID = kCanvas;
        section.kind = NoteBlockKind::section;
        section.title = QStringLiteral("Section %1 on membranes and energy").arg(s);
        section.bodyMarkdown = QStringLiteral("A paragraph with **bold** and *italic* text about section %1.").arg(s);
        section.position = s;
        r.blocks.append(section);
        for (int q = 0; q < 9; ++q) {
            NoteBlock question = section;
            question.id = bid(6, ++n);
            question.parentID = section.id;
            question.kind = NoteBlockKind::question;
            question.title = QStringLiteral("Question %1 of section %2?").arg(q).arg(s);
            question.bodyMarkdown = QStringLiteral("The answer in one sentence, with `code`.");
            question.position = q;
            r.blocks.append(question);
        }
    }
    return r;
}

// One "Expand all" click over a collapsed document of `sections` sections of nine questions, to the
// first painted frame after it: the click, the turns that lay out and make rows near the viewport,
// and a paint of the viewport.
struct ExpandAllRun {
    double click = 0;
    double painted = 0;
    double paintedCpu = 0; // processor time of this thread, which a busy machine inflates far less
    double followed = 0;   // until every row above the viewport follows the expansion
    int turns = 0;
    double frameMedian = 0; // each of those turns with a paint of the viewport: a frame
    double frameSlowest = 0;
    qsizetype rowsOpen = 0;
};

qsizetype openRows(const QList<NoteDisclosureRow*>& rows)
{
    qsizetype n = 0;
    for (const NoteDisclosureRow* row : rows)
        n += (row->isOpen() ? 1 : 0) + openRows(row->childRows());
    return n;
}

ExpandAllRun expandAllOnce(int sections, bool everyRowMade, bool eased)
{
    auto repository = std::make_shared<MemoryRepository>();
    repository->records = {bigRecord(sections)};
    WorkspaceNotebook notebook;
    notebook.id = kCanvas;
    notebook.workspaceID = kWorkspace;
    notebook.title = QStringLiteral("Large");
    TovanMotionPreference::shared().setOverride(true);
    WorkspaceNotesModel model(kWorkspace, repository);
    WorkspaceNotesView view(nullptr, model, {notebook}, {});
    view.resize(1600, 1000);
    view.show();
    QTest::qWaitFor([&] { return view.content() == WorkspaceNotesView::Content::loaded; });
    model.collapseAll(); // the first blocks open by default
    QCoreApplication::processEvents();
    if (everyRowMade) {
        view.document()->buildMore(view.document()->topLevelCount());
        QCoreApplication::processEvents();
        QScrollBar* bar = view.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    QCoreApplication::processEvents();
    view.scrollArea()->viewport()->grab();
    TovanMotionPreference::shared().setOverride(!eased);
    ExpandAllRun run;
    QElapsedTimer t;
    const double cpu = benchtiming::threadCpuMs();
    t.start();
    view.expandAllButton()->click();
    run.click = t.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents(); // the layout, and rows near the viewport made
    QCoreApplication::processEvents();
    view.scrollArea()->viewport()->grab();
    run.painted = t.nsecsElapsed() / 1e6;
    run.paintedCpu = benchtiming::threadCpuMs() - cpu;
    run.rowsOpen = openRows(view.document()->topLevelRows());
    std::vector<double> frames;
    for (; view.document()->waitingCount() > 0; ++run.turns) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(); // a turn, and the window's own repaint
        frames.push_back(frame.nsecsElapsed() / 1e6);
    }
    run.followed = t.nsecsElapsed() / 1e6;
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        run.frameMedian = frames[frames.size() / 2];
        run.frameSlowest = frames.back();
    }
    TovanMotionPreference::shared().setOverride(true);
    return run;
}

void printExpandAll(int runs, bool everyRowMade, bool eased, const QList<int>& sizes = {100, 300})
{
    std::printf("expand-all %s, %s:", everyRowMade ? "every row made" : "from the top", eased ? "eased" : "at once");
    for (int sections : sizes) {
        std::vector<double> clicks, painted, paintedCpu, followed, frameMedians, frameSlowest;
        qsizetype open = 0;
        int turns = 0;
        for (int r = 0; r < runs; ++r) {
            const ExpandAllRun run = expandAllOnce(sections, everyRowMade, eased);
            clicks.push_back(run.click);
            painted.push_back(run.painted);
            paintedCpu.push_back(run.paintedCpu);
            open = run.rowsOpen;
            followed.push_back(run.followed);
            frameMedians.push_back(run.frameMedian);
            frameSlowest.push_back(run.frameSlowest);
            turns = run.turns;
        }
        std::sort(followed.begin(), followed.end());
        std::sort(frameMedians.begin(), frameMedians.end());
        std::sort(frameSlowest.begin(), frameSlowest.end());
        std::sort(clicks.begin(), clicks.end());
        std::sort(painted.begin(), painted.end());
        std::sort(paintedCpu.begin(), paintedCpu.end());
        std::printf("  %d blocks: click %.2f ms, painted %.2f ms wall, %.2f ms processor (%lld rows open);",
                    sections * 10, clicks[clicks.size() / 2], painted[painted.size() / 2],
                    paintedCpu[paintedCpu.size() / 2], qlonglong(open));
        if (turns > 0)
            std::printf(" rows above followed at %.0f ms, %d turns later, frames meanwhile %.2f ms median, "
                        "slowest %.2f ms (medians of the runs);",
                        followed[followed.size() / 2], turns, frameMedians[frameMedians.size() / 2],
                        frameSlowest[frameSlowest.size() / 2]);
    }
    std::printf("\n");
}

// The Notes section over `record` shown at 1600 × 1000, from its making until it is painted: the
// worst gap of the event loop meanwhile (how late a 5 ms timer fired).
double showGap(const WorkspaceLearningRecord& record)
{
    auto repository = std::make_shared<MemoryRepository>();
    repository->records = {record};
    WorkspaceNotebook notebook;
    notebook.id = kCanvas;
    notebook.workspaceID = kWorkspace;
    notebook.title = QStringLiteral("Large");
    std::unique_ptr<WorkspaceNotesModel> model;
    std::unique_ptr<WorkspaceNotesView> view;
    hostileprobe::GapTimer gaps;
    bool started = false;
    QTimer::singleShot(0, [&] {
        started = true;
        model = std::make_unique<WorkspaceNotesModel>(kWorkspace, repository);
        view = std::make_unique<WorkspaceNotesView>(nullptr, *model, QList<WorkspaceNotebook>{notebook}, OpenNoteQuestion{});
        view->resize(1600, 1000);
        view->show();
    });
    QTest::qWaitFor([&] {
        if (!started || !view || view->content() != WorkspaceNotesView::Content::loaded)
            return false;
        view->repaint();
        return true;
    }, 60000);
    const double worst = gaps.finish();
    view.reset();
    model.reset();
    return worst;
}

void printTitleRows(int runs)
{
    WorkspaceLearningRecord ordinary = bigRecord(10);
    WorkspaceLearningRecord long100 = ordinary;
    QString title;
    while (title.size() < 100 * 1024)
        title += QStringLiteral("The membrane and its pumps, said once more at length ");
    long100.blocks[0].title = title;
    std::vector<double> yardstick, longTitle;
    for (int r = 0; r < runs; ++r) {
        yardstick.push_back(showGap(ordinary));
        longTitle.push_back(showGap(long100));
    }
    std::sort(yardstick.begin(), yardstick.end());
    std::sort(longTitle.begin(), longTitle.end());
    std::printf("shown, ordinary titles (yardstick): worst gap %.1f ms; a 100 KB note title: worst gap %.1f ms "
                "(goal 100 ms; medians of %d, slowest %.1f / %.1f ms)\n",
                yardstick[yardstick.size() / 2], longTitle[longTitle.size() / 2], runs, yardstick.back(), longTitle.back());
}

} // namespace notesbench
} // namespace

int main(int argc, char** argv)
{
    using namespace notesbench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TovanMotionPreference::shared().setOverride(true);
    if (argc > 2 && QByteArray(argv[2]) == "title") {
        printTitleRows(runs);
        return 0;
    }
    const QList<int> everyRowMadeSizes{100, 300, 1000};
    if (argc > 2 && QByteArray(argv[2]) == "expand") {
        for (const bool eased : {false, true})
            printExpandAll(runs, true, eased, everyRowMadeSizes);
        return 0;
    }
    if (argc > 2 && QByteArray(argv[2]) == "top") {
        for (const bool eased : {false, true})
            printExpandAll(runs, false, eased);
        return 0;
    }
    auto repository = std::make_shared<MemoryRepository>();
    repository->records = {bigRecord()};
    WorkspaceNotebook notebook;
    notebook.id = kCanvas;
    notebook.workspaceID = kWorkspace;
    notebook.title = QStringLiteral("Large");

    const benchtiming::Figure shown = benchtiming::median(runs, [&] {
        WorkspaceNotesModel model(kWorkspace, repository);
        WorkspaceNotesView view(nullptr, model, {notebook}, {});
        view.resize(1600, 1000);
        view.show();
        QTest::qWaitFor([&] { return view.content() == WorkspaceNotesView::Content::loaded; });
        QCoreApplication::processEvents();
        view.grab();
    });
    std::printf("show 3000 blocks: %s\n", qPrintable(benchtiming::ms(shown)));

    WorkspaceNotesModel model(kWorkspace, repository);
    WorkspaceNotesView view(nullptr, model, {notebook}, {});
    view.resize(1600, 1000);
    view.show();
    QTest::qWaitFor([&] { return view.content() == WorkspaceNotesView::Content::loaded; });
    model.expandAll([&] {
        QSet<QUuid> ids;
        for (const NoteBlock& b : repository->records.first().blocks)
            ids.insert(b.id);
        return ids;
    }());
    QCoreApplication::processEvents();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    const int step = view.scrollArea()->viewport()->height() / 3;
    const benchtiming::Figure frame = benchtiming::median(std::max(runs * 20, 60), [&] {
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents(); // rows near the viewport are made one turn later
        QCoreApplication::processEvents();
        view.scrollArea()->viewport()->grab();
    });
    std::printf("scroll frame: %s (rows made %lld of %lld)\n", qPrintable(benchtiming::ms(frame)),
                qlonglong(view.document()->builtCount()), qlonglong(view.document()->topLevelCount()));

    {
        model.collapseAll();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        view.expandAllButton()->click();
        std::printf("expand-all at once: click %.2f ms\n", t.nsecsElapsed() / 1e6);
    }
    // Collapsed at once, then expanded as the learner's click does, with motion on.
    model.collapseAll();
    QCoreApplication::processEvents();
    TovanMotionPreference::shared().setOverride(false);
    const auto entering = [&] {
        for (const NoteDisclosureRow* row : view.document()->topLevelRows())
            if (row->isOpen() && row->contentAppearance() < 1)
                return true;
        return false;
    };
    std::vector<double> walls, cpus;
    QElapsedTimer clickTimer;
    const double clickCpu = benchtiming::threadCpuMs();
    clickTimer.start();
    view.expandAllButton()->click();
    const benchtiming::Figure click{clickTimer.nsecsElapsed() / 1e6, benchtiming::threadCpuMs() - clickCpu};
    while (entering() && walls.size() < 200) {
        QThread::msleep(16); // the next animation step is due
        QElapsedTimer t;
        const double cpu = benchtiming::threadCpuMs();
        t.start();
        QCoreApplication::processEvents();
        view.scrollArea()->viewport()->grab();
        walls.push_back(t.nsecsElapsed() / 1e6);
        cpus.push_back(benchtiming::threadCpuMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("eased expand-all: click %s; %zu frames, median %.2f ms wall, %.2f ms processor, slowest %.2f ms wall\n",
                qPrintable(benchtiming::ms(click)), walls.size(), walls.empty() ? 0.0 : walls[walls.size() / 2],
                cpus.empty() ? 0.0 : cpus[cpus.size() / 2], walls.empty() ? 0.0 : walls.back());
    for (const bool everyRowMade : {true, false})
        for (const bool eased : {false, true})
            printExpandAll(runs, everyRowMade, eased, everyRowMade ? everyRowMadeSizes : QList<int>{100, 300});
    printTitleRows(runs);
    return 0;
}
