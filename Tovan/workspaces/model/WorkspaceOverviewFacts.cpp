#include "workspaces/model/WorkspaceOverviewFacts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace workspaceOverview {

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
    QStringList titles;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, notebook.topics.size()); ++i)
        titles << notebook.topics.at(i).title;
    const QString joined = titles.join(QStringLiteral(" · "));
    return joined.isEmpty() ? QStringLiteral("No concepts mapped yet") : joined;
}

QString shortActivityText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale)
{
    return notebookActivityLabel(date, now, zone, locale).remove(QStringLiteral("Last studied "));
}

QString metricsLine(const WorkspaceProjectionMetrics& metrics)
{
    return QStringLiteral("%1 notebooks · %2 sources · %3 questions · %4 flashcards")
        .arg(QString::number(metrics.notebookCount), QString::number(metrics.sourceCount),
             QString::number(metrics.questionCount), QString::number(metrics.cardCount));
}

QString notebookCountsLine(const WorkspaceNotebook& notebook)
{
    return QStringLiteral("%1 questions · %2 sources")
        .arg(QString::number(notebook.questions.size()), QString::number(notebook.sources.size()));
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
    return std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

QString listTotalText(qsizetype notebookCount)
{
    return QStringLiteral("%1 total").arg(notebookCount);
}

QString listFooterText(qsizetype notebookCount)
{
    return listFooterText(std::min<qsizetype>(notebookCount, kListRowCount), notebookCount);
}

QString listFooterText(qsizetype shownCount, qsizetype notebookCount)
{
    return QStringLiteral("%1 of %2 notebooks").arg(QString::number(shownCount), QString::number(notebookCount));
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
    std::stable_sort(topics.begin(), topics.end(), [](const WorkspaceTopic& a, const WorkspaceTopic& b) {
        return workspaceTopicStatusRank(a.status) < workspaceTopicStatusRank(b.status);
    });
    return topics;
}

QString statusLabel(const QString& status)
{
    static const char* const labels[] = {"Uncertain",   "Ready to revisit", "Not explored",
                                         "Encountered", "Practiced",        "Demonstrated"};
    const int rank = workspaceTopicStatusRank(status);
    if (rank < 6)
        return QString::fromLatin1(labels[rank]);
    // Word by word: first letter upper case, the rest lower case; the spaces stay as they are.
    QString text = QString(status).replace(QLatin1Char('-'), QLatin1Char(' ')).toLower();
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
    return QStringLiteral("across %1 notebooks").arg(notebookCount);
}

QString footerText(qsizetype topicCount)
{
    return QStringLiteral("%1 concepts mapped from your canvas").arg(topicCount);
}

} // namespace workspaceTopics

} // namespace tovan
