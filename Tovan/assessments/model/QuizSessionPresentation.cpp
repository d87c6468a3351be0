/*
 * Supplies the wording and small decisions of the quiz screen as free functions that depend on
 * their arguments and, for the cut notices, on the default locale. An item's type selects its
 * label, its editor height and the part of the draft that counts as an answer. A graded result
 * goes through verdictOf for title, symbol and tint, and offersGap reads the same result together
 * with its gap.
 */
#include "assessments/model/QuizSessionPresentation.h"

#include <QLocale>

#include <algorithm>

namespace tovan::quizSession {

namespace {
namespace quizsessionpresentation_detail {

bool isBlank(QChar c) { return c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85); }

// Trims white space and line breaks of every kind from both ends.
QString trimmedAnswer(const QString& text)
{
    // For text that is all blank, start runs up to end, the second loop stops at once and mid
    // returns an empty string. For " a b " the bounds become 1 and 4, which keeps the inner space.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace quizsessionpresentation_detail
} // namespace

bool isAnswerComplete(QuizItemType type, const LocalQuizDraft& draft)
{
    // Only the field that belongs to the type is read, so text left in responseText does not
    // complete a multiple-choice item.
    if (type == QuizItemType::multipleChoice)
        return !draft.selectedChoice.isEmpty();
    return !quizsessionpresentation_detail::trimmedAnswer(draft.responseText).isEmpty();
}

QString typeLabel(QuizItemType type)
{
    switch (type) {
    case QuizItemType::multipleChoice: return QStringLiteral("Multiple choice");
    case QuizItemType::shortAnswer: return QStringLiteral("Short answer");
    case QuizItemType::explain: return QStringLiteral("Explain in your own words");
    }
    return {};
}

QString positionText(qint64 currentIndex, qint64 itemCount)
{
    // The index counts from zero, so index 0 of 5 items reads "1 of 5".
    return QStringLiteral("%1 of %2").arg(QString::number(currentIndex + 1), QString::number(itemCount));
}

double progress(qint64 currentIndex, qint64 itemCount)
{
    // Returning here keeps the division below away from a zero count.
    if (itemCount <= 0)
        return 0;
    // The casts come before the division, since whole-number division would drop the fraction.
    // Index 1 of 4 gives 0.5, and an index of 4 would give 1.25 and is held at 1.
    return std::clamp(double(currentIndex + 1) / double(itemCount), 0.0, 1.0);
}

QString finishLabel(qint64 supported, qint64 itemCount)
{
    return QStringLiteral("Finish \u00B7 %1/%2 supported").arg(QString::number(supported), QString::number(itemCount));
}

Verdict verdictOf(QuizResult result)
{
    switch (result) {
    case QuizResult::correct: return {QStringLiteral("Supported"), QStringLiteral("checkmark.circle.fill"), Verdict::Tint::green};
    case QuizResult::incomplete:
        return {QStringLiteral("Partly there"), QStringLiteral("circle.lefthalf.filled"), Verdict::Tint::orange};
    case QuizResult::incorrect:
        return {QStringLiteral("Needs another pass"), QStringLiteral("arrow.counterclockwise.circle.fill"), Verdict::Tint::red};
    case QuizResult::skipped:
        return {QStringLiteral("Skipped"), QStringLiteral("forward.circle.fill"), Verdict::Tint::secondary};
    }
    return {};
}

bool offersGap(const QuizResponseResult& result) { return result.result != QuizResult::correct && result.gap.has_value(); }

int editorHeight(QuizItemType type) { return type == QuizItemType::explain ? 170 : 156; }

QString questionCutNotice(qsizetype length)
{
    // QLocale groups digits in the default locale's way, such as 2,000 in US English, unlike the
    // plain QString::number used for positions.
    return QStringLiteral("Cut for the screen: the first %1 of the question’s %2 characters are shown.")
        .arg(QLocale().toString(shownQuestionLength), QLocale().toString(length));
}

QString choicesCutNotice(qsizetype count)
{
    return QStringLiteral("Cut for the screen: the first %1 of %2 choices are shown.")
        .arg(QLocale().toString(shownChoiceCount), QLocale().toString(count));
}

QString choiceTextCutNotice()
{
    return QStringLiteral("Cut for the screen: a long choice shows its first %1 characters.")
        .arg(QLocale().toString(shownChoiceLength));
}

} // namespace tovan::quizSession
