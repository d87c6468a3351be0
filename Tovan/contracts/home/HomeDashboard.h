/*
 * Plain value types for the home screen's content, tied together by HomeDashboard, which holds
 * lists of the row types plus one HomeStats and one HomeStreak. Each type has a static decode that
 * builds it from a JSON reference and an encode that gives an ordered object back, so the same
 * types serve both the backend reply and the cache. Equality is defaulted throughout, so it
 * compares member by member and a newly added member takes part without further work. A new member
 * does not reach the JSON by itself; it has to be added to both decode and encode.
 */
#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// The home projection's content, as the backend sends it and as the per-account cache keeps it.
// Identifier keys are written "workspaceID"/"notebookID"; instants are whole-second ISO 8601.

struct HomeWorkspace {
    QUuid id;
    QString name;
    qint64 gradientIndex = 0;
    // No value is distinct from an empty text, and equality tells the two apart.
    std::optional<QString> focus;
    QDateTime lastActivityAt;
    qint64 notebookCount = 0;
    qint64 sourceCount = 0;
    qint64 questionCount = 0;

    static HomeWorkspace decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeWorkspace&, const HomeWorkspace&) = default;
};

// Both parent ids are plain values here, whereas SavedLaterItem may lack either one.
struct HomeQuestion {
    QUuid id;
    QUuid workspaceID;
    QUuid notebookID;
    QString text;
    QString status;
    QDateTime createdAt;
    QDateTime updatedAt;

    static HomeQuestion decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeQuestion&, const HomeQuestion&) = default;

    // First occurrence of each id, in order.
    static QList<HomeQuestion> deduplicated(const QList<HomeQuestion>& questions);
};

struct SavedLaterItem {
    QUuid id;
    std::optional<QUuid> workspaceID;
    std::optional<QUuid> notebookID;
    QString text;
    QString metadata;
    bool done = false;

    static SavedLaterItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const SavedLaterItem&, const SavedLaterItem&) = default;
};

struct HomeStats {
    qint64 workspaces = 0;
    qint64 questions = 0;
    qint64 flashcards = 0;
    qint64 tangents = 0;
    qint64 sources = 0;
    qint64 workspacesThisWeek = 0;
    qint64 questionsThisWeek = 0;
    qint64 flashcardsThisWeek = 0;
    qint64 tangentsThisWeek = 0;
    qint64 sourcesThisWeek = 0;
    // The type sets no length for these lists; equality needs the same length and the same order,
    // so {1, 2} differs from {2, 1}.
    QList<qint64> workspaceSpark;
    QList<qint64> questionSpark;
    QList<qint64> flashcardSpark;
    QList<qint64> tangentSpark;
    QList<qint64> sourceSpark;

    static HomeStats decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeStats&, const HomeStats&) = default;
};

struct HomeStreak {
    qint64 current = 0;
    qint64 best = 0;

    static HomeStreak decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeStreak&, const HomeStreak&) = default;
};

struct ActivityDay {
    // As text, equality is by spelling: "2024-1-5" and "2024-01-05" would be two different days.
    QString date; // numeric parts joined by "-"; also the day's identity
    qint64 count = 0;
    QStringList workspaceNames;

    static ActivityDay decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const ActivityDay&, const ActivityDay&) = default;
    const QString& id() const { return date; }
};

struct HomeDashboard {
    QString userName;
    QString today;
    QString greeting;
    QString activityInsight;
    QList<HomeWorkspace> workspaces;
    QList<HomeQuestion> questions;
    QList<HomeQuestion> searchQuestions;
    QList<SavedLaterItem> savedLater;
    HomeStats stats;
    HomeStreak streak;
    QList<ActivityDay> activity;
    // Takes part in equality, so two dashboards with the same content but different fetch instants
    // compare unequal.
    QDateTime fetchedAt;

    static HomeDashboard decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const HomeDashboard&, const HomeDashboard&) = default;
};

} // namespace tovan
