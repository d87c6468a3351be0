/*
 * Gives each workspace mode its stored text, its title and its symbol name, and reads the stored
 * text back. The three switches are independent, so a new mode needs a case in each one. Titles
 * can be reworded freely as far as fromRaw is concerned, because it compares only with rawValue.
 */
#include "canvas/model/CanvasWorkspaceMode.h"

namespace tovan::canvasWorkspaceMode {

QString rawValue(CanvasWorkspaceMode mode)
{
    switch (mode) {
    case CanvasWorkspaceMode::canvas: return QStringLiteral("canvas");
    case CanvasWorkspaceMode::sources: return QStringLiteral("sources");
    case CanvasWorkspaceMode::notes: return QStringLiteral("notes");
    case CanvasWorkspaceMode::principles: return QStringLiteral("principles");
    case CanvasWorkspaceMode::mindMap: return QStringLiteral("mindMap");
    }
    // Reached only by a value outside the listed modes, which yields an empty text.
    return {};
}

std::optional<CanvasWorkspaceMode> fromRaw(const QString& raw)
{
    // The match is exact: "mindMap" is found, but the title "Mind Map" is not. A mode left out of
    // allCases could be written but not read back.
    for (CanvasWorkspaceMode mode : allCases)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

QString title(CanvasWorkspaceMode mode)
{
    switch (mode) {
    case CanvasWorkspaceMode::canvas: return QStringLiteral("Canvas");
    case CanvasWorkspaceMode::sources: return QStringLiteral("Sources");
    case CanvasWorkspaceMode::notes: return QStringLiteral("Notes");
    case CanvasWorkspaceMode::principles: return QStringLiteral("First Principles");
    case CanvasWorkspaceMode::mindMap: return QStringLiteral("Mind Map");
    }
    return {};
}

QString symbol(CanvasWorkspaceMode mode)
{
    switch (mode) {
    case CanvasWorkspaceMode::canvas: return QStringLiteral("house");
    case CanvasWorkspaceMode::sources: return QStringLiteral("doc.text");
    case CanvasWorkspaceMode::notes: return QStringLiteral("note.text");
    case CanvasWorkspaceMode::principles: return QStringLiteral("lightbulb");
    case CanvasWorkspaceMode::mindMap: return QStringLiteral("point.3.connected.trianglepath.dotted");
    }
    return {};
}

} // namespace tovan::canvasWorkspaceMode
