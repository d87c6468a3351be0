// Mind-map layout of growing maps, collapse-all with its relayout, and the inputs of 2,000 concept
// cards as a redraw asks for them. Prints figures with their goals only.

#include "BenchTiming.h"
#include "OfflineCanvasRepository.h"

#include "foundation/ContinuousClock.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapLayout.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace tovan;
using namespace tovan::benchtiming;

namespace {

// A random forest: about one principle in twenty is a root, the rest hang under an earlier one;
// positions among siblings repeat, titles number-bearing like real concept names.
QList<CanvasPrinciple> makePrinciples(int n, quint32 seed)
{
    // The seed fixes the tree's shape, titles and positions, so figures from different runs
    // compare; the ids are new each time.
    QRandomGenerator rng(seed);
    QList<QUuid> ids;
    ids.reserve(n);
    // All ids exist before the first principle is built, so a parent is named by index alone.
    for (int i = 0; i < n; ++i)
        ids << QUuid::createUuid();
    QList<CanvasPrinciple> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        CanvasPrinciple p;
        p.id = ids[i];
        p.title = QStringLiteral("Concept %1 of chapter %2").arg(rng.bounded(5000)).arg(rng.bounded(40));
        p.reason = QStringLiteral("Why concept %1 matters").arg(i);
        p.position = rng.bounded(6);
        // The parent's index is drawn from 0 to i - 1, so no cycle can form: principle 3 can hang
        // under 0, 1 or 2 only. Principle 0 has nothing before it and is a root whatever the draw;
        // of 10,000 about 500 are roots.
        if (i > 0 && rng.bounded(20) != 0)
            p.parentId = ids[rng.bounded(i)];
        out << p;
    }
    // Backend order is not layout order.
    for (int i = n - 1; i > 0; --i)
        std::swap(out[i], out[rng.bounded(i + 1)]);
    return out;
}

// Gives each principle none to three events, about 6,000 for 4,000 principles. One principle's
// events stand next to each other in the list, which the building of the records in main() relies
// on; their times are in no order.
QList<CanvasPrincipleEvent> makeEvents(const QList<CanvasPrinciple>& principles, quint32 seed)
{
    static const QStringList types{QStringLiteral("question_authored"), QStringLiteral("review_recalled"),
                                   QStringLiteral("quiz_answer_correct"), QStringLiteral("open_response_demonstrated")};
    QRandomGenerator rng(seed);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);
    QList<CanvasPrincipleEvent> out;
    // The count is drawn once, in the loop's initialiser; drawn in the condition it would change
    // at every pass.
    for (const CanvasPrinciple& p : principles)
        for (int k = 0, count = rng.bounded(4); k < count; ++k) {
            CanvasPrincipleEvent e;
            e.id = QUuid::createUuid();
            e.principleTopicId = p.id;
            e.eventType = types[rng.bounded(types.size())];
            e.occurredAt = start.addSecs(rng.bounded(60 * 86400));
            out << e;
        }
    return out;
}

// Prints one row and judges it by processor time, not wall time. "OVER" is only a word in the row:
// it does not change the exit code.
void line(const char* what, const Figure& f, double goalMs)
{
    std::printf("%-44s %9.2f ms wall %9.2f ms processor   goal %6.0f ms  %s\n", what, f.wall, f.cpu, goalMs,
                f.cpu <= goalMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes something from every result and is printed at the end, so the compiler cannot drop the
    // timed work as unused.
    std::size_t sink = 0;

    // Each pair is a map's size and its goal in milliseconds. The principles are made outside the
    // timed call, and the larger map gets 5 runs instead of 15.
    for (const auto& [n, goal] : {std::pair{10000, 40.0}, std::pair{100000, 500.0}}) {
        const QList<CanvasPrinciple> principles = makePrinciples(n, 1);
        const Figure f = median(n >= 100000 ? 5 : 15, [&] {
            sink += MindMapLayout::build(principles, {}, std::nullopt).points.size();
        });
        line(qPrintable(QStringLiteral("layout of %1 principles").arg(n)), f, goal);
    }
    {
        // The worst case for sibling order: every principle in one group.
        QList<CanvasPrinciple> star = makePrinciples(100000, 5);
        for (qsizetype i = 1; i < star.size(); ++i)
            star[i].parentId = star[0].id;
        // The list comes shuffled, so the first entry may still have a parent from
        // makePrinciples(). That parent now hangs under it, and the two would form a cycle.
        star[0].parentId.reset();
        const Figure f = median(5, [&] { sink += MindMapLayout::build(star, {}, std::nullopt).points.size(); });
        line("layout of 100000 principles under one root", f, 500);
    }

    QTemporaryDir dir;
    // The settings live in a temporary directory, so a run neither reads nor changes the user's
    // own. The directory is declared first and so outlives them.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    pictures::OfflineCanvasRepository repository;
    {
        const QList<CanvasPrinciple> principles = makePrinciples(10000, 2);
        FirstPrinciplesMindMapViewModel model(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Bench"),
                                              principles, {}, {}, {}, {}, {}, std::nullopt, repository, {}, defaults,
                                              ContinuousClock::system());
        // Each run collapses everything and waits for the layout the worker makes; expanding again
        // between runs is not timed.
        std::vector<double> walls, cpus;
        for (int run = 0; run < 15; ++run) {
            model.expandAll();
            // The pending flag is tested before each wait, because WaitForMoreEvents blocks until
            // an event arrives. Without this loop the expansion's layout could run on into the
            // timed collapse.
            while (model.isLayoutPending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // A median of one run serves as a plain stopwatch here; the outer loop does the
            // repeating, which keeps expandAll() out of the figure.
            const Figure f = median(1, [&] {
                model.collapseAll();
                while (model.isLayoutPending())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
            walls.push_back(f.wall);
            cpus.push_back(f.cpu);
        }
        // Wall and processor times are sorted apart, so the two medians (the eighth of 15) may
        // come from different runs.
        std::sort(walls.begin(), walls.end());
        std::sort(cpus.begin(), cpus.end());
        sink += model.layout().points.size();
        // The layout runs on a worker: the main thread's processor time leaves it out, so the wall
        // time is the figure to hold against the goal.
        const Figure f{walls[walls.size() / 2], cpus[cpus.size() / 2]};
        // Printed here and not through line(), which would hold the processor time against the
        // goal.
        std::printf("%-44s %9.2f ms wall %9.2f ms processor   goal %6.0f ms  %s\n",
                    "collapse all with relayout, 10000 principles", f.wall, f.cpu, 30.0, f.wall <= 30 ? "ok" : "OVER");
    }

    {
        const QList<CanvasPrinciple> principles = makePrinciples(4000, 3);
        const QList<CanvasPrincipleEvent> events = makeEvents(principles, 3);
        QList<CanvasPrincipleEvidenceProjectionRecord> records;
        QList<CanvasLearningGap> gaps;
        QRandomGenerator rng(4);
        for (const CanvasPrinciple& p : principles) {
            if (rng.bounded(10) == 0) {
                CanvasLearningGap g;
                g.id = QUuid::createUuid();
                g.principleTopicId = p.id;
                g.principleTopicIdSnapshot = p.id;
                g.status = QStringLiteral("open");
                g.detectedAt = QDateTime::fromSecsSinceEpoch(1760000000 + rng.bounded(1000), Qt::UTC);
                gaps << g;
            }
        }
        // At most one record per principle: each event has an even chance, and comparing with the
        // last record is enough because a principle's events are adjacent. If the first of three
        // loses and the second wins, the record cites the second and the third is passed over. The
        // isEmpty() test must come before last().
        for (const CanvasPrincipleEvent& e : events)
            if (rng.bounded(2) == 0 && (records.isEmpty() || records.last().principleTopicId != e.principleTopicId))
                records << CanvasPrincipleEvidenceProjectionRecord{e.principleTopicId, PrincipleEvidenceState::encountered,
                                                                   e.id, e.occurredAt, {e.id}};
        FirstPrinciplesMindMapViewModel model(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Bench"),
                                              principles, {}, events, records, gaps, {}, std::nullopt, repository, {},
                                              defaults, ContinuousClock::system());
        // Chapters run from 0 to 39, so only chapter 7 has this text in its titles: about 100 of
        // the 4,000.
        model.setSearchText(QStringLiteral("chapter 7"));
        QList<QUuid> cards;
        for (const QUuid& id : model.layout().orderedIDs) {
            if (cards.size() == 2000)
                break;
            cards << id;
        }
        // Read once, so that every run projects the evidence at the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Figure f = median(21, [&] {
            const QList<QUuid>& results = model.searchResultIDs();
            // Built inside the timed part, once per redraw; searching the list for each card would
            // cost a pass over the results every time.
            const QSet<QUuid> highlighted(results.cbegin(), results.cend());
            for (const QUuid& id : cards) {
                // The iterator is not checked against the end: the ids come from this same
                // layout's order, and no events are processed in between.
                const MindMapLayoutPoint& point = model.layout().points.find(id).value();
                sink += int(model.evidenceProjection(id, now).state);
                sink += model.gap(id).has_value();
                sink += model.hasChildren(id);
                sink += model.hiddenDescendantCount(id);
                if (point.depth == 0)
                    sink += model.descendantCount(id);
                sink += highlighted.contains(id);
                sink += model.presentation().selectedNodeID == id;
            }
        });
        line("inputs of 2000 concept cards", f, 4);
    }
    std::printf("(%zu)\n", sink);
    return 0;
}
