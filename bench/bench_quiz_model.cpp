// The quizzes model at scale. A 500-assessment overview applied by `load` (the fetch answers at once,
// so what is timed is the token check, the change test, the cache write and the signals delivered to
// a connected receiver); two overviews alternate so every run is a real change. Goal: <= 4 ms. Then a
// 100-item session applied by `applySession` (drafts, index, route and the remembered route written);
// goal <= 2 ms. Last, one keystroke in that practice test: the draft stored, its save state, the
// pause before its save replaced, and the signals delivered; goal <= 1 ms. Prints figures only.

#include "BenchTiming.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace benchquizmodel {

using namespace tovan;

// Answers every overview read at once with the overview it holds.
class InstantRepository final : public WorkspaceQuizRepository {
public:
    // Replaced before each load. The const fetch copies it into its answer, so a later replacement
    // cannot change an overview already handed out.
    WorkspaceQuizSnapshot snapshot;

    // There is no co_await inside, so the answer is ready as soon as the call returns and no
    // network or event-loop wait enters the timing.
    QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid, std::stop_token) const override { co_return snapshot; }
    QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest, std::stop_token) const override
    {
        // Without a co_return this is a plain function, so the exception leaves the call itself
        // instead of being stored in the returned task. The same holds for the other requests
        // below: a measured path that strays into one of them fails at once.
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid, QuizAttemptStartRequest, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid, QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid, QuizResponseRequest, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid, QUuid, QuizDraftSaveRequest, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid, QUuid, std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid, QUuid, QuizRetakeRequest,
                                                              std::stop_token) const override
    {
        throw std::logic_error("not used");
    }
};

// Each call's own figures; the clock reads the continuous clock of the process.
class SteadyClock final : public ContinuousClock {
public:
    // The steady clock never runs backwards, so differences between two readings hold even if the
    // system time is changed during a run.
    Duration now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

protected:
    // Empty on purpose of measurement: this class sets no timer of its own when the pending
    // deadlines change.
    void rearm() override { }
};

// Apart from the workspace id, every id is new on each call, so two overviews built here differ
// throughout. The variant also shifts the completed counts: assessment 5 has 5 completed attempts
// in variant 0 and (5 + 1) % 6 = 0 in variant 1.
WorkspaceQuizSnapshot makeSnapshot(const QUuid& workspace, int assessments, int variant)
{
    WorkspaceQuizSnapshot s;
    s.workspace = {workspace, QStringLiteral("Cell Biology")};
    // Keeps the notebook ids at hand so that the principles below can refer to notebooks that
    // exist in the same overview.
    QList<QUuid> canvases;
    for (int i = 0; i < 20; ++i) {
        canvases.append(QUuid::createUuid());
        s.canvases.append({canvases.last(), QStringLiteral("Notebook %1 on cells").arg(i)});
    }
    // Sixty principles over twenty notebooks give each notebook three. Principle 23, for example,
    // goes to notebook 3 and says it was asked about 23 % 7 = 2 times.
    for (int i = 0; i < 60; ++i)
        s.principles.append({QUuid::createUuid(), canvases[i % 20], QStringLiteral("Principle %1").arg(i),
                             QStringLiteral("Asked about it %1 times.").arg(i % 7)});
    for (int i = 0; i < assessments; ++i) {
        SavedAssessment a;
        a.id = QUuid::createUuid();
        a.title = QStringLiteral("Cell Biology quiz #%1").arg(i);
        // Runs from 3 to 12 questions: assessment 9 has 12, assessment 10 starts again at 3.
        a.questionCount = 3 + i % 10;
        // The day stays within 1 to 28 and the minute within 0 to 59, so every index gives a valid
        // date. Assessment 59 falls on 4 March at 09:59.
        a.createdAt = QDateTime(QDate(2026, 3, 1 + i % 28), QTime(9, i % 60), Qt::UTC);
        // Odd indexes become practice tests and get the time limit set below; even ones are
        // quizzes and leave it unset.
        a.deliveryMode = i % 2 ? QuizDeliveryMode::practiceTest : QuizDeliveryMode::quiz;
        if (i % 2)
            a.timeLimitSeconds = 1200;
        a.completedAttemptCount = (i + variant) % 6;
        if (i % 3 == 0)
            a.latestCompletedAttemptId = QUuid::createUuid();
        s.savedAssessments.append(a);
    }
    // Equal to the length of the list, so the overview claims no assessments beyond those it
    // carries.
    s.totalSavedAssessmentCount = assessments;
    return s;
}

// Builds an unfinished-looking practice test in which each item already has a stored draft, so
// applying it has as many drafts to take in as there are items. The caller picks the attempt id;
// the quiz and item ids are new on each call.
QuizAttemptSessionResponse makeSession(const QUuid& workspace, int items, const QUuid& attempt)
{
    QuizAttemptSessionResponse s;
    s.serverNow = QDateTime::currentDateTimeUtc();
    s.quiz.id = QUuid::createUuid();
    s.quiz.workspaceId = workspace;
    s.quiz.deliveryMode = QuizDeliveryMode::practiceTest;
    s.attempt.id = attempt;
    // The attempt must name the quiz it belongs to, so the id made above is reused and not created
    // again.
    s.attempt.quizSetId = s.quiz.id;
    s.attempt.mode = QuizDeliveryMode::practiceTest;
    // Starts halfway, at position 50 for 100 items, not at the first item.
    s.attempt.currentPosition = items / 2;
    for (int i = 0; i < items; ++i) {
        QuizSessionItem item;
        item.id = QUuid::createUuid();
        item.type = QuizItemType::explain;
        item.question = QStringLiteral("What does the membrane control? (%1)").arg(i);
        item.citations.append({QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Primer"), 2,
                               QStringLiteral("The membrane controls what passes.")});
        s.items.append(item);
        // The item's id ties three records together: the item itself, its place in the attempt and
        // its draft. Positions count from 0 without gaps.
        s.attempt.items.append({item.id, i, std::nullopt});
        QuizAttemptDraft draft;
        draft.itemId = item.id;
        draft.responseText = QStringLiteral("It filters what passes.");
        draft.savedAt = s.serverNow;
        draft.revision = 3;
        s.attempt.drafts.append(draft);
    }
    // The response carries the attempt's id twice, here and inside the attempt; both are given the
    // same value.
    s.attemptId = attempt;
    return s;
}

} // namespace benchquizmodel

int main(int argc, char** argv)
{
    using namespace benchquizmodel;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    // Declared before the defaults store, so it is destroyed after it and the directory still
    // exists for as long as the store may write there.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    const WorkspaceQuizSnapshotCache cache(defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
    const QuizRestorationStore store(defaults, QuizRestorationStore::defaultPrefix());
    SteadyClock clock;
    BackgroundActivityManager activities(std::nullopt, std::nullopt, clock);
    InstantRepository repository;
    const QUuid workspace = QUuid::createUuid();
    // The repository, cache, stores and clock are declared earlier and so outlive the model. The
    // model works on this very repository object, which is why changing its snapshot between loads
    // changes what the next load receives.
    WorkspaceQuizzesModel model(QUuid::createUuid(), workspace, {repository, cache, store, activities, clock, {}}, {});
    int delivered = 0;
    // Sender and receiver live in the same thread, so a signal emitted during a measured call runs
    // this counter before the call goes on, and delivery is part of the figure.
    QObject::connect(&model, &WorkspaceQuizzesModel::changed, &model, [&] { ++delivered; });

    const WorkspaceQuizSnapshot overviews[2] = {makeSnapshot(workspace, 500, 0), makeSnapshot(workspace, 500, 1)};
    // Shared by the load, cache and session measurements. It only ever grows by one, so two calls
    // in a row never pick the same entry, even across the change from one measurement to the next.
    int turn = 0;
    const auto load = benchtiming::median(51, [&] {
        // The assignment sits inside the measured call, so its cost counts towards the load
        // figure.
        repository.snapshot = overviews[turn++ % 2];
        model.load(false);
    });
    out << "500-assessment overview applied by load (" << model.snapshot()->savedAssessments.size() << " shown, "
        << delivered << " signals in all)\n";
    out << "  fetch answered at once, applied, cached   " << benchtiming::ms(load, 3) << "\n";
    // The cache write alone: the defaults store rewrites and syncs its whole file on every write.
    const auto write = benchtiming::median(51, [&] { (void)cache.save(overviews[turn++ % 2], model.accountID()); });
    out << "  of which the cache write                  " << benchtiming::ms(write, 3) << "\n";
    // Subtracts one median from another, each taken from its own series of runs. With 5.0 ms for a
    // load and 3.5 ms for a write it prints 1.5 ms; this is an estimate, not a time measured on
    // its own.
    out << "  the model's own part                      "
        << QString::number(load.wall - write.wall, 'f', 3) << " ms wall, " << QString::number(load.cpu - write.cpu, 'f', 3)
        << " ms processor  (goal <= 4 ms)\n";

    // Two sessions with different quiz, attempt and item ids, so switching between them never
    // applies the session already shown.
    const QuizAttemptSessionResponse sessions[2] = {makeSession(workspace, 100, QUuid::createUuid()),
                                                    makeSession(workspace, 100, QUuid::createUuid())};
    // Starts again from zero so that the count printed next leaves out the signals of the loads.
    delivered = 0;
    const auto apply = benchtiming::median(201, [&] { model.applySession(sessions[turn++ % 2]); });
    out << "100-item session applied by applySession (" << model.drafts().size() << " drafts, " << delivered
        << " signals in all)\n";
    out << "  applied and remembered                    " << benchtiming::ms(apply, 3) << "\n";
    // A route record built by hand from the first session, so that saving one can be timed without
    // the rest of applySession.
    QuizRestorationState record;
    record.accountId = model.accountID();
    record.workspaceId = workspace;
    record.quizSetId = sessions[0].quiz.id;
    record.attemptId = sessions[0].attempt.id;
    record.savedAt = QDateTime::currentDateTimeUtc();
    const auto remember = benchtiming::median(201, [&] { (void)store.save(record); });
    out << "  of which the remembered route             " << benchtiming::ms(remember, 3) << "\n";
    out << "  the model's own part                      "
        << QString::number(apply.wall - remember.wall, 'f', 3) << " ms wall, "
        << QString::number(apply.cpu - remember.cpu, 'f', 3) << " ms processor  (goal <= 2 ms)\n";

    // Each keystroke replaces the pending pause; the replaced one ends from the event loop, which
    // turns between keystrokes, as it does while a learner types.
    model.applySession(sessions[0]);
    // Connected only after the session has been applied, so the count covers the keystrokes alone.
    int draftSignals = 0;
    QObject::connect(&model, &WorkspaceQuizzesModel::draftsChanged, &model, [&] { ++draftSignals; });
    const QString typed = QStringLiteral("The membrane lets water through by osmosis and keeps larger molecules out");
    // Collected by hand because the event loop has to turn between two keystrokes without being
    // timed, which a single measured lambda could not leave out.
    std::vector<double> walls, cpus;
    for (int run = 0; run < 401; ++run) {
        QElapsedTimer t;
        const double cpu = benchtiming::threadCpuMs();
        t.start();
        // The text grows by one character per keystroke and then starts over: the sentence has 73
        // characters, so run 72 sends all of it and run 73 sends one again. No two runs in a row
        // send the same text, so each is a real edit.
        model.updateDraftResponse(typed.left(1 + run % typed.size()));
        walls.push_back(t.nsecsElapsed() / 1e6);
        cpus.push_back(benchtiming::threadCpuMs() - cpu);
        // Runs after both clocks have been read, so ending the replaced pause is not charged to
        // the keystroke.
        QCoreApplication::processEvents();
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    // With 401 sorted values, index 200 is the exact middle. The two lists are sorted separately,
    // so the wall and processor medians may come from different runs.
    const benchtiming::Figure keystroke{walls[walls.size() / 2], cpus[cpus.size() / 2]};
    out << "one keystroke in the 100-item practice test (" << draftSignals << " draft signals, "
        << (model.hasPendingDraftSave() ? "a save pending" : "no save pending") << ")\n";
    out << "  stored, marked unsaved, save rescheduled  " << benchtiming::ms(keystroke, 4) << "  (goal <= 1 ms)\n";
    return 0;
}
