#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tovan::routeHeader {

constexpr double kGlobalHeaderHeight = 48;
constexpr double kTopNavigationHeight = 72;
constexpr double kCompactLauncherBelow = 760;
// Window buttons outside the content measure 0; the rows still keep this far from the window's edge.
constexpr double kMinimumLeading = 12;

struct Insets {
    double leading = 0;
    double trailing = 0;
    double top = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

// The global header clears the window buttons: at their leading edge in full screen, else 12 past
// their trailing edge, never nearer the window's edge than 12; 4 at the trailing side.
Insets globalHeaderInsets(bool fullScreen, double buttonsLeadingEdge, double buttonsTrailingEdge);
// The top navigation lines up with the window buttons' leading edge, never nearer than 12.
Insets topNavigationInsets(double buttonsLeadingEdge);
// The width a screen lays a header out in: its inset content width, never negative.
double layoutWidth(double windowWidth, double edgeToEdgeInset);
bool usesCompactSearchLauncher(double windowWidth);

// One piece of the breadcrumb, left to right.
struct BreadcrumbPart {
    enum class Role { account, separator, segment };
    Role role;
    QString text;
    bool emphasized = false; // the last segment: semibold in the primary colour
    friend bool operator==(const BreadcrumbPart&, const BreadcrumbPart&) = default;
};

// The account, then a "/" and each " / "-separated segment of the context.
QList<BreadcrumbPart> breadcrumbParts(const QString& accountName, const std::optional<QString>& contextName);
// The account, then ", " and the whole context when there is one.
QString breadcrumbAccessibleName(const QString& accountName, const std::optional<QString>& contextName);

} // namespace tovan::routeHeader
