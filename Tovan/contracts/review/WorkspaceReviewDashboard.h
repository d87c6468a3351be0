#pragma once

#include "contracts/review/ReviewCardState.h"
#include "contracts/review/ReviewRating.h"

#include <QList>
#include <QUuid>

namespace tovan {

// One flashcard. The backend spells the notebook key "canvasId".
struct WorkspaceReviewCard {
    QUuid id;
    QUuid canvasID;
    QString notebookTitle;
    QString questionText;
    QString answerMarkdown;
    std::optional<QString> sectionTitle;
    QDateTime createdAt;
    ReviewCardState schedule;
    ReviewIntervals intervals;
    bool isDue = false;
    bool isNew = false;

    static WorkspaceReviewCard decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceReviewCard&, const WorkspaceReviewCard&) = default;
};

// One past rating as the backend holds it; `id` is the id of the pending event that produced it.
struct ReviewEventRecord {
    QUuid id;
    QUuid canvasID;
    ReviewRating rating = ReviewRating::again;
    QDateTime reviewedAt;

    static ReviewEventRecord decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ReviewEventRecord&, const ReviewEventRecord&) = default;
};

// The statistics line of the review tab.
struct WorkspaceReviewStats {
    QList<qint64> weeklyReviews; // computed on the device: 7 entries, Monday first
    std::optional<qint64> retentionPercent;
    qint64 successfulReviews = 0;
    qint64 streakDays = 0;
    qint64 totalReviews = 0;
    bool persistenceAvailable = false;

    static WorkspaceReviewStats decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceReviewStats&, const WorkspaceReviewStats&) = default;
};

// What the backend returns for one workspace.
struct WorkspaceReviewDashboard {
    QList<WorkspaceReviewCard> cards;
    QList<ReviewEventRecord> events;
    WorkspaceReviewStats stats;

    static WorkspaceReviewDashboard decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const WorkspaceReviewDashboard&, const WorkspaceReviewDashboard&) = default;
};

} // namespace tovan
