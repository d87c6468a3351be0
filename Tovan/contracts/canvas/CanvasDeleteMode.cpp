/*
 * Maps CanvasDeleteMode to and from its raw strings. rawValue feeds both fromRawValue and the
 * enum's qHash, while decode has its own table, so a new mode has to be added to allCases,
 * rawValue and that table together.
 */
#include "contracts/canvas/CanvasDeleteMode.h"

#include <QHash>

namespace tovan::canvasDeleteMode {

const QList<CanvasDeleteMode>& allCases()
{
    static const QList<CanvasDeleteMode> cases{CanvasDeleteMode::subtree, CanvasDeleteMode::promote,
                                               CanvasDeleteMode::detach};
    return cases;
}

QString rawValue(CanvasDeleteMode mode)
{
    switch (mode) {
    case CanvasDeleteMode::subtree: return QStringLiteral("subtree");
    case CanvasDeleteMode::promote: return QStringLiteral("promote");
    case CanvasDeleteMode::detach: return QStringLiteral("detach");
    }
    // Reached only by a value outside the three enumerators, which gives a null string.
    return {};
}

std::optional<CanvasDeleteMode> fromRawValue(const QString& raw)
{
    // Searching through rawValue keeps this the exact inverse of it: "detach" fails against
    // subtree and promote and matches third, while "Detach" matches nothing.
    for (CanvasDeleteMode mode : allCases())
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

CanvasDeleteMode decode(const JsonValueRef& ref)
{
    return ref.enumeration<CanvasDeleteMode>({{"subtree", CanvasDeleteMode::subtree},
                                              {"promote", CanvasDeleteMode::promote},
                                              {"detach", CanvasDeleteMode::detach}});
}

} // namespace tovan::canvasDeleteMode
