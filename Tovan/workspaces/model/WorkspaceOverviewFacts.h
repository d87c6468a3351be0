#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "contracts/workspaces/WorkspaceProjection.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tovan {

// Where a notebook stands, as its list row's pill says it; the first that holds wins.
enum class NotebookStatus { openThread, readyToRevisit, active, notStarted };

// The texts and choices of the workspace overview, its recall card and its topics card, worked out
// from the projection alone so that they can be checked without a window.
namespace workspaceOverview {

NotebookStatus notebookStatus(const WorkspaceNotebook& notebook);
QString statusText(NotebookStatus status);

// The projected activity date when the backend sent one, else the notebook's last change.
QDateTime activityDate(const WorkspaceNotebook& notebook);
// The first three non-blank topic titles joined by " · ", or "No concepts mapped yet".
QString topicsLine(const WorkspaceNotebook& notebook);
// The activity label without its "Last studied " words: "5m ago", "yesterday, 9:41 AM".
QString shortActivityText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone(),
                          const QLocale& locale = QLocale());
QString metricsLine(const WorkspaceProjectionMetrics& metrics);
// "3 questions · 1 source" of one notebook.
QString notebookCountsLine(const WorkspaceNotebook& notebook);
QString latestQuestionLine(const WorkspaceNotebook& notebook);

// The overview's layout by the width it is given.
constexpr int kSideBySideWidth = 940;
constexpr int kSideColumnWidth = 330;
constexpr int kRecentCardCount = 3;
constexpr int kListRowCount = 7;
inline bool isSideBySide(double width) { return width >= kSideBySideWidth; }
int horizontalPadding(double width);
// Columns of the "Continue studying" grid: as many of at least `minimum` as fit, one at the least.
int adaptiveColumnCount(double width, double minimum = 260, double spacing = 12);

QString listTotalText(qsizetype notebookCount);
QString listFooterText(qsizetype notebookCount);
QString listFooterText(qsizetype shownCount, qsizetype notebookCount);

// The recall card's deck identity: the card ids upper-case, sorted, joined by ",", so it names the
// set of cards and not their order.
QString recallDeckKey(const QList<WorkspaceReviewCard>& cards);

} // namespace workspaceOverview

namespace workspaceTopics {

constexpr int kShownRowCount = 6;

// Every notebook's topics in projection order, the ones that need attention first; equal ranks
// keep that order.
QList<WorkspaceTopic> sortedTopics(const QList<WorkspaceNotebook>& notebooks);
// The label of a status code; an unknown code reads as its words capitalised ("needs-work" → "Needs Work").
QString statusLabel(const QString& status);
// The reason, or "Based on current learning evidence" when there is none.
QString reasonText(const WorkspaceTopic& topic);
QString headerText(qsizetype notebookCount);
QString footerText(qsizetype topicCount);

} // namespace workspaceTopics

} // namespace tovan
