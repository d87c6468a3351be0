/*
 * Tests two functions that sit between the quiz form and a generation request:
 * quizBuilderValidationMessage gives one message or none for a configuration and an optional
 * snapshot, and makeQuizGenerationRequest turns a configuration into the request that is encoded
 * to JSON. Validation reports one problem at a time in a fixed order, so several rows below carry
 * two problems and name the one that wins. Conversion does not depend on validation: it also takes
 * counts that validation refuses and clamps them. The tests share no changing state, as each
 * starts from a default configuration and edits its own copy.
 */
#include "QuizFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "assessments/model/WorkspaceQuizBuilderConfiguration.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

// QTest keeps the values of a data row by metatype, so the configuration has to be declared as one
// before addColumn and QFETCH can use it. The macro specializes a Qt template and therefore has to
// stand outside the namespaces.
Q_DECLARE_METATYPE(tovan::WorkspaceQuizBuilderConfiguration)

namespace quizbuilder_test {

// Decodes the fixture's JSON and then overwrites the readiness alone, so canvases, principles and
// the rest stay as in the fixture and a row differs only in its sources.
WorkspaceQuizSnapshot snapshotWith(QuizSourceReadiness readiness)
{
    WorkspaceQuizSnapshot s = WorkspaceQuizSnapshot::decode(JsonValueRef::parse(compactJson(quiz::snapshotJson())));
    s.sourceReadiness = readiness;
    return s;
}

using Snapshot = std::optional<WorkspaceQuizSnapshot>;

// The five messages stand in the order in which validation prefers them: loading, sources, types,
// count, limit. They are compared as whole strings, so a change of wording has to be made here
// too.
const QString kLoading = QStringLiteral("Assessment choices are still loading.");
const QString kSources = QStringLiteral("Your sources are still getting ready. Try again in a moment.");
const QString kTypes = QStringLiteral("Choose at least one question type.");
const QString kCount = QStringLiteral("Choose 3, 5, 8, or 10 questions.");
const QString kLimit = QStringLiteral("Choose a valid time limit.");

class QuizBuilderConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<WorkspaceQuizBuilderConfiguration>("configuration");
        QTest::addColumn<Snapshot>("snapshot");
        QTest::addColumn<std::optional<QString>>("message");
        const WorkspaceQuizBuilderConfiguration initial;
        const Snapshot ready = snapshotWith(QuizSourceReadiness::ready);
        // Edits a copy of the initial choices, so a row departs from the defaults only in what its
        // lambda sets.
        auto with = [&initial](auto edit) {
            WorkspaceQuizBuilderConfiguration c = initial;
            edit(c);
            return c;
        };
        const auto noTypes = [](auto& c) { c.types.clear(); };

        QTest::newRow("initial choices") << initial << ready << std::optional<QString>();
        // An absent snapshot outranks the missing types. If the types were looked at first, this
        // row would give kTypes.
        QTest::newRow("no overview, even without types") << with(noTypes) << Snapshot() << std::optional(kLoading);
        QTest::newRow("sources empty, even without types")
            << with(noTypes) << Snapshot(snapshotWith(QuizSourceReadiness::empty)) << std::optional(kSources);
        QTest::newRow("sources preparing") << initial << Snapshot(snapshotWith(QuizSourceReadiness::preparing))
                                           << std::optional(kSources);
        // Two problems at once: the types are empty and 4 is not an offered count. The types are
        // reported first.
        QTest::newRow("no types with count 4")
            << with([](auto& c) { c.types.clear(); c.count = 4; }) << ready << std::optional(kTypes);
        // Being within the range is not enough. The request's clamp would let 4 and 12 through,
        // but validation accepts just the counts on offer.
        for (const qint64 count : {4, 0, -3, 12, 1})
            QTest::addRow("count %lld", count) << with([count](auto& c) { c.count = count; }) << ready
                                               << std::optional(kCount);
        // The remaining offered count, 5, is covered by the initial choices.
        for (const qint64 count : {3, 8, 10})
            QTest::addRow("count %lld is offered", count) << with([count](auto& c) { c.count = count; }) << ready
                                                          << std::optional<QString>();
        // 900 s is 15 minutes, a positive limit that is refused all the same, so validation asks
        // for more than a value above zero.
        QTest::newRow("practice test, 900 s")
            << with([](auto& c) { c.deliveryMode = QuizDeliveryMode::practiceTest; c.timeLimitSeconds = 900; })
            << ready << std::optional(kLimit);
        QTest::newRow("practice test, 3600 s")
            << with([](auto& c) { c.deliveryMode = QuizDeliveryMode::practiceTest; c.timeLimitSeconds = 3600; })
            << ready << std::optional<QString>();
        // An absent limit means untimed and is valid, unlike a limit that is present but not
        // accepted.
        QTest::newRow("untimed practice test")
            << with([](auto& c) { c.deliveryMode = QuizDeliveryMode::practiceTest; c.timeLimitSeconds.reset(); })
            << ready << std::optional<QString>();
        // A quiz is sent without its limit, so even 7 s must not block it.
        QTest::newRow("a quiz's limit is not checked") << with([](auto& c) { c.timeLimitSeconds = 7; }) << ready
                                                       << std::optional<QString>();
        QTest::newRow("count wins over the limit")
            << with([](auto& c) { c.deliveryMode = QuizDeliveryMode::practiceTest; c.timeLimitSeconds = 1; c.count = 4; })
            << ready << std::optional(kCount);
    }
    void validation()
    {
        QFETCH(WorkspaceQuizBuilderConfiguration, configuration);
        QFETCH(Snapshot, snapshot);
        QFETCH(std::optional<QString>, message);
        // An empty optional means that nothing stands in the way of generating.
        QCOMPARE(quizBuilderValidationMessage(configuration, snapshot), message);
    }

    // Pins the defaults that other tests build on: the encoded body below, and the builder view's
    // "5 questions" and "20 minutes" (1200 s / 60).
    void initialChoices()
    {
        const WorkspaceQuizBuilderConfiguration c;
        QCOMPARE(c.deliveryMode, QuizDeliveryMode::quiz);
        QVERIFY(!c.canvasId);
        QCOMPARE(c.difficulty, QuizDifficulty::medium);
        QCOMPARE(c.count, 5);
        QCOMPARE(c.types.size(), 3);
        QCOMPARE(c.timeLimitSeconds, std::optional<qint64>(1200));
        QVERIFY(c.principleIds.isEmpty());
    }

    void generationBodyOfTheInitialQuiz()
    {
        const QuizGenerationRequest request =
            makeQuizGenerationRequest(quiz::id(quiz::workspaceText), WorkspaceQuizBuilderConfiguration{});
        const OrderedJsonObject body = request.encode();
        // The keys are compared before the full text, so a missing or moved key fails with a
        // readable list instead of one long string. Their order is part of what is checked.
        QCOMPARE(quiz::keysInOrder(body), (QStringList{"schemaVersion", "contractVersion", "generatorVersion", "graderVersion",
                                                 "workspaceId", "canvasId", "deliveryMode", "timeLimitSeconds",
                                                 "difficulty", "count", "types", "principleIds"}));
        // The quiz's 1200 s stays behind; both absent optionals travel as null.
        QCOMPARE(body.toJson(),
                 QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"assessment-v1\",\"generatorVersion\":"
                            "\"grounded-quiz-v2\",\"graderVersion\":\"grounded-quiz-grader-v1\",\"workspaceId\":"
                            "\"A0A0A0A0-0000-4000-8000-00000000000A\",\"canvasId\":null,\"deliveryMode\":\"quiz\","
                            "\"timeLimitSeconds\":null,\"difficulty\":\"medium\",\"count\":5,\"types\":"
                            "[\"multiple_choice\",\"short_answer\",\"explain\"],\"principleIds\":[]}"));
    }

    // Moves the mode, notebook, types, limit, difficulty and principles off their defaults, so a
    // field that is not carried over shows up in the request.
    void conversion()
    {
        WorkspaceQuizBuilderConfiguration c;
        c.deliveryMode = QuizDeliveryMode::practiceTest;
        c.canvasId = quiz::id(quiz::canvasText);
        // The configuration holds the types without an order, so the request has to bring its own:
        // multiple choice comes before explain, however they were picked.
        c.types = {QuizItemType::explain, QuizItemType::multipleChoice};
        c.timeLimitSeconds = 2700;
        c.difficulty = QuizDifficulty::hard;
        // Toggled in an order unlike the sorted one; "0…" sorts before "B…", "b…" compares as "B…".
        c.principleIds = {quiz::id("f5f5f5f5-0000-4000-8000-00000000000a"), quiz::id("0a000000-0000-4000-8000-000000000000"),
                          quiz::id("bbbbbbbb-0000-4000-8000-000000000000")};
        const QuizGenerationRequest r = makeQuizGenerationRequest(quiz::id(quiz::workspaceText), c);
        QCOMPARE(r.types, (QList<QuizItemType>{QuizItemType::multipleChoice, QuizItemType::explain}));
        QCOMPARE(r.principleIds, (QList<QUuid>{quiz::id("0a000000-0000-4000-8000-000000000000"),
                                               quiz::id("bbbbbbbb-0000-4000-8000-000000000000"),
                                               quiz::id("f5f5f5f5-0000-4000-8000-00000000000a")}));
        QCOMPARE(r.timeLimitSeconds, std::optional<qint64>(2700));
        QCOMPARE(r.canvasId, c.canvasId);
        const QByteArray text = r.encode().toJson();
        // Ids are written in upper case and without braces, whatever the letter case they were
        // read from.
        QVERIFY(text.contains("\"canvasId\":\"E4E4E4E4-0000-4000-8000-00000000000A\""));
        // One fragment spans three keys, which also checks that they stay next to each other.
        QVERIFY(text.contains("\"deliveryMode\":\"practice_test\",\"timeLimitSeconds\":2700,\"difficulty\":\"hard\""));
        QVERIFY(text.contains("\"types\":[\"multiple_choice\",\"explain\"]"));

        // An untimed practice test sends null just as a quiz does, so deliveryMode is what tells
        // the two apart.
        c.timeLimitSeconds.reset();
        QVERIFY(makeQuizGenerationRequest(quiz::id(quiz::workspaceText), c).encode().toJson().contains(
            "\"timeLimitSeconds\":null"));
    }

    // The count is clamped to 3 through 12: 20 becomes 12, 1 and -5 become 3, while 12 and 8 pass
    // unchanged.
    void countIsClamped_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("20") << qint64(20) << qint64(12);
        QTest::newRow("1") << qint64(1) << qint64(3);
        QTest::newRow("-5") << qint64(-5) << qint64(3);
        QTest::newRow("12") << qint64(12) << qint64(12);
        QTest::newRow("8") << qint64(8) << qint64(8);
    }
    void countIsClamped()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, sent);
        WorkspaceQuizBuilderConfiguration c;
        c.count = count;
        // A count out of range gives a usable request here, not an error. Telling the user about
        // it is left to validation.
        QCOMPARE(makeQuizGenerationRequest(quiz::id(quiz::workspaceText), c).count, sent);
    }
};

TOVAN_TEST(QuizBuilderConfigurationTest)

} // namespace quizbuilder_test

#include "tst_QuizBuilderConfiguration.moc"
