/*
 * Builds what the quiz model tests share: fixed IDs, ready-made snapshots, sessions and replies,
 * and a Rig that runs one model against them. The usual path is to script a reply on the rig's
 * repository, start a model operation with run(), then look at the model, the recorded calls and
 * the collected errors. Apart from the response ID in gradeOf(), the builders' default IDs and
 * dates are fixed, so two snapshots built alike hold the same values. The rig's stores write to a
 * temporary folder that goes away with it.
 */
#pragma once

#include "FakeQuizRepository.h"
#include "ManualClock.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "foundation/Async.h"
#include "foundation/UnsentTextStore.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets an exception_ptr be a column of a QtTest data table.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace tovan::test::quizmodel {

// Malformed text gives a null QUuid without any error, so two mistyped constants would compare
// equal.
inline QUuid uuidOf(const char* text) { return QUuid::fromString(QLatin1String(text)); }

inline const QUuid kAccount = uuidOf("0a0a0a0a-0000-4000-8000-0000000000aa");
inline const QUuid kOtherAccount = uuidOf("0a0a0a0a-0000-4000-8000-0000000000bb");
inline const QUuid kWorkspace = uuidOf("a0a0a0a0-0000-4000-8000-00000000000a");
inline const QUuid kQuiz = uuidOf("b1b1b1b1-0000-4000-8000-00000000000a");
inline const QUuid kPractice = uuidOf("b1b1b1b1-0000-4000-8000-00000000000b");
inline const QUuid kGone = uuidOf("b1b1b1b1-0000-4000-8000-00000000000f");
inline const QUuid kAttempt = uuidOf("c2c2c2c2-0000-4000-8000-00000000000a");
inline const QUuid kOtherAttempt = uuidOf("c2c2c2c2-0000-4000-8000-00000000000b");
inline const QUuid kCanvas = uuidOf("e4e4e4e4-0000-4000-8000-00000000000a");
inline const QUuid kOtherCanvas = uuidOf("e4e4e4e4-0000-4000-8000-00000000000b");

// n goes into the last byte only: itemID(2) ends in 02, while itemID(256) wraps round to
// itemID(0), so a session has distinct item IDs up to 256 items.
inline QUuid itemID(int n) { return QUuid(0xd3d3d3d3, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, quint8(n)); }

inline SavedAssessment quizAssessment(QUuid id = kQuiz)
{
    SavedAssessment a;
    a.id = id;
    a.title = QStringLiteral("Quick quiz");
    a.questionCount = 3;
    a.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    a.deliveryMode = QuizDeliveryMode::quiz;
    return a;
}

inline SavedAssessment practiceAssessment(QUuid id = kPractice)
{
    SavedAssessment a = quizAssessment(id);
    a.title = QStringLiteral("Practice test");
    a.deliveryMode = QuizDeliveryMode::practiceTest;
    a.timeLimitSeconds = 1800;
    return a;
}

inline WorkspaceQuizSnapshot snapshotOf(QList<SavedAssessment> assessments = {quizAssessment(), practiceAssessment()})
{
    WorkspaceQuizSnapshot s;
    s.workspace = {kWorkspace, QStringLiteral("Biology")};
    s.canvases = {{kCanvas, QStringLiteral("Cells")}, {kOtherCanvas, QStringLiteral("Genes")}};
    s.principles = {{uuidOf("f5f5f5f5-0000-4000-8000-00000000000a"), kCanvas, QStringLiteral("Membranes"), {}},
                    {uuidOf("f5f5f5f5-0000-4000-8000-00000000000b"), kOtherCanvas, QStringLiteral("Codons"), {}},
                    {uuidOf("f5f5f5f5-0000-4000-8000-00000000000c"), kCanvas, QStringLiteral("Osmosis"), {}}};
    s.savedAssessments = std::move(assessments);
    // Read from the stored list, as the parameter has been moved from.
    s.totalSavedAssessmentCount = s.savedAssessments.size();
    return s;
}

// A session of `items` items; the first `graded` of them carry a grade already.
inline QuizAttemptSessionResponse sessionOf(QUuid quiz, QUuid attempt, QuizDeliveryMode mode, int items = 3,
                                            qint64 position = 0, int graded = 0, bool withResult = false)
{
    QuizAttemptSessionResponse s;
    s.serverNow = QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::UTC);
    s.quiz.id = quiz;
    s.quiz.workspaceId = kWorkspace;
    s.quiz.deliveryMode = mode;
    s.attempt.id = attempt;
    s.attempt.quizSetId = quiz;
    s.attempt.mode = mode;
    s.attempt.currentPosition = position;
    for (int i = 0; i < items; ++i) {
        QuizSessionItem item;
        item.id = itemID(i);
        item.question = QStringLiteral("Question %1").arg(i);
        s.items.append(item);
    }
    // Capped at the item count: graded = 5 with 3 items gives 3 grades, each for an item that
    // exists.
    for (int i = 0; i < graded && i < items; ++i) {
        QuizGradedResponse r;
        r.itemId = itemID(i);
        r.result = QuizResult::correct;
        s.gradedResponses.append(r);
    }
    if (withResult) {
        PracticeTestResult result;
        result.attemptId = attempt;
        s.result = result;
    }
    s.attemptId = attempt;
    return s;
}

inline QuizResponseResult gradeOf(QuizResult result, const QString& feedback)
{
    QuizResponseResult r;
    // Random on each call, so compare the fields of a grade and not one whole result with another.
    r.responseId = QUuid::createUuid();
    r.result = result;
    r.feedback = feedback;
    return r;
}

// An active practice-test session of `items` items whose deadline lies `secondsLeft` after its
// server time (none when negative).
inline QuizAttemptSessionResponse practiceSessionOf(QUuid attempt = kAttempt, int items = 3, qint64 secondsLeft = 1800)
{
    QuizAttemptSessionResponse s = sessionOf(kPractice, attempt, QuizDeliveryMode::practiceTest, items);
    // Zero still sets a deadline, equal to serverNow. The default of 1800 puts it at 10:30:00 UTC.
    if (secondsLeft >= 0)
        s.attempt.deadlineAt = s.serverNow.addSecs(secondsLeft);
    return s;
}

// The server's acknowledgement of a draft save, at `serverNow`.
inline QuizDraftSaveResponse savedDraftOf(QUuid item, const QString& text, qint64 revision,
                                          QDateTime serverNow = QDateTime(QDate(2026, 3, 3), QTime(10, 1), Qt::UTC))
{
    QuizDraftSaveResponse r;
    r.draft.itemId = item;
    r.draft.responseText = text;
    r.draft.savedAt = serverNow;
    r.draft.revision = revision;
    r.serverNow = serverNow;
    return r;
}

inline QuizRestorationState recordOf(QUuid quiz, QUuid attempt, QuizRestorationState::Route route,
                                     QUuid account = kAccount)
{
    QuizRestorationState s;
    s.accountId = account;
    s.workspaceId = kWorkspace;
    s.quizSetId = quiz;
    s.attemptId = attempt;
    s.route = route;
    // This lies 26 hours before the server time of sessionOf(), so the record is older than the
    // session it names.
    s.savedAt = QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
    return s;
}

// One model with a scripted repository, stores on temporary defaults, and an activity manager on a
// manual clock. Operations are started with run(), which lets the event loop turn afterwards.
struct Rig {
    // Member order matters: dir has to exist before the paths, defaults before the two stores that
    // take it, and clock before activities. Destruction runs the other way, so the folder goes
    // last.
    QTemporaryDir dir;
    QString defaultsFolder = dir.filePath(QStringLiteral("settings"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(defaultsFolder + QStringLiteral("/d.ini"));
    WorkspaceQuizSnapshotCache cache{*defaults, WorkspaceQuizSnapshotCache::defaultPrefix()};
    QuizRestorationStore store{*defaults, QuizRestorationStore::defaultPrefix()};
    ManualClock clock;
    BackgroundActivityManager activities{std::chrono::milliseconds(3000), std::chrono::milliseconds(8000), clock};
    FakeQuizRepository repository;
    // The model gets this through a function, so a test moves wall time by assigning to it. It
    // starts five seconds ahead of the server time of sessionOf(): a deadline 1800 seconds off
    // would read as 1795 if taken against this clock.
    QDateTime wallNow = QDateTime(QDate(2026, 3, 3), QTime(10, 0, 5), Qt::UTC);
    QList<QuizGapAction> explored;
    std::unique_ptr<WorkspaceQuizzesModel> model;
    QObject owner;
    QList<std::exception_ptr> errors; // thrown by operations started with run()

    explicit Rig(std::optional<QUuid> initialAssessment = std::nullopt, std::optional<QUuid> initialAttempt = std::nullopt)
    {
        model = std::make_unique<WorkspaceQuizzesModel>(
            kAccount, kWorkspace,
            WorkspaceQuizzesModel::Dependencies{repository, cache, store, activities, clock, [this] { return wallNow; }},
            [this](const QuizGapAction& gap) { explored.append(gap); }, initialAssessment, initialAttempt);
    }
    // The model again, handing what the learner leaves unsent to `unsent` and taking it back from
    // there, as the application's models do; of another workspace when one is given.
    void keepUnsentIn(UnsentTextStore& unsent, const QUuid& workspace = kWorkspace)
    {
        // The new model is built before the assignment destroys the old one, so whatever the old
        // one does on its way out comes after the new constructor has run. The initial assessment
        // and attempt given to the rig are not passed on.
        model = std::make_unique<WorkspaceQuizzesModel>(
            kAccount, workspace,
            WorkspaceQuizzesModel::Dependencies{repository, cache, store, activities, clock, [this] { return wallNow; }, &unsent},
            [this](const QuizGapAction& gap) { explored.append(gap); });
    }
    ~Rig()
    {
        // Done while the model still exists, so that suspended operations resume and end before it
        // goes.
        repository.cancelWaiting();
        model.reset();
        // Once more for calls begun since, by a resumed operation or by the model's destruction.
        repository.cancelWaiting();
    }

    template <typename T> void run(QCoro::Task<T> task)
    {
        // A lambda parameter whose dependent type turns out to be void doesn't compile, hence the
        // branch without one. If the reply is held, run() returns with the task suspended, and its
        // error reaches the list only after the release.
        if constexpr (std::is_void_v<T>)
            async::start(&owner, std::move(task), [] {}, [this](std::exception_ptr e) { errors.append(e); });
        else
            async::start(&owner, std::move(task), [](T) {}, [this](std::exception_ptr e) { errors.append(e); });
        FakeQuizRepository::settle();
    }

    // A loaded overview, its fetch answered.
    void loadWith(const WorkspaceQuizSnapshot& snapshot, bool restoringRoute = false)
    {
        // Scripted first, since run() starts the fetch at once; in the other order the call would
        // find no reply and wait.
        repository.answer(QStringLiteral("snapshot"), snapshot);
        run(model->load(restoringRoute));
    }

    // The settings folder becomes a file, so no write can land (even as root), and back.
    bool blockDefaults()
    {
        // What is written so far lands first: a write still under way would make the folder again.
        if (!defaults->sync())
            return false;
        // This deletes d.ini as well, and unblockDefaults() brings back an empty folder, not the
        // file.
        if (!QDir(defaultsFolder).removeRecursively())
            return false;
        // With a plain file in the folder's place, no path below it can be opened or created,
        // whatever the user's rights.
        QFile blocker(defaultsFolder);
        if (!blocker.open(QIODevice::WriteOnly))
            return false;
        blocker.close();
        return true;
    }
    // Meant for use after blockDefaults() has succeeded: while the path is still a folder,
    // remove() fails and the result is false.
    bool unblockDefaults() { return QFile::remove(defaultsFolder) && QDir().mkpath(defaultsFolder); }
};

} // namespace tovan::test::quizmodel
