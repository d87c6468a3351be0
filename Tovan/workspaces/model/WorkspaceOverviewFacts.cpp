/*
 * Turns notebooks, topics, review cards and counts into the statuses, texts and layout numbers
 * that the overview shows. The functions keep no state between calls, so they can be called in any
 * order. A missing topic title, latest question or reason gets a fixed phrase instead of an empty
 * text. The ranks from workspaceTopicStatusRank drive both the order of the topics and the labels
 * of known status codes.
 */
#include "workspaces/model/WorkspaceOverviewFacts.h"

#include "foundation/CountedNoun.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace workspaceOverview {

// The checks run in order of urgency and the first hit returns: a notebook with 2 unresolved and 5
// due items is openThread, and its due items don't show in the status.
NotebookStatus notebookStatus(const WorkspaceNotebook& notebook)
{
    if (notebook.unresolvedCount() >= 1)
        return NotebookStatus::openThread;
    if (notebook.dueCount() >= 1)
        return NotebookStatus::readyToRevisit;
    if (!notebook.questions.isEmpty())
        return NotebookStatus::active;
    return NotebookStatus::notStarted;
}

QString statusText(NotebookStatus status)
{
    switch (status) {
    case NotebookStatus::openThread:
        return QStringLiteral("Open thread");
    case NotebookStatus::readyToRevisit:
        return QStringLiteral("Ready to revisit");
    case NotebookStatus::active:
        return QStringLiteral("Active");
    case NotebookStatus::notStarted:
        break;
    }
    return QStringLiteral("Not started");
}

QDateTime activityDate(const WorkspaceNotebook& notebook)
{
    return notebook.projectedLastActiveAt.value_or(notebook.updatedAt);
}

QString topicsLine(const WorkspaceNotebook& notebook)
{
    // A blank title would leave two separators side by side.
    QStringList titles;
    for (const WorkspaceTopic& topic : notebook.topics) {
        // Only kept titles count towards the limit: the titles "", "A", "B", "C", "D" give "A · B
        // · C".
        if (titles.size() == 3)
            break;
        if (!topic.title.trimmed().isEmpty())
            titles << topic.title;
    }
    const QString joined = titles.join(QStringLiteral(" · "));
    return joined.isEmpty() ? QStringLiteral("No concepts mapped yet") : joined;
}

QString shortActivityText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale)
{
    // The label is built in full and the words are then cut out, so a label without exactly these
    // words comes back unchanged.
    return notebookActivityLabel(date, now, zone, locale).remove(QStringLiteral("Last studied "));
}

QString metricsLine(const WorkspaceProjectionMetrics& metrics)
{
    return QStringList{countedNoun(metrics.notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks")),
                       countedNoun(metrics.sourceCount, QStringLiteral("source"), QStringLiteral("sources")),
                       countedNoun(metrics.questionCount, QStringLiteral("question"), QStringLiteral("questions")),
                       countedNoun(metrics.cardCount, QStringLiteral("flashcard"), QStringLiteral("flashcards"))}
        .join(QStringLiteral(" · "));
}

QString notebookCountsLine(const WorkspaceNotebook& notebook)
{
    return countedNoun(notebook.questions.size(), QStringLiteral("question"), QStringLiteral("questions"))
         + QStringLiteral(" · ") + countedNoun(notebook.sources.size(), QStringLiteral("source"), QStringLiteral("sources"));
}

QString latestQuestionLine(const WorkspaceNotebook& notebook)
{
    return notebook.latestQuestionText().value_or(QStringLiteral("Ask your first question"));
}

int horizontalPadding(double width)
{
    if (width >= 1600)
        return 48;
    if (width >= 1100)
        return 36;
    return 32;
}

int adaptiveColumnCount(double width, double minimum, double spacing)
{
    // n columns need n * minimum + (n - 1) * spacing, so adding one spacing to the width makes a
    // plain division work: with the defaults 260 and 12, a width of 804 gives 816 / 272 = 3
    // columns, and 800 gives 2.98, cut to 2. A width under 260 gives 0, which max raises to 1.
    return std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

QString listTotalText(qsizetype notebookCount)
{
    return QStringLiteral("%1 total").arg(notebookCount);
}

QString listFooterText(qsizetype notebookCount)
{
    // The list shows at most kListRowCount rows, so 12 notebooks give "7 of 12 notebooks" and 4
    // give "4 of 4 notebooks".
    return listFooterText(std::min<qsizetype>(notebookCount, kListRowCount), notebookCount);
}

QString listFooterText(qsizetype shownCount, qsizetype notebookCount)
{
    return QStringLiteral("%1 of %2")
        .arg(QString::number(shownCount), countedNoun(notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks")));
}

QString recallDeckKey(const QList<WorkspaceReviewCard>& cards)
{
    QStringList ids;
    ids.reserve(cards.size());
    for (const WorkspaceReviewCard& card : cards)
        ids << card.id.toString(QUuid::WithoutBraces).toUpper();
    ids.sort();
    return ids.join(QLatin1Char(','));
}

} // namespace workspaceOverview

namespace workspaceTopics {

QList<WorkspaceTopic> sortedTopics(const QList<WorkspaceNotebook>& notebooks)
{
    QList<WorkspaceTopic> topics;
    for (const WorkspaceNotebook& notebook : notebooks)
        topics += notebook.topics;
    // The sort has to be stable: std::sort may reorder topics of equal rank and so mix up the
    // notebooks' order.
    std::stable_sort(topics.begin(), topics.end(), [](const WorkspaceTopic& a, const WorkspaceTopic& b) {
        return workspaceTopicStatusRank(a.status) < workspaceTopicStatusRank(b.status);
    });
    return topics;
}

QString statusLabel(const QString& status)
{
    // The index is the rank from workspaceTopicStatusRank, so the labels must stay in rank order,
    // and a new known rank needs its label here and a higher bound in the test below.
    static const char* const labels[] = {"Uncertain",   "Ready to revisit", "Not explored",
                                         "Encountered", "Practiced",        "Demonstrated"};
    const int rank = workspaceTopicStatusRank(status);
    if (rank < 6)
        return QString::fromLatin1(labels[rank]);
    // Word by word: first letter upper case, the rest lower case; the spaces stay as they are.
    QString text = QString(status).replace(QLatin1Char('-'), QLatin1Char(' ')).toLower();
    // Starting with true capitalises the first word: "needs-work" is "needs work" by now, the n
    // becomes N, and the space sets the flag again for the w.
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            text[i] = text.at(i).toUpper();
            wordStart = false;
        }
    }
    return text;
}

QString reasonText(const WorkspaceTopic& topic)
{
    return topic.reason.isEmpty() ? QStringLiteral("Based on current learning evidence") : topic.reason;
}

QString headerText(qsizetype notebookCount)
{
    return QStringLiteral("across ") + countedNoun(notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks"));
}

QString footerText(qsizetype topicCount)
{
    return countedNoun(topicCount, QStringLiteral("concept"), QStringLiteral("concepts"))
         + QStringLiteral(" mapped from your canvas");
}

} // namespace workspaceTopics

} // namespace tovan
