/*
 * Wires a quizzes model to canned replies, so that a screen can be driven without a server. A
 * caller makes a ModelRig, fills the public fields of its repository, for instance with
 * snapshotOf(), and passes a model operation to run(), which turns the event loop until it ends.
 * The replies are read from those fields when a request is made, so they must be set first.
 */
#pragma once

// A quizzes model over an in-memory repository for the quiz screens' bench and pictures: the
// snapshot and the attempt answer at once, a submitted answer is graded at once or never (to hold a
// screen in its checking state).

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace tovan::quizscreens {

class InstantQuizRepository final : public WorkspaceQuizRepository {
public:
    WorkspaceQuizSnapshot snapshot;
    QuizAttemptSessionResponse session;
    std::optional<QuizResponseResult> grade; // none: the grading never comes back
    std::shared_ptr<async::Wakeup> never = std::make_shared<async::Wakeup>();
    std::exception_ptr snapshotFailure; // set: the overview fails with it

    QCoro::Task<WorkspaceQuizSnapshot> fetchWorkspaceQuizzes(QUuid, std::stop_token) const override
    {
        if (snapshotFailure)
            std::rethrow_exception(snapshotFailure);
        co_return snapshot;
    }
    QCoro::Task<QuizGenerationResponse> generateQuiz(QuizGenerationRequest, std::stop_token) const override
    {
        throw std::runtime_error("not in this bench");
        // Not reached, but a co_return makes this a coroutine: the exception is kept in the task
        // and surfaces where that is awaited, instead of leaving the call itself.
        co_return QuizGenerationResponse{};
    }
    QCoro::Task<QuizAttemptSessionResponse> startQuizAttempt(QUuid, QuizAttemptStartRequest, std::stop_token) const override
    {
        co_return session;
    }
    QCoro::Task<QuizAttemptSessionResponse> fetchQuizAttempt(QUuid, QUuid, std::stop_token) const override
    {
        co_return session;
    }
    QCoro::Task<QuizResponseResult> submitQuizResponse(QUuid, QuizResponseRequest, std::stop_token) const override
    {
        if (!grade) {
            // The coroutine holds its own share of the wakeup, which keeps it alive while the wait
            // is suspended. The stop token is not looked at, so a stop request does not end the
            // wait here.
            auto wait = never;
            co_await qCoro(wait.get(), &async::Wakeup::fire);
        }
        // The grade is read again after the wait: if the wakeup is fired, a grade set meanwhile is
        // returned, otherwise a default one.
        co_return grade.value_or(QuizResponseResult{});
    }
    QCoro::Task<QuizDraftSaveResponse> saveQuizDraft(QUuid, QUuid, QuizDraftSaveRequest, std::stop_token) const override
    {
        throw std::runtime_error("not in this bench");
        co_return QuizDraftSaveResponse{};
    }
    QCoro::Task<QuizFinishResponse> finishQuizAttempt(QUuid, QUuid, std::stop_token) const override
    {
        throw std::runtime_error("not in this bench");
        co_return QuizFinishResponse{};
    }
    QCoro::Task<QuizAttemptSessionResponse> retakeQuizAttempt(QUuid, QUuid, QuizRetakeRequest, std::stop_token) const override
    {
        co_return session;
    }
};

// Makes a repeatable id from a kind and a number: numbered(0xeeee0000, 1) is
// eeee0000-0000-4000-8000-000000000100. Only the low 24 bits of n are kept, so numbers 2^24 apart
// collide.
inline QUuid numbered(quint32 kind, int n)
{
    return QUuid(kind, 0, 0x4000, 0x80, 0, 0, 0, quint8(n >> 16), quint8(n >> 8), quint8(n), 0);
}

// `count` saved assessments: every third a practice test, some finished, one in progress.
inline WorkspaceQuizSnapshot snapshotOf(int count, quint32 kind = 0xa5a50000)
{
    static const QStringList titles{QStringLiteral("Membrane transport check"), QStringLiteral("Cell energy practice test"),
                                    QStringLiteral("Osmosis and tonicity"), QStringLiteral("Enzymes under pressure")};
    WorkspaceQuizSnapshot s;
    s.workspace = {numbered(0xeeee0000, 1), QStringLiteral("Cell Biology")};
    for (int i = 0; i < count; ++i) {
        // Every field follows from i and kind, so pictures repeat exactly. For i = 4 that is the
        // first title with the number 5, 3 questions, and a practice test with no completed
        // attempt, hence no latest attempt id but an active one. A count below 5 has none in
        // progress.
        SavedAssessment a;
        a.id = numbered(kind, i);
        a.title = QStringLiteral("%1 %2").arg(titles.at(i % titles.size())).arg(i + 1);
        a.difficulty = QuizDifficulty(i % 3);
        a.questionCount = QList<qint64>{3, 5, 8, 10}.at(i % 4);
        a.createdAt = QDateTime(QDate(2025, 12, 14), QTime(9, 0), Qt::UTC).addDays(-i);
        a.deliveryMode = i % 3 == 1 ? QuizDeliveryMode::practiceTest : QuizDeliveryMode::quiz;
        a.completedAttemptCount = i % 4;
        if (a.deliveryMode == QuizDeliveryMode::practiceTest && a.completedAttemptCount > 0)
            a.latestCompletedAttemptId = numbered(0xc0c00000, i);
        if (i == 4)
            a.activeAttemptId = numbered(0xacac0000, i);
        s.savedAssessments.append(a);
    }
    s.totalSavedAssessmentCount = count;
    return s;
}

// One model with its stores on temporary defaults.
struct ModelRig {
    // The member order matters: the stores are built on the defaults, which need the directory's
    // path, and the model comes last so that it is destroyed before the things it was given.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("d.ini"))};
    WorkspaceQuizSnapshotCache cache{defaults, WorkspaceQuizSnapshotCache::defaultPrefix()};
    QuizRestorationStore store{defaults, QuizRestorationStore::defaultPrefix()};
    BackgroundActivityManager activities;
    InstantQuizRepository repository;
    QList<QuizGapAction> explored;
    std::unique_ptr<WorkspaceQuizzesModel> model;

    ModelRig()
    {
        model = std::make_unique<WorkspaceQuizzesModel>(
            numbered(0xaaaa0000, 1), numbered(0xeeee0000, 1),
            WorkspaceQuizzesModel::Dependencies{repository, cache, store, activities, ContinuousClock::system()},
            [this](const QuizGapAction& gap) { explored.append(gap); });
    }

    // Runs a model operation to its end (every reply here comes at once).
    void run(QCoro::Task<void> task)
    {
        // Failure sets this as well as success, and the error is dropped, so a caller must look at
        // the model for the outcome. The limit of 1000 passes keeps a task that never ends, such
        // as one awaiting an ungraded answer, from hanging the program.
        bool done = false;
        QObject owner;
        async::start(&owner, std::move(task), [&] { done = true; }, [&](std::exception_ptr) { done = true; });
        for (int i = 0; i < 1000 && !done; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace tovan::quizscreens
