// Canvas layout and tree queries over growing notebooks of several shapes, and strict decoding of
// a large snapshot against a bare parse of the same bytes. Prints figures only.

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "foundation/Iso8601.h"
#include "foundation/Json.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tovan;
using L = CanvasLayoutAlgorithm;

namespace {

// The shapes pull the tree queries to their extremes: a chain is as deep as it has questions, a
// star hangs all but one question on a single parent, and roots have no edges at all.
enum class Shape { chain, star, roots, randomForest };

const char* shapeName(Shape s)
{
    switch (s) {
    case Shape::chain: return "chain";
    case Shape::star: return "star";
    case Shape::roots: return "roots";
    case Shape::randomForest: return "random forest, 10% saved";
    }
    return "";
}

// Builds `n` questions whose parents come earlier in creation order, so no cycle can arise. The
// seed fixes the structure, the saved positions and the shuffle, but the ids are new on each call,
// so two calls with one seed give the same tree under different ids.
QList<CanvasQuestion> makeQuestions(Shape shape, int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<QUuid> ids;
    ids.reserve(n);
    for (int i = 0; i < n; ++i)
        ids << QUuid::createUuid();
    QList<CanvasQuestion> out;
    out.reserve(n);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int i = 0; i < n; ++i) {
        CanvasQuestion q;
        q.id = ids[i];
        q.canvasId = ids[0];
        q.questionText = QStringLiteral("Question %1").arg(i);
        q.answerStatus = CanvasAnswerStatus::ready;
        // One second apart, so no two questions share a creation time and a parent is older than
        // its children.
        q.createdAt = start.addSecs(i);
        q.updatedAt = q.createdAt;
        std::optional<int> parent;
        switch (shape) {
        case Shape::chain: parent = i > 0 ? std::optional(i - 1) : std::nullopt; break;
        case Shape::star: parent = i > 0 ? std::optional(0) : std::nullopt; break;
        case Shape::roots: break;
        case Shape::randomForest:
            // Nine in ten later questions get a parent drawn from 0 to i - 1; the rest become
            // roots. The test of i comes first because question 0 has nothing before it to draw
            // from.
            if (i > 0 && rng.bounded(10) != 0)
                parent = int(rng.bounded(i));
            if (rng.bounded(10) == 0) {
                // The draw is 0 to 3999, so a saved coordinate lies between -2000 and 1999.
                q.layoutX = rng.bounded(4000) - 2000.0;
                q.layoutY = rng.bounded(4000) - 2000.0;
            }
            break;
        }
        if (parent) {
            q.parentId = ids[*parent];
            q.edgeType = rng.bounded(4) == 0 ? CanvasEdgeType::tangent : CanvasEdgeType::followup;
        }
        out << q;
    }
    // The layout must not depend on the input order.
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0; // this thread's processor time: on the loaded shared machine wall time swings
};

double threadCpuMs()
{
    // Counts the calling thread only, so work handed to other threads would not show. 1 s and
    // 500,000,000 ns give 1500 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Medians of a few runs, in milliseconds; fewer runs for the big sizes.
Timing median(int runs, const std::function<void()>& work)
{
    // Needs at least one run, as the middle element is read without a check. Wall and processor
    // times are sorted apart, so the two medians may come from different runs. With 21 runs the
    // index is 10, the true middle; an even count takes the upper of the two middle values.
    std::vector<double> walls, cpus;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        const double cpu = threadCpuMs();
        t.start();
        work();
        walls.push_back(double(t.nsecsElapsed()) / 1e6);
        cpus.push_back(threadCpuMs() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

double medianMs(int runs, const std::function<void()>& work)
{
    return median(runs, work).wallMs;
}

QByteArray snapshotBytes(int questionCount)
{
    // The fixed seed keeps the tree the same from call to call, so figures for one size stay
    // comparable.
    const auto questions = makeQuestions(Shape::randomForest, questionCount, 5);
    OrderedJsonObject o;
    o.insert("schemaVersion", 1);
    o.insert("contractVersion", "claim-citations-v1");
    o.insert("learningRecordContractVersion", "learning-records-v1");
    CanvasWorkspaceSummary workspace{QUuid::createUuid(), QStringLiteral("Physics")};
    CanvasNotebookSummary notebook{QUuid::createUuid(), workspace.id, QStringLiteral("Light"),
                                   QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                                   QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)};
    o.insert("workspace", workspace.encode());
    o.insert("notebook", notebook.encode());
    JsonWriterValue::Array qs;
    // Each question is copied so that it can be given an answer of 432 characters (72 repeated 6
    // times); the bulk of the bytes thus lies in the questions, with the lists below left empty.
    for (auto q : questions) {
        q.answerText = QStringLiteral("An answer of a realistic length, with **Markdown** and a few sentences. ")
                           .repeated(6);
        q.answerRevision = 1;
        qs.emplace_back(q.encode());
    }
    o.insert("questions", qs);
    for (const char* key : {"workspaceSources", "linkedSourceIds", "followups", "citations", "notes", "noteEvidence",
                            "principles", "principleEvidence", "principleEvents", "gaps"})
        o.insert(key, JsonWriterValue::Array{});
    return o.toJson();
}

// Milliseconds to touch one fresh megabyte: on some virtual machines first-touch page faults
// dominate the 10^5 rows, where result lists reach tens of megabytes.
double freshMemoryMsPerMB()
{
    // The vector zero-fills its 32 MB, which writes to each page; the volatile read keeps the
    // block from being optimised away. Dividing the median by 32 gives the cost of one megabyte.
    constexpr std::size_t bytes = std::size_t(32) << 20;
    return medianMs(3, [] {
               std::vector<char> block(bytes);
               volatile char sink = block[bytes / 2];
               (void)sink;
           }) /
           32.0;
}

long minorFaults()
{
    // A running total for the whole process, so callers take the difference of two readings.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The strict decode against the bare parse at 5,000 and 50,000 questions, run in turn (`runs`
// pairs each), with the median of the pairs' ratios and the page faults of one decode.
void snapshotGrowth(int runs, bool decodeOnly, int onlySize)
{
    // Collects a size from each timed result, so the compiler cannot drop the work as unused; the
    // final printf reads it for the same reason.
    std::size_t sink = 0;
    // Zero means no smaller size has been measured yet, which holds back the growth figures on the
    // first line, and on the only line when one size is chosen.
    double previousDecode = 0;
    double previousParse = 0;
    for (const int n : {5000, 50000}) {
        if (onlySize && n != onlySize)
            continue;
        const QByteArray bytes = snapshotBytes(n);
        std::vector<double> decodes, parses, ratios;
        long decodeFaults = 0;
        long parseFaults = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            long faults = minorFaults();
            t.start();
            // Parsing the bytes is inside the timed span, so this figure is the whole way from
            // bytes to snapshot and a ratio of 3 means three times the bare parse.
            sink += NotebookCanvasSnapshot::decode(JsonValueRef::parse(bytes)).questions.size();
            const double decode = double(t.nsecsElapsed()) / 1e6;
            // Read after the time is taken, so the system call is not in the figure. Each run
            // overwrites the count, so the last run's faults are printed beside the median time.
            decodeFaults = minorFaults() - faults;
            if (decodeOnly) {
                decodes.push_back(decode);
                continue;
            }
            faults = minorFaults();
            t.start();
            // The temporary document is destroyed at the end of this statement, so freeing it
            // counts towards the parse time.
            sink += QJsonDocument::fromJson(bytes).object().size();
            const double parse = double(t.nsecsElapsed()) / 1e6;
            parseFaults = minorFaults() - faults;
            decodes.push_back(decode);
            parses.push_back(parse);
            // The ratio is taken within a pair, whose halves ran back to back, so a slow spell of
            // the machine weighs on both and largely cancels out.
            ratios.push_back(decode / parse);
        }
        // Takes its vector by value because sorting reorders it. Empty input gives 0, as happens
        // for parses and ratios when only decoding runs.
        const auto mid = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const double decode = mid(decodes);
        const double parse = mid(parses);
        std::printf("%6d questions, %5.1f MB: decode %8.2f ms (%ld faults), parse %8.2f ms (%ld faults), "
                    "decode / parse %.2f (pairs %.2f to %.2f)",
                    n, double(bytes.size()) / 1e6, decode, decodeFaults, parse, parseFaults, mid(ratios),
                    ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
                    ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()));
        // Work in proportion to size shows as about 10x: 40 ms growing to 440 ms prints 11.0x. The
        // floor under the earlier parse time avoids dividing by zero when no parse was timed.
        if (previousDecode > 0)
            std::printf(", growth for 10x: decode %.1fx, parse %.1fx", decode / previousDecode,
                        parse / std::max(previousParse, 1e-9));
        std::printf("%s\n", sink ? "" : " ");
        previousDecode = decode;
        previousParse = parse;
    }
}

} // namespace

// Arguments: `arrange` times only `arrange` (with its processor time), for profiling; a number
// gives the largest size. `snapshot [runs]` decodes snapshots of 5,000 and 50,000 questions
// against the bare parse only; `snapshot-decode [runs [size]]` decodes them alone (for a profiler), or
// only the snapshot of `size` questions.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The prefix matches both snapshot modes; the exact comparison below picks the one without the
    // bare parse.
    if (app.arguments().size() > 1 && app.arguments().at(1).startsWith(QLatin1String("snapshot"))) {
        // Text that is not a number converts to 0 and is raised to 1, since the figures need at
        // least one run.
        const int runs = app.arguments().size() > 2 ? std::max(1, app.arguments().at(2).toInt()) : 9;
        // Zero keeps both sizes. The value only filters the built-in 5000 and 50000, so another
        // number prints no figures.
        const int onlySize = app.arguments().size() > 3 ? app.arguments().at(3).toInt() : 0;
        snapshotGrowth(runs, app.arguments().at(1) == QLatin1String("snapshot-decode"), onlySize);
        return 0;
    }
    bool arrangeOnly = false;
    int largest = 1000000;
    // The arguments may come in either order, and the last positive number wins. With 50000 the
    // sizes run up to 10000.
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("arrange"))
            arrangeOnly = true;
        else if (arg.toInt() > 0)
            largest = arg.toInt();
    }
    std::printf("fresh memory: %.2f ms per MB\n\n", freshMemoryMsPerMB());
    std::printf("%-26s %7s %10s %10s %10s %10s %10s %10s %10s\n", "shape", "n", "arrange", "(cpu)", "parentMap",
                "children", "dependents", "ancestors", "subtree");
    for (const Shape shape : {Shape::chain, Shape::star, Shape::roots, Shape::randomForest}) {
        for (const int n : {100, 1000, 10000, 100000, 1000000}) {
            if (n > largest)
                break;
            const auto questions = makeQuestions(shape, n, 1);
            const int runs = n >= 1000000 ? (arrangeOnly ? 5 : 1) : n >= 100000 ? 3 : n >= 10000 ? 5 : 21;
            // Made once outside the timing, to supply the roots and positions that the queries
            // below start from.
            const auto arrangement = L::arrange(questions);
            std::size_t sink = 0;
            const Timing arrange = median(runs, [&] { sink += L::arrange(questions).nodes.size(); });
            if (arrangeOnly) {
                std::printf("%-26s %7d %8.2fms %8.2fms%s\n", shapeName(shape), n, arrange.wallMs, arrange.cpuMs,
                            sink ? "" : " ");
                continue;
            }
            // There is always a first root to take: question 0 has no parent in any of the shapes.
            const QUuid root = arrangement.roots.first();
            // The deepest-placed question: the one farthest out.
            QUuid far = root;
            // Distance is judged by x alone, on either side of zero; if nothing lies off zero, the
            // root itself is used.
            double farX = 0;
            for (auto it = arrangement.nodes.begin(); it != arrangement.nodes.end(); ++it)
                if (std::abs(it->center.x) > farX) {
                    farX = std::abs(it->center.x);
                    far = it.key();
                }
            // Holds all the roots, so the subtree query starts from the whole forest, while the
            // children and dependents queries start from the first root only.
            const QSet<QUuid> rootSet(arrangement.roots.begin(), arrangement.roots.end());
            const double parents = medianMs(runs, [&] { sink += L::parentMap(questions).size(); });
            const double children = medianMs(runs, [&] { sink += L::childPositions(root, questions).size(); });
            const double dependents = medianMs(runs, [&] { sink += L::descendantIDs(root, questions).size(); });
            const double ancestors = medianMs(runs, [&] { sink += L::ancestorPath(far, questions).size(); });
            const double subtree = medianMs(runs, [&] { sink += L::subtreeIDs(questions, rootSet).size(); });
            std::printf("%-26s %7d %8.2fms %8.2fms %8.2fms %8.2fms %8.2fms %8.2fms %8.2fms%s\n", shapeName(shape), n,
                        arrange.wallMs, arrange.cpuMs, parents, children, dependents, ancestors, subtree,
                        sink ? "" : " ");
        }
    }
    if (arrangeOnly)
        return 0;

    const QByteArray bytes = snapshotBytes(5000);
    std::size_t sink = 0;
    // Here all the parses run before all the decodes, and the ratio is that of the two medians;
    // the `snapshot` mode pairs them instead.
    const double parseOnly = medianMs(11, [&] { sink += QJsonDocument::fromJson(bytes).object().size(); });
    const double decode = medianMs(11, [&] {
        sink += NotebookCanvasSnapshot::decode(JsonValueRef::parse(bytes)).questions.size();
    });
    std::printf("\nsnapshot of 5000 questions, %.1f MB\n", double(bytes.size()) / 1e6);
    std::printf("  QJsonDocument::fromJson   %8.2f ms\n", parseOnly);
    std::printf("  strict snapshot decode    %8.2f ms\n", decode);
    std::printf("  ratio decode / parse      %8.2f%s\n", decode / parseOnly, sink ? "" : " ");
    return 0;
}
