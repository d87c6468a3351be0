#pragma once

#include "canvas/model/CanvasViewport.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/PrincipleEvidenceState.h"
#include "mindmap/model/MindMapLayout.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovan {

class FirstPrinciplesMindMapViewModel;

// What the map's title block shows, derived from the view model.
struct MindMapHeaderValues {
    QString notebookTitle;
    QString mapTitle;
    qsizetype conceptCount = 0;
    qsizetype demonstratedCount = 0;
    qsizetype gapCount = 0;

    bool operator==(const MindMapHeaderValues&) const = default;

    static MindMapHeaderValues of(const FirstPrinciplesMindMapViewModel& model, const QDateTime& now);

    // The one root's title, else the notebook's, then ", from first principles". A principle whose
    // parent names no principle of the list is a root.
    static QString titleFor(const QList<CanvasPrinciple>& topics, const QString& notebookTitle);
    // Distinct principles with an open or exploring gap (the snapshot id when the link is gone).
    static qsizetype activeGapCount(const QList<CanvasLearningGap>& gaps);
    // "12 concepts  ·  3 demonstrated  ·  1 gap".
    QString countsLine() const;
    QString accessibilityLabel() const;
};

namespace mindMapScreenGeometry {
constexpr double compactWidthBelow = 1050;
constexpr double legendMinimumWidth = 700;
constexpr double legendMinimumHeight = 500;
constexpr double errorBannerWidthLimit = 560;

inline bool isCompact(double width) { return width < compactWidthBelow; }
inline bool showsLegend(QSizeF size)
{
    return size.width() >= legendMinimumWidth && size.height() >= legendMinimumHeight;
}
// At most 560 and 40 short of the available width (never negative).
double errorBannerMaximumWidth(double availableWidth);
} // namespace mindMapScreenGeometry

// The centred card shown while a map has no concepts.
struct MindMapStateCardContent {
    enum class State { busy, failed, empty };
    State state = State::empty;
    bool building = false;     // busy because a generation runs (here or on the backend)
    bool showsWarning = false; // an error is set, busy or not
    QString title;
    QString body;

    bool operator==(const MindMapStateCardContent&) const = default;

    static MindMapStateCardContent of(bool isRefreshing, bool isGenerating, bool serverGenerationInProgress,
                                      const std::optional<QString>& errorMessage);
    static MindMapStateCardContent of(const FirstPrinciplesMindMapViewModel& model);

    static QString eyebrow() { return QStringLiteral("FIRST PRINCIPLES"); }
    static QString symbol(bool warning)
    {
        return warning ? QStringLiteral("exclamationmark.triangle")
                       : QStringLiteral("point.3.connected.trianglepath.dotted");
    }
    static QString tryAgainTitle() { return QStringLiteral("Try again"); }
    static QString spinnerLabel() { return QStringLiteral("Preparing mind map"); }
};

// The derived texts and looks of one concept card.
namespace mindMapNode {
constexpr double countLineMinimumZoom = 0.52;
constexpr double controlMinimumZoom = 0.54;

inline bool showsCountLine(double zoom) { return zoom >= countLineMinimumZoom; }
inline bool hasControl(bool hasChildren, double zoom) { return hasChildren && zoom >= controlMinimumZoom; }
// The control keeps its place but is seen only while hovered, selected or collapsed.
inline bool controlVisible(bool hovering, bool selected, qsizetype collapsedCount)
{
    return hovering || selected || collapsedCount >= 1;
}

QString stateName(PrincipleEvidenceState state);
// What the map's cards, hover card, focus banner, search rows, tooltips and spoken labels show of a
// concept's title: its first
// 1,000 characters (a card and the hover card show two lines), with "…" when the title runs on.
// The concept keeps its whole title.
constexpr qsizetype shownTitleLimit = 1000;
QString shownTitle(const QString& title);
// "TARGET CONCEPT" at depth 0, else the state name in capitals.
QString caption(PrincipleEvidenceState state, qint64 depth);
QString countText(qint64 depth, qsizetype descendantCount, qsizetype evidenceCount);
QString controlTooltip(const QString& title, qsizetype collapsedCount);
QString controlAccessibilityLabel(const QString& title, qsizetype collapsedCount);
QString accessibilityLabel(const QString& title, PrincipleEvidenceState state, bool hasGap);
inline QString accessibilityHint() { return QStringLiteral("Select to inspect this concept"); }
// The title reads secondary only for an unmet concept without a gap.
inline bool titleIsSecondary(PrincipleEvidenceState state, bool hasGap)
{
    return state == PrincipleEvidenceState::notEncountered && !hasGap;
}

struct Border {
    QColor color;
    double width = 1;
    bool operator==(const Border&) const = default;
};
// Yellow while it matches the search, else the state colour; wider when selected.
Border border(const QColor& stateColour, const QColor& yellow, bool highlighted, bool selected);
} // namespace mindMapNode

// The curves from parents to children, in the map area's points under a viewport.
struct MindMapEdge {
    QUuid childID;
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;
    qint64 branchIndex = 0;

    bool operator==(const MindMapEdge&) const = default;

    // One per placed point whose parent is placed too; in layout order. A point in `anchors` is
    // taken there instead (where a moving layout has it at the moment).
    static QList<MindMapEdge> of(const MindMapLayout& layout, const CanvasViewport& viewport,
                                 const QHash<QUuid, CanvasWorldPoint>& anchors = {});
    static MindMapEdge between(const MindMapLayoutPoint& parent, const MindMapLayoutPoint& child,
                               const CanvasViewport& viewport);
    // max(zoom × 1.15, 0.8).
    static double strokeWidth(double zoom);
    // The branch colour of the index's low three bits, 0.46 opaque in dark and 0.42 in light.
    static QColor colour(qint64 branchIndex, bool dark);
    static QColor branchColour(qint64 branchIndex);
};

} // namespace tovan
