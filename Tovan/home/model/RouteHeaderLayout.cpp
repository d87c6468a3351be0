/*
 * Works out header insets, widths and breadcrumb text from plain measurements and names, keeping
 * no state between calls.
 */
#include "home/model/RouteHeaderLayout.h"

#include <algorithm>

namespace tovan::routeHeader {

Insets globalHeaderInsets(bool fullScreen, double leading, double trailing)
{
    // In a window, buttons ending at 70 put the header's start at 82; buttons measuring 0 give 12.
    return {std::max(fullScreen ? leading : trailing + 12, kMinimumLeading), 4, 0};
}

Insets topNavigationInsets(double leading)
{
    return {std::max(leading, kMinimumLeading), 16, 8};
}

double layoutWidth(double windowWidth, double edgeToEdgeInset)
{
    return std::max(windowWidth - 2 * edgeToEdgeInset, 0.0);
}

bool usesCompactSearchLauncher(double windowWidth)
{
    return windowWidth < kCompactLauncherBelow;
}

QList<BreadcrumbPart> breadcrumbParts(const QString& accountName, const std::optional<QString>& contextName)
{
    using Role = BreadcrumbPart::Role;
    QList<BreadcrumbPart> parts{{Role::account, accountName, !contextName}};
    if (!contextName)
        return parts;
    // Only a slash with a space on each side splits, so "AC/DC" stays whole. "Bio / Cells" gives
    // five parts, the last emphasized; a present but empty context still adds a separator and one
    // empty segment.
    const QStringList segments = contextName->split(QStringLiteral(" / "));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        parts.push_back({Role::separator, QStringLiteral("/"), false});
        parts.push_back({Role::segment, segments[i], i == segments.size() - 1});
    }
    return parts;
}

QString breadcrumbAccessibleName(const QString& accountName, const std::optional<QString>& contextName)
{
    return contextName ? accountName + QStringLiteral(", ") + *contextName : accountName;
}

} // namespace tovan::routeHeader
