/*
 * Checks that quiz enumerations convert from their wire strings and back, that unknown text is
 * refused, and that contract values hold. A table row gives an enumeration's name, a raw string
 * and the expected position; parse() picks the C++ type from the name and parseAs() converts there
 * and back. Further tests read the enumerations out of JSON, where a refusal becomes a decoding
 * error with a kind and a path.
 */
#include "CanvasFixtures.h"
#include "TestRegistry.h"

#include "assessments/model/QuizModelError.h"
#include "contracts/assessments/AssessmentContractVersions.h"
#include "contracts/assessments/QuizEnumerations.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace quizenumerations_test {

// Keeps three outcomes apart: nullopt when the string is refused, -100 when it is accepted but
// does not convert back to itself, otherwise the case's number. No row expects -100, so a lenient
// parse that took "PRACTICE_TEST" for practiceTest would fail its row.
template <typename E> std::optional<int> parseAs(const QString& raw)
{
    const auto value = fromRaw<E>(raw);
    if (!value)
        return std::nullopt;
    // Every accepted string is the wire string of its case.
    if (rawValue(*value) != raw)
        return -100;
    // The number is the enumerator's value, so the table also notices reordered cases:
    // "grading_failed" must give 4 and "expired" 5.
    return int(*value);
}

// Turns a type name held as data into a template argument, which must be known at compile time. An
// enumeration needs its own line here before rows can name it.
std::optional<int> parse(const QByteArray& enumeration, const QString& raw)
{
    if (enumeration == "QuizItemType") return parseAs<QuizItemType>(raw);
    if (enumeration == "QuizDeliveryMode") return parseAs<QuizDeliveryMode>(raw);
    if (enumeration == "QuizDifficulty") return parseAs<QuizDifficulty>(raw);
    if (enumeration == "QuizAttemptStatus") return parseAs<QuizAttemptStatus>(raw);
    if (enumeration == "QuizResponseGradingStatus") return parseAs<QuizResponseGradingStatus>(raw);
    if (enumeration == "QuizResult") return parseAs<QuizResult>(raw);
    if (enumeration == "QuizPrincipleRole") return parseAs<QuizPrincipleRole>(raw);
    if (enumeration == "QuizSourceReadiness") return parseAs<QuizSourceReadiness>(raw);
    if (enumeration == "QuizRetakeMode") return parseAs<QuizRetakeMode>(raw);
    // Must not be nullopt: a misspelt enumeration name in a row that expects a refusal would then
    // pass without testing anything.
    return -200;
}

class QuizEnumerationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wireStrings_data()
    {
        QTest::addColumn<QByteArray>("enumeration");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<int>>("expected"); // the case's position, none when refused
        const std::optional<int> none;
        auto add = [](const char* name, const char* e, const char* raw, std::optional<int> expected) {
            QTest::newRow(name) << QByteArray(e) << QString::fromUtf8(raw) << expected;
        };
        add("multiple_choice", "QuizItemType", "multiple_choice", 0);
        add("short_answer", "QuizItemType", "short_answer", 1);
        add("explain", "QuizItemType", "explain", 2);
        add("item type as case name", "QuizItemType", "multipleChoice", none);
        add("quiz", "QuizDeliveryMode", "quiz", 0);
        add("practice_test", "QuizDeliveryMode", "practice_test", 1);
        add("practiceTest as a wire string", "QuizDeliveryMode", "practiceTest", none);
        add("PRACTICE_TEST", "QuizDeliveryMode", "PRACTICE_TEST", none);
        add("practice-test", "QuizDeliveryMode", "practice-test", none);
        add("quiz with a blank", "QuizDeliveryMode", " quiz", none);
        add("hard", "QuizDifficulty", "hard", 2);
        add("Medium", "QuizDifficulty", "Medium", none);
        add("grading_failed", "QuizAttemptStatus", "grading_failed", 4);
        add("expired", "QuizAttemptStatus", "expired", 5);
        // The same word is judged by its enumeration: "failed" is refused here but is position 3
        // in QuizResponseGradingStatus.
        add("failed is no attempt status", "QuizAttemptStatus", "failed", none);
        add("gradingFailed as a wire string", "QuizAttemptStatus", "gradingFailed", none);
        add("failed grading status", "QuizResponseGradingStatus", "failed", 3);
        add("draft", "QuizResponseGradingStatus", "draft", 0);
        add("incomplete", "QuizResult", "incomplete", 1);
        add("incorrect", "QuizResult", "incorrect", 2);
        add("skipped", "QuizResult", "skipped", 3);
        add("supporting", "QuizPrincipleRole", "supporting", 2);
        add("empty readiness", "QuizSourceReadiness", "empty", 2);
        add("empty string readiness", "QuizSourceReadiness", "", none);
        add("preparing", "QuizSourceReadiness", "preparing", 1);
        add("missed", "QuizRetakeMode", "missed", 0);
        add("full", "QuizRetakeMode", "full", 1);
        add("partial retake", "QuizRetakeMode", "partial", none);
    }
    void wireStrings()
    {
        QFETCH(QByteArray, enumeration);
        QFETCH(QString, raw);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(parse(enumeration, raw), expected);
    }

    void decodingAnUnknownStringIsCorruptedData()
    {
        // "practiceTest" is the C++ case name, while the wire string is "practice_test", so "mode"
        // has the right JSON type and still cannot be decoded. "n" has the wrong type, and the key
        // "absent" is missing.
        const auto ref = JsonValueRef::parse("{\"mode\":\"practiceTest\",\"type\":\"explain\",\"n\":1}");
        QCOMPARE(decodeQuizEnum<QuizItemType>(ref["type"]), QuizItemType::explain);
        const auto unknown = decodeOutcome([&] { decodeQuizEnum<QuizDeliveryMode>(ref["mode"]); });
        QCOMPARE(unknown.kind, corrupted);
        QCOMPARE(unknown.path, QStringLiteral("mode"));
        QCOMPARE(decodeOutcome([&] { decodeQuizEnum<QuizDeliveryMode>(ref["n"]); }).kind, typeMismatch);
        QCOMPARE(decodeOutcome([&] { decodeQuizEnum<QuizDeliveryMode>(ref["absent"]); }).kind, keyNotFound);
        // Optional covers absence alone: a missing key gives nullopt, but a key that is present
        // with an unknown string is still corrupted data and must not pass as nothing.
        QCOMPARE(decodeOptionalQuizEnum<QuizRetakeMode>(ref["absent"]), std::nullopt);
        QCOMPARE(decodeOutcome([&] { decodeOptionalQuizEnum<QuizDeliveryMode>(ref["mode"]); }).kind, corrupted);
    }

    void fourEnumerationsListTheirCases()
    {
        QCOMPARE(allCases<QuizDifficulty>(),
                 (std::array{QuizDifficulty::easy, QuizDifficulty::medium, QuizDifficulty::hard}));
        QCOMPARE(allCases<QuizItemType>(),
                 (std::array{QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain}));
        QCOMPARE(allCases<QuizDeliveryMode>(), (std::array{QuizDeliveryMode::quiz, QuizDeliveryMode::practiceTest}));
        QCOMPARE(allCases<QuizResult>(), (std::array{QuizResult::correct, QuizResult::incomplete, QuizResult::incorrect,
                                                     QuizResult::skipped}));
    }

    void contractValuesAndTheModelError()
    {
        // The expected values are written out as literals, so a changed contract value fails here
        // until the test is changed with it.
        QCOMPARE(assessmentContract::schemaVersion, 1);
        QCOMPARE(assessmentContract::contractVersion(), QStringLiteral("assessment-v1"));
        QCOMPARE(assessmentContract::generatorVersion(), QStringLiteral("grounded-quiz-v2"));
        QCOMPARE(assessmentContract::graderVersion(), QStringLiteral("grounded-quiz-grader-v1"));
        const QuizModelError error = QuizModelError::generatedAssessmentMissing();
        QCOMPARE(error.message(),
                 QStringLiteral("The assessment was created, but its saved entry is still loading. Try opening it again."));
        QVERIFY(error == QuizModelError::generatedAssessmentMissing());
    }
};

// Stands inside the namespace, where the class name resolves. The moc file included last supplies
// the meta-object code for a Q_OBJECT class declared in a .cpp file.
TOVAN_TEST(QuizEnumerationsTest)

} // namespace quizenumerations_test

#include "tst_QuizEnumerations.moc"
