#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "review/model/EffectiveWorkspaceReview.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The review tab's rules that need no window: its layout by width, its texts and counts, the
// statistics bars and the preview cards' labels.
struct ReviewTabRules {
    // The body's insets and how its two columns stand, from the tab's width.
    struct BodyLayout {
        double horizontalInset = 32;
        bool sideBySide = false;
        double leftColumnWidth = 0; // side by side only; stacked columns take the body's width
        friend bool operator==(const BodyLayout&, const BodyLayout&) = default;
    };
    static constexpr double topInset = 17;
    static constexpr double bottomInset = 36;
    static constexpr double sectionSpacing = 22;
    static BodyLayout bodyLayout(double width);

    // Whether the title, the subtitle and the counts fit on one line of `available` points.
    static bool titleRowFits(double available, double titleWidth, double subtitleWidth, double countsWidth);

    // The notebooks' ids (upper case) and change times, in the given order: a changed key reloads.
    static QString loadingKey(const QList<WorkspaceNotebook>& notebooks);
    // Seconds since 1970 as the shortest decimal that reads back as the same double, always with a
    // fraction ("1710410400.0", "1710410400.25").
    static QString secondsText(const QDateTime& moment);

    // "1 card", "0 cards", "2 local reviews".
    static QString countPhrase(qint64 count, const QString& noun);
    static QString cardPhrase(qint64 count) { return countPhrase(count, QStringLiteral("card")); }
    // "3 due today · 12 cards total".
    static QString countsLine(qint64 dueCount, qint64 totalCount);
    // The line under the study panel: pending ratings first, then the missing migration, else none.
    static std::optional<QString> noticeLine(const EffectiveWorkspaceReview& effective);

    // ⌈0.6 n⌉ minutes, at least 1.
    static qint64 studyMinutes(qint64 dueCount);
    static QString startLabel(qint64 dueCount) { return QStringLiteral("Study ") + cardPhrase(dueCount); }
    static QString estimateLine(qint64 dueCount, const QString& scopePhrase);
    // The notebooks, in their order, that hold at least one of the cards.
    static QList<WorkspaceNotebook> scopeNotebooks(const QList<WorkspaceNotebook>& notebooks,
                                                   const QList<WorkspaceReviewCard>& cards);
    // "from Biology" for a selected scope notebook, "from all notebooks" otherwise.
    static QString scopePhrase(const std::optional<QUuid>& selected, const QList<WorkspaceNotebook>& scopeNotebooks);
    // The scope's cards, due or not.
    static QList<WorkspaceReviewCard> scopeCards(const QList<WorkspaceReviewCard>& cards,
                                                 const std::optional<QUuid>& selected);
    static QString rowSubtitle(qint64 due, qint64 total);
    static QString rowAccessibleLabel(const QString& title, qint64 due, qint64 total);

    // "You’re caught up" at 0, else "4 cards due today".
    static QString panelTitle(qint64 dueCount);
    // When the next-card line shows, the date it names: nothing due in the scope, and the scope's
    // earliest due date lies after now.
    static std::optional<QDateTime> nextCardDate(qint64 dueCount, const QList<WorkspaceReviewCard>& scopeCards,
                                                 const QDateTime& now);

    // Statistics.
    static qint64 weeklyTotal(const QList<qint64>& weekly);
    static double barScale(const QList<qint64>& weekly);
    static constexpr double barTrack = 32;
    static constexpr double barStub = 8;
    static double barHeight(const QList<qint64>& weekly, int dayIndex);
    // Monday 0 … Sunday 6.
    static int todayIndex(const QDate& date);
    static QString retentionText(const std::optional<qint64>& percent);
    static QString streakText(qint64 days);
    // The wide row needs 720 points inside 22 points of inset on each side.
    static bool statisticsWide(double panelWidth) { return panelWidth >= 720 + 2 * 22; }

    // Preview cards.
    static constexpr int previewLimit = 4;
    static int deckColumns(double width);
    static QString sideLabel(const WorkspaceReviewCard& card, bool flipped);
    // The side label is drawn in the review green for new cards, on both faces.
    static bool sideLabelAccented(const WorkspaceReviewCard& card) { return card.isNew; }
    static QString trailingNote(const WorkspaceReviewCard& card, bool flipped, const QDateTime& now);
    static QString previewAccessibleLabel(const WorkspaceReviewCard& card, bool flipped);
    // The common card height after a measurement: the ceiling of the tallest card, moved only when it
    // differs from the current one by more than half a point; a measurement of 0 or less changes nothing.
    static double nextPreviewHeight(double current, double tallestMeasured);
};

} // namespace tovan
