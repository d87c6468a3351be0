#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// What an open notebook shows: the canvas alone, or beside a source, its notes, its first
// principles, or the mind map. The raw values are stored and compared as written.
enum class CanvasWorkspaceMode { canvas, sources, notes, principles, mindMap };

namespace canvasWorkspaceMode {
inline constexpr std::array<CanvasWorkspaceMode, 5> allCases{CanvasWorkspaceMode::canvas, CanvasWorkspaceMode::sources,
                                                             CanvasWorkspaceMode::notes, CanvasWorkspaceMode::principles,
                                                             CanvasWorkspaceMode::mindMap};
// The floating switcher's ring, in stop order; no switcher offers principles.
inline constexpr std::array<CanvasWorkspaceMode, 4> ringModes{CanvasWorkspaceMode::canvas, CanvasWorkspaceMode::sources,
                                                              CanvasWorkspaceMode::notes, CanvasWorkspaceMode::mindMap};
// The docked menu's modes, right to left along its fan.
inline constexpr std::array<CanvasWorkspaceMode, 4> dockedMenuModes{CanvasWorkspaceMode::mindMap, CanvasWorkspaceMode::notes,
                                                                    CanvasWorkspaceMode::sources, CanvasWorkspaceMode::canvas};

QString rawValue(CanvasWorkspaceMode mode);
std::optional<CanvasWorkspaceMode> fromRaw(const QString& raw); // exact, case-sensitive
// The one place where the switchers' texts and symbols live.
QString title(CanvasWorkspaceMode mode);
QString symbol(CanvasWorkspaceMode mode);
} // namespace canvasWorkspaceMode

inline size_t qHash(CanvasWorkspaceMode mode, size_t seed = 0) { return qHash(canvasWorkspaceMode::rawValue(mode), seed); }

// How the notebook-mode switcher is presented: floating at a window corner, or docked in the composer.
enum class CanvasModeSwitcherPresentation { external, compact };

inline size_t qHash(CanvasModeSwitcherPresentation presentation, size_t seed = 0)
{
    return ::qHash(int(presentation), seed);
}

} // namespace tovan
