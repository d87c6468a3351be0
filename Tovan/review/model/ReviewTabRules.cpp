/*
 * Turns cards, notebooks, counts and widths into the review tab's sizes and wording. Every
 * function works from its arguments alone, so calls share no state and need no fixed order; one
 * result simply feeds the next, as when the cards left by scopeCards go on to nextCardDate. Card
 * counts get their noun through countPhrase, and bar heights are measured against barScale. The
 * current time is passed in too, so a caller that gives one `now` to several functions gets texts
 * that agree.
 */
#include "review/model/ReviewTabRules.h"

#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"
#include "foundation/UuidText.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tovan {

ReviewTabRules::BodyLayout ReviewTabRules::bodyLayout(double width)
{
    BodyLayout layout;
    // Widest case first: 1600 and up gets 48, 1100 to just under 1600 gets 36, anything narrower
    // 32.
    layout.horizontalInset = width >= 1600 ? 48 : width >= 1100 ? 36 : 32;
    layout.sideBySide = width >= 1100;
    // The share only matters between the limits: 1100 gives 258.5 and is raised to 375, 1700 gives
    // 399.5 and stands, 2000 gives 470 and is cut to 430.
    if (layout.sideBySide)
        layout.leftColumnWidth = std::min(std::max(0.235 * width, 375.0), 430.0);
    return layout;
}

bool ReviewTabRules::titleRowFits(double available, double titleWidth, double subtitleWidth, double countsWidth)
{
    // Title, subtitle, a flexible space of at least 8 and the counts, 18 points between each.
    return titleWidth + subtitleWidth + countsWidth + 3 * 18 + 8 <= available;
}

QString ReviewTabRules::secondsText(const QDateTime& moment)
{
    const double seconds = double(moment.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back exactly, whatever the
    // locale; `fixed` rules out an exponent. It adds no terminating zero, so the length comes from
    // `result.ptr`.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString ReviewTabRules::loadingKey(const QList<WorkspaceNotebook>& notebooks)
{
    // Order counts: the same notebooks listed differently make a different key. No notebooks make
    // an empty one.
    QStringList parts;
    parts.reserve(notebooks.size());
    for (const WorkspaceNotebook& notebook : notebooks)
        parts << uuid::upper(notebook.id) + QLatin1Char(':') + secondsText(notebook.updatedAt);
    return parts.join(QLatin1Char('|'));
}

QString ReviewTabRules::countPhrase(qint64 count, const QString& noun)
{
    // The plural is the noun plus "s", so only nouns that form it that way may be passed.
    return countedNoun(count, noun, noun + u's');
}

QString ReviewTabRules::countsLine(qint64 dueCount, qint64 totalCount)
{
    return QStringLiteral("%1 due today · %2 total").arg(QString::number(dueCount), cardPhrase(totalCount));
}

std::optional<QString> ReviewTabRules::noticeLine(const EffectiveWorkspaceReview& effective)
{
    if (!effective.pendingEvents.isEmpty())
        return countPhrase(effective.pendingEvents.size(), QStringLiteral("local review"))
            + QStringLiteral(" safely stored and syncing in the background.");
    if (!effective.stats.persistenceAvailable)
        return QStringLiteral("Apply the review-scheduling migration to persist FSRS progress.");
    return std::nullopt;
}

qint64 ReviewTabRules::studyMinutes(qint64 dueCount)
{
    // 0.6 n in tenths, so that 5 cards make exactly 3 minutes.
    const qint64 tenths = std::max<qint64>(dueCount, 0) * 6;
    // Adding 9 before the whole-number division rounds up: 6 cards are 36 tenths, 45 / 10 gives 4
    // minutes. No cards give 0, raised to 1.
    return std::max<qint64>((tenths + 9) / 10, 1);
}

QString ReviewTabRules::estimateLine(qint64 dueCount, const QString& scopePhrase)
{
    // Nothing to study takes no minute: the line says so rather than "About 1 min".
    if (dueCount <= 0)
        return QStringLiteral("Nothing due · %1").arg(scopePhrase);
    return QStringLiteral("About %1 min · %2").arg(QString::number(studyMinutes(dueCount)), scopePhrase);
}

QList<WorkspaceNotebook> ReviewTabRules::scopeNotebooks(const QList<WorkspaceNotebook>& notebooks,
                                                        const QList<WorkspaceReviewCard>& cards)
{
    // Collecting the ids first makes each notebook one lookup and lists it once, however many
    // cards it holds.
    QSet<QUuid> withCards;
    for (const WorkspaceReviewCard& card : cards)
        withCards.insert(card.canvasID);
    QList<WorkspaceNotebook> result;
    for (const WorkspaceNotebook& notebook : notebooks)
        if (withCards.contains(notebook.id))
            result << notebook;
    return result;
}

QString ReviewTabRules::scopePhrase(const std::optional<QUuid>& selected, const QList<WorkspaceNotebook>& scopeNotebooks)
{
    // A selected id that is not among the notebooks falls through to the general phrase.
    if (selected)
        for (const WorkspaceNotebook& notebook : scopeNotebooks)
            if (notebook.id == *selected)
                return QStringLiteral("from ") + notebook.title;
    return QStringLiteral("from all notebooks");
}

QList<WorkspaceReviewCard> ReviewTabRules::scopeCards(const QList<WorkspaceReviewCard>& cards,
                                                      const std::optional<QUuid>& selected)
{
    if (!selected)
        return cards;
    QList<WorkspaceReviewCard> result;
    for (const WorkspaceReviewCard& card : cards)
        if (card.canvasID == *selected)
            result << card;
    return result;
}

QString ReviewTabRules::rowSubtitle(qint64 due, qint64 total)
{
    return QStringLiteral("%1 due · %2").arg(QString::number(due), cardPhrase(total));
}

QString ReviewTabRules::rowAccessibleLabel(const QString& title, qint64 due, qint64 total)
{
    // One `arg` call fills all three places in a single pass, so a title containing "%2" is kept
    // as written.
    return QStringLiteral("%1, %2 due, %3 total").arg(title, cardPhrase(due), cardPhrase(total));
}

QString ReviewTabRules::panelTitle(qint64 dueCount)
{
    if (dueCount == 0)
        return QStringLiteral("You\u2019re caught up");
    return cardPhrase(dueCount) + QStringLiteral(" due today");
}

std::optional<QDateTime> ReviewTabRules::nextCardDate(qint64 dueCount, const QList<WorkspaceReviewCard>& scopeCards,
                                                      const QDateTime& now)
{
    // The empty check also guards `first()` below.
    if (dueCount != 0 || scopeCards.isEmpty())
        return std::nullopt;
    QDateTime earliest = scopeCards.first().schedule.due;
    for (const WorkspaceReviewCard& card : scopeCards)
        earliest = std::min(earliest, card.schedule.due);
    // A card due exactly at `now` gives no date, in step with trailingNote, which calls it ready.
    if (!(earliest > now))
        return std::nullopt;
    return earliest;
}

qint64 ReviewTabRules::weeklyTotal(const QList<qint64>& weekly)
{
    qint64 total = 0;
    for (qint64 value : weekly)
        total += value;
    return total;
}

double ReviewTabRules::barScale(const QList<qint64>& weekly)
{
    // Starting at 1 keeps barHeight from dividing by zero when the week is empty or all zeros.
    qint64 largest = 1;
    for (qint64 value : weekly)
        largest = std::max(largest, value);
    return double(largest);
}

double ReviewTabRules::barHeight(const QList<qint64>& weekly, int dayIndex)
{
    const double value = dayIndex >= 0 && dayIndex < weekly.size() ? double(weekly[dayIndex]) : 0;
    // With a largest day of 8, a day of 4 gets 16 points and a day of 1 would get 4, so it is
    // raised to the stub of 8. A day outside the list counts as 0 and gets the stub too.
    return std::max(value / barScale(weekly) * barTrack, barStub);
}

int ReviewTabRules::todayIndex(const QDate& date)
{
    // An invalid date has weekday 0 and so gives -1, which barHeight accepts as a day without
    // reviews.
    return date.dayOfWeek() - 1; // Qt counts Monday 1 … Sunday 7
}

QString ReviewTabRules::retentionText(const std::optional<qint64>& percent)
{
    return percent ? QString::number(*percent) + QLatin1Char('%') : QStringLiteral("\u2014");
}

QString ReviewTabRules::streakText(qint64 days)
{
    return countedNoun(days, QStringLiteral("day"), QStringLiteral("days"));
}

int ReviewTabRules::deckColumns(double width)
{
    // As many columns of at least 240 points as fit with 12 points between them.
    return std::max(1, int(std::floor((width + 12) / (240 + 12))));
}

QString ReviewTabRules::sideLabel(const WorkspaceReviewCard& card, bool flipped)
{
    if (flipped)
        return QStringLiteral("Answer");
    // Checked before the state number, so a new card reads "New" whatever its state. "Due" is the
    // fallback and does not look at the due date.
    if (card.isNew)
        return QStringLiteral("New");
    if (card.schedule.state == 1 || card.schedule.state == 3)
        return QStringLiteral("Learning");
    return QStringLiteral("Due");
}

QString ReviewTabRules::trailingNote(const WorkspaceReviewCard& card, bool flipped, const QDateTime& now)
{
    if (flipped)
        return QStringLiteral("question");
    if (card.schedule.due <= now)
        return QStringLiteral("ready now");
    return formatRelativeDate(card.schedule.due, now);
}

QString ReviewTabRules::previewAccessibleLabel(const WorkspaceReviewCard& card, bool flipped)
{
    return QStringLiteral("%1: %2").arg(flipped ? QStringLiteral("Answer") : QStringLiteral("Question"),
                                        flipped ? card.answerMarkdown : card.questionText);
}

double ReviewTabRules::nextPreviewHeight(double current, double tallestMeasured)
{
    const double h = std::ceil(tallestMeasured);
    // Written as a negation so that a NaN measurement also keeps the current height.
    if (!(h > 0))
        return current;
    // Heights taken from here are whole, so small changes in measurement settle: 120.3 and 120.8
    // both round up to 121, and a current height of 121 stays.
    return std::abs(current - h) > 0.5 ? h : current;
}

} // namespace tovan
