#pragma once

#include "contracts/canvas/PrincipleEvidenceState.h"
#include "mindmap/model/MindMapNodeMark.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {
class FirstPrinciplesMindMapViewModel;
}

namespace tovan::mindMapToolbar {

inline constexpr double zoomOutFactor = 0.86;
inline constexpr double zoomInFactor = 1.16;
inline constexpr int maximumResultRows = 6;

// Hover identifiers of the controls, compared exactly.
inline const QString closeControl = QStringLiteral("close");
inline const QString branchesControl = QStringLiteral("branches");
inline const QString fitControl = QStringLiteral("Fit map to window");
inline const QString resetControl = QStringLiteral("Reset view");
inline const QString searchControl = QStringLiteral("Search map");
inline const QString zoomOutControl = QStringLiteral("Zoom out");
inline const QString zoomInControl = QStringLiteral("Zoom in");
inline const QString appearanceControl = QStringLiteral("appearance");

struct ControlFace {
    QString symbol;
    QString label;
    bool operator==(const ControlFace&) const = default;
};

// The first control: expand when every branch is collapsed, else collapse.
ControlFace branchesFace(bool allBranchesCollapsed);
// The appearance switch offers light only while the stored preference is "dark".
ControlFace appearanceFace(const QString& storedAppearance);
// "dark" becomes "light"; anything else, unknown values included, becomes "dark".
QString nextAppearance(const QString& storedAppearance);

// The zoom times 100, halves away from zero, then "%".
QString zoomPercentage(double zoom);

// Hover bookkeeping: entering takes the control; a leave clears it only while it still holds it.
struct HoverState {
    std::optional<QString> hoveredControl;
    std::optional<QString> hoveredCaption;

    void enter(const QString& control, bool hasCaption, const QString& caption);
    void leave(const QString& control, bool hasCaption, const QString& caption);
    bool operator==(const HoverState&) const = default;
};

// The search panel: the clear button while the untrimmed text is not empty; results or the empty
// row only when the trimmed text is not empty.
bool showsClearButton(const QString& searchText);
bool showsResultArea(const QString& searchText);

// One result row.
struct ResultRow {
    QUuid id;
    QString title;
    PrincipleEvidenceState state = PrincipleEvidenceState::notEncountered;
    bool hasGap = false;

    bool operator==(const ResultRow&) const = default;

    MindMapNodeMark::Kind markKind() const;
    // "GAP" with a gap, else the state's label in capitals.
    QString tag() const;
    // "Open <title>, learning gap" or "Open <title>, <state label>".
    QString accessibleLabel() const;
};

// The rows of the first six result ids; an id whose concept is gone gives no row.
QList<ResultRow> resultRows(const FirstPrinciplesMindMapViewModel& model, const QDateTime& now);

} // namespace tovan::mindMapToolbar
