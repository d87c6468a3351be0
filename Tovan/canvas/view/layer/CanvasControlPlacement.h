#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/CanvasViewport.h"
#include "ui-kit/TovanDropdownMenuOption.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QUuid>

#include <optional>

namespace tovan {

// Where the controls beside the cards stand and what they offer: the branch junctions of the
// overview and the parent and child navigation of the focus. Pure.
namespace canvasControlPlacement {

inline constexpr double junctionDiameter = 20;
inline constexpr double navigationSize = 40;
inline constexpr double navigationGap = 22; // half a control plus 2 points clear of the card

struct Junction {
    QUuid questionID;
    CanvasWorldPoint anchor; // canvas units: the middle of the card's outer edge
    bool collapsed = false;
    bool operator==(const Junction&) const = default;
};

// One junction per question that is somebody's parent in the parent map and has a visible node, in
// the questions' order.
QList<Junction> junctions(const QList<CanvasQuestion>& questions, const CanvasIdMap<CanvasNodeLayout>& visibleNodes,
                          const CanvasIdMap<double>& directions, const QSet<QUuid>& collapsed);
// The same over a parent map the caller already holds (CanvasLayoutAlgorithm::parentMap of the questions).
QList<Junction> junctions(const QList<CanvasQuestion>& questions, const QHash<QUuid, QUuid>& parents,
                          const CanvasIdMap<CanvasNodeLayout>& visibleNodes, const CanvasIdMap<double>& directions,
                          const QSet<QUuid>& collapsed);

QString junctionHelpText(bool collapsed);
QString junctionAccessibilityLabel(bool collapsed, const QString& questionText);
QString junctionSymbol(bool collapsed);

struct Navigation {
    QPointF parentCenter; // screen points
    QPointF childCenter;
    std::optional<CanvasQuestion> parent; // shown only when loaded
    QList<CanvasQuestion> children;       // every direct child, hidden ones included
    double side = 1;

    QString parentSymbol() const { return side >= 0 ? QStringLiteral("arrow.left") : QStringLiteral("arrow.right"); }
    QString childSymbol() const { return side > 0 ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"); }
    QString parentHelpText() const;
    QString childHelpText() const; // for one child or for several
    TovanDropdownMenuConfiguration childMenu() const; // for several children; `select` left empty
};

// Nothing when no question is expanded or its node is not visible.
std::optional<Navigation> navigation(const QList<CanvasQuestion>& questions,
                                     const CanvasIdMap<CanvasNodeLayout>& visibleNodes,
                                     const CanvasIdMap<double>& directions, const std::optional<QUuid>& expandedID,
                                     const CanvasViewport& viewport);

TovanDropdownMenuOption childMenuOption(const CanvasQuestion& child);
// The question to open for a chosen row: its id text parsed strictly; nothing for a cleared choice.
std::optional<QUuid> childOptionQuestion(const std::optional<QString>& id);

} // namespace canvasControlPlacement

} // namespace tovan
