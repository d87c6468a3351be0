// A workspace's quiz overview at scale: a 500-assessment snapshot decoded strictly
// (`WorkspaceQuizSnapshot::decode` over `JsonValueRef::parse`, with the contract check on the same
// parse) against a bare QJsonDocument::fromJson of the same bytes. Goal: ratio <= 1.0. Also a graded
// practice-test session of 12 questions. Prints figures only.

#include "BenchTiming.h"

#include "backend/client/AssessmentContract.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>

namespace benchquizrecords {

// Always 36 characters, upper case and without braces, so new ids change the bytes of a body but
// not its length.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Works on its own copy and returns it with the version members added at the top level, where the
// contract check is given the body. A member already present under one of these keys would be
// replaced.
QJsonObject contract(QJsonObject o)
{
    o.insert("schemaVersion", 1);
    o.insert("contractVersion", "assessment-v1");
    o.insert("generatorVersion", "grounded-quiz-v2");
    o.insert("graderVersion", "grounded-quiz-grader-v1");
    return o;
}

QByteArray makeSnapshot(int assessments)
{
    // The fixed seed makes the modes, difficulties and counts the same in every run. Only the ids
    // are random, and their length is constant, so the body has the same size each time and
    // figures from different runs can be compared.
    QRandomGenerator rng(11);
    static const char* const difficulties[] = {"easy", "medium", "hard"};
    QJsonArray canvases;
    QJsonArray principles;
    // Remembers the notebook ids so that each principle can name one that is present in the body.
    QStringList canvasIds;
    for (int i = 0; i < 20; ++i) {
        canvasIds.append(newId());
        canvases.append(QJsonObject{{"id", canvasIds.last()}, {"title", QStringLiteral("Notebook %1 on cells").arg(i)}});
    }
    // Each notebook gets three principles: principle 45 belongs to notebook 45 % 20 = 5 and says
    // 45 % 7 = 3 times.
    for (int i = 0; i < 60; ++i)
        principles.append(QJsonObject{{"id", newId()},
                                      {"canvasId", canvasIds[i % 20]},
                                      {"title", QStringLiteral("Principle %1: membranes select what passes").arg(i)},
                                      {"reason", QStringLiteral("Asked about %1 times in your notebooks.").arg(i % 7)}});
    QJsonArray saved;
    for (int i = 0; i < assessments; ++i) {
        // Drawn once and kept, because the title, the delivery mode and the time limit below must
        // all agree on it.
        const bool practice = rng.bounded(2) == 1;
        // Values in braces are evaluated from left to right, so the draws for difficulty, question
        // count and attempts come in a fixed order; a new draw between them shifts all later
        // values. Day and minute are padded to two digits, as the date format needs: assessment 5
        // gets 2026-03-06T09:05:00Z.
        QJsonObject a{{"id", newId()},
                      {"title", QStringLiteral("Cell Biology %1 #%2").arg(practice ? "practice test" : "quiz").arg(i)},
                      {"difficulty", difficulties[rng.bounded(3)]},
                      {"questionCount", 3 + int(rng.bounded(10))},
                      {"createdAt", QStringLiteral("2026-03-%1T09:%2:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
                      {"deliveryMode", practice ? "practice_test" : "quiz"},
                      {"completedAttemptCount", int(rng.bounded(6))}};
        // An optional member that does not apply is left out, not written as null. The three
        // conditions overlap freely, so the decoder meets many combinations: assessment 15 has
        // both attempt ids, assessment 1 has neither.
        if (practice)
            a.insert("timeLimitSeconds", 1200);
        if (i % 3 == 0)
            a.insert("latestCompletedAttemptId", newId());
        if (i % 5 == 0)
            a.insert("activeAttemptId", newId());
        saved.append(a);
    }
    // The total matches the length of the list. Compact output has no spaces or line breaks
    // between members, so both parsers spend their time on content.
    return QJsonDocument(contract(QJsonObject{{"workspace", QJsonObject{{"id", newId()}, {"name", "Cell Biology"}}},
                                              {"canvases", canvases},
                                              {"principles", principles},
                                              {"savedAssessments", saved},
                                              {"sourceReadiness", "ready"},
                                              {"totalSavedAssessmentCount", assessments},
                                              {"fetchedAt", "2026-03-03T10:00:00Z"}}))
        .toJson(QJsonDocument::Compact);
}

// Builds a completed attempt in which every question has a draft, a grade and a result, so
// decoding touches each kind of record in the session.
QByteArray makeSession(int questions)
{
    const QString quiz = newId();
    const QString attempt = newId();
    const QString principle = newId();
    const QString canvas = newId();
    // Each question adds one entry to each of these five arrays, so they stay equally long and in
    // the same order.
    QJsonArray attemptItems, drafts, items, graded, resultItems;
    for (int i = 0; i < questions; ++i) {
        // One id per question, written into all five entries, is what ties an item to its
        // position, draft, grade and result.
        const QString item = newId();
        attemptItems.append(QJsonObject{{"itemId", item}, {"position", i}});
        drafts.append(QJsonObject{{"itemId", item}, {"responseText", "It filters what passes."}, {"selectedChoice", ""},
                                  {"gradingStatus", "graded"}, {"savedAt", "2026-03-03T09:59:00Z"}, {"revision", 3}});
        items.append(QJsonObject{
            {"id", item}, {"position", i}, {"type", "explain"}, {"question", "What does the membrane control?"},
            {"choices", QJsonArray{}},
            {"citations", QJsonArray{QJsonObject{{"chunkId", newId()}, {"sourceId", newId()}, {"title", "Primer"},
                                                 {"pageNumber", 2}, {"quote", "The membrane controls what passes."}}}},
            {"principles", QJsonArray{QJsonObject{{"id", principle}, {"title", "Membranes select"}, {"canvasId", canvas},
                                                  {"role", "target"}}}}});
        graded.append(QJsonObject{{"itemId", item}, {"result", "correct"}, {"feedback", "Right."},
                                  {"missingConcepts", QJsonArray{}}, {"gradedAt", "2026-03-03T10:00:00Z"}});
        resultItems.append(QJsonObject{{"itemId", item}, {"result", "incomplete"}, {"responseText", "It filters."},
                                       {"selectedChoice", ""}, {"correctAnswer", "It selects."}, {"feedback", "Partly."},
                                       {"missingConcepts", QJsonArray{"selectivity"}}, {"targetPrincipleId", principle}});
    }
    // Ids that point at each other are reused, not made anew: the attempt's id stands in the
    // attempt, in the result and at the top level, and the quiz's id in the quiz and in the
    // attempt's quizSetId. The question and item counts both come from the argument, so they match
    // the arrays.
    return QJsonDocument(contract(QJsonObject{
               {"serverNow", "2026-03-03T10:00:00Z"},
               {"quiz", QJsonObject{{"id", quiz}, {"workspaceId", newId()}, {"title", "Practice"}, {"difficulty", "hard"},
                                    {"questionCount", questions}, {"deliveryMode", "practice_test"},
                                    {"createdAt", "2026-03-01T09:00:00Z"}}},
               {"attempt", QJsonObject{{"id", attempt}, {"quizSetId", quiz}, {"mode", "practice_test"},
                                       {"status", "completed"}, {"currentPosition", 0},
                                       {"graderVersion", "grounded-quiz-grader-v1"}, {"items", attemptItems},
                                       {"drafts", drafts}}},
               {"items", items},
               {"gradedResponses", graded},
               {"result", QJsonObject{{"attemptId", attempt}, {"supportedCount", 0}, {"itemCount", questions},
                                      {"items", resultItems}, {"gaps", QJsonArray{}}}},
               {"history", QJsonArray{}},
               {"attemptId", attempt},
               {"resumed", false}}))
        .toJson(QJsonDocument::Compact);
}

} // namespace benchquizrecords

int main(int argc, char** argv)
{
    using namespace benchquizrecords;
    using namespace tovan;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    // Built once, outside the timing, and used by both measurements, so the ratio compares work on
    // the same bytes.
    const QByteArray snapshot = makeSnapshot(500);
    // The baseline. The parsed document is dropped at once, so freeing it is part of the time.
    const auto parse = benchtiming::median(51, [&] { QJsonDocument::fromJson(snapshot); });
    // Lives outside the lambda so that the number of decoded assessments can be printed as proof
    // that the whole list came through. Each run's assignment also frees the previous result
    // within the timing.
    WorkspaceQuizSnapshot decoded;
    const auto decode = benchtiming::median(51, [&] {
        // Parsed once; the contract check and the decoder share this value, so the figure holds a
        // single parse.
        const JsonValueRef body = JsonValueRef::parse(snapshot);
        validateAssessmentContract(body);
        decoded = WorkspaceQuizSnapshot::decode(body);
    });
    out << "500-assessment quiz overview, " << snapshot.size() / 1024 << " KiB (" << decoded.savedAssessments.size()
        << " decoded)\n";
    out << "  QJsonDocument::fromJson          " << benchtiming::ms(parse, 3) << "\n";
    // The ratio divides the decoder's median by the baseline's: 1.8 ms against 2.0 ms prints 0.90
    // and meets the goal, while anything above 1.00 means the strict path is slower than the bare
    // parse.
    out << "  contract check + strict decode   " << benchtiming::ms(decode, 3) << "  (ratio "
        << QString::number(decode.wall / parse.wall, 'f', 2) << " wall, "
        << QString::number(decode.cpu / parse.cpu, 'f', 2) << " processor; goal <= 1.0)\n";

    // A much smaller but more deeply nested body than the overview, so it shows the cost per
    // record more than the cost of a long list.
    const QByteArray session = makeSession(12);
    const auto sessionParse = benchtiming::median(201, [&] { QJsonDocument::fromJson(session); });
    const auto sessionDecode = benchtiming::median(201, [&] {
        const JsonValueRef body = JsonValueRef::parse(session);
        validateAssessmentContract(body);
        // Nothing keeps the decoded session, so each run also pays for destroying it, just as the
        // baseline pays for its document.
        QuizAttemptSessionResponse::decode(body);
    });
    out << "12-question graded session, " << session.size() / 1024 << " KiB\n";
    out << "  QJsonDocument::fromJson          " << benchtiming::ms(sessionParse, 3) << "\n";
    out << "  contract check + strict decode   " << benchtiming::ms(sessionDecode, 3) << "  (ratio "
        << QString::number(sessionDecode.wall / sessionParse.wall, 'f', 2) << ")\n";
    // The exit status is 0 whatever the ratios are, so a missed goal shows only in the printed
    // figures.
    return 0;
}
