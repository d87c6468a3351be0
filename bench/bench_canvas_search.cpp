// One keystroke of the canvas question search over a notebook of 2,000 questions whose answers are
// about 2 KB each: the model's search text is set to the next prefix of a query and the search panel
// rebuilds to its laid-out state (posted events delivered until none is left; no painting). Prints the
// median wall and processor time of a keystroke over many rounds of typing, and the worst one, for
// answers in plain ASCII and for answers with accents and typographic dashes in every paragraph.
// Goal: at most 16 ms a keystroke. Asserts nothing.
//   bench_canvas_search [rounds]

#include "BenchTiming.h"
#include "OfflineCanvasRepository.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/toolbar/CanvasSearchPanel.h"
#include "canvas/view/toolbar/CanvasSearchResultList.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovan;

namespace {
namespace benchcanvassearch_detail {

const QStringList words = {
    QStringLiteral("light"),   QStringLiteral("wave"),    QStringLiteral("photon"),  QStringLiteral("energy"),
    QStringLiteral("glass"),   QStringLiteral("angle"),   QStringLiteral("surface"), QStringLiteral("medium"),
    QStringLiteral("speed"),   QStringLiteral("index"),   QStringLiteral("colour"),  QStringLiteral("spectrum"),
    QStringLiteral("electron"), QStringLiteral("field"),  QStringLiteral("lens"),    QStringLiteral("focus"),
    QStringLiteral("mirror"),  QStringLiteral("image"),   QStringLiteral("shadow"),  QStringLiteral("prism"),
};

// About 2,000 characters of prose; `accented` puts "naïve", "déjà vu" and an em dash in every paragraph.
QString answerText(int n, bool accented)
{
    QString text;
    int w = n;
    while (text.size() < 2000) {
        for (int i = 0; i < 24; ++i) {
            text += words[(w * 7 + i * 3) % words.size()];
            text += i % 6 == 5 ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        if (accented)
            text += QStringLiteral("A naïve picture — déjà vu for the student. ");
        text += QStringLiteral("\n\n");
        ++w;
    }
    return text;
}

QList<CanvasQuestion> notebook(int count, bool accented)
{
    QList<CanvasQuestion> questions;
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    QUuid previous;
    for (int i = 0; i < count; ++i) {
        CanvasQuestion q;
        q.id = QUuid::createUuid();
        if (i % 4 && !previous.isNull()) {
            q.parentId = previous;
            q.edgeType = i % 5 ? CanvasEdgeType::followup : CanvasEdgeType::tangent;
        }
        q.questionText = QStringLiteral("How does the %1 change the %2 at step %3?")
                             .arg(words[i % words.size()], words[(i / 3) % words.size()])
                             .arg(i);
        q.answerText = answerText(i, accented);
        q.answerStatus = CanvasAnswerStatus::ready;
        q.createdAt = start.addSecs(i);
        q.updatedAt = start.addSecs(i);
        previous = q.id;
        questions.append(q);
    }
    return questions;
}

void settle()
{
    // Layout requests and the rows dropped from the list are posted; deliver until none is left.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct Typing {
    benchtiming::Figure median;
    double worstWall = 0;
    double worstCpu = 0;
    int keystrokes = 0;
    // Keystrokes after which at least 1,000 questions are listed (a first letter, a common word).
    benchtiming::Figure broadMedian;
    int broadKeystrokes = 0;
};

benchtiming::Figure medianOf(std::vector<double> walls, std::vector<double> cpus)
{
    if (walls.empty())
        return {};
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// Types each query letter by letter and deletes it again, `rounds` times.
Typing type(NotebookCanvasModel& model, const CanvasSearchPanel& panel, int rounds)
{
    const QStringList queries = {QStringLiteral("refraction"), QStringLiteral("light wave"), QStringLiteral("naive"),
                                 QStringLiteral("step 1999"), QStringLiteral("zebra")};
    QStringList strokes;
    for (const QString& query : queries) {
        for (int n = 1; n <= query.size(); ++n)
            strokes.append(query.left(n));
        for (int n = query.size() - 1; n >= 0; --n)
            strokes.append(query.left(n));
    }
    std::vector<double> walls, cpus, broadWalls, broadCpus;
    for (int r = 0; r < rounds; ++r)
        for (const QString& stroke : strokes) {
            QElapsedTimer timer;
            const double cpu = benchtiming::threadCpuMs();
            timer.start();
            model.setSearchText(stroke);
            settle();
            walls.push_back(timer.nsecsElapsed() / 1e6);
            cpus.push_back(benchtiming::threadCpuMs() - cpu);
            if (panel.resultList()->results().size() >= 1000) {
                broadWalls.push_back(walls.back());
                broadCpus.push_back(cpus.back());
            }
        }
    Typing typing;
    typing.keystrokes = int(walls.size());
    typing.worstWall = *std::max_element(walls.begin(), walls.end());
    typing.worstCpu = *std::max_element(cpus.begin(), cpus.end());
    typing.median = medianOf(walls, cpus);
    typing.broadKeystrokes = int(broadWalls.size());
    typing.broadMedian = medianOf(broadWalls, broadCpus);
    return typing;
}

} // namespace benchcanvassearch_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchcanvassearch_detail;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    TovanPalette::apply(ColorScheme::light);
    std::printf("canvas search, one keystroke over 2,000 questions with ~2 KB answers (goal <= 16 ms)\n");
    for (bool accented : {false, true}) {
        pictures::OfflineCanvasRepository repository;
        NotebookCanvasModel model(QUuid::createUuid(), std::nullopt, std::nullopt, repository);
        model.setQuestions(notebook(2000, accented));
        QWidget stage;
        stage.resize(420, 480);
        auto* panel = new CanvasSearchPanel(model, &stage);
        panel->move(40, 20);
        stage.show();
        settle();
        // The first search folds every text once; typing then reuses the folded texts.
        QElapsedTimer first;
        first.start();
        model.setSearchText(QStringLiteral("x"));
        settle();
        const double firstMs = first.nsecsElapsed() / 1e6;
        model.setSearchText(QString());
        settle();
        const Typing typing = type(model, *panel, rounds);
        std::printf("  %-26s first search %.2f ms; keystroke median %s; worst %.2f ms wall, %.2f ms processor (%d keystrokes)\n",
                    accented ? "answers with accents:" : "plain ASCII answers:", firstMs,
                    qPrintable(benchtiming::ms(typing.median)), typing.worstWall, typing.worstCpu, typing.keystrokes);
        std::printf("  %-26s keystrokes listing 1,000 or more: median %s (%d keystrokes)\n", "",
                    qPrintable(benchtiming::ms(typing.broadMedian)), typing.broadKeystrokes);
    }
    return 0;
}
