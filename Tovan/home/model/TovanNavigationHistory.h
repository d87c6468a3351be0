#pragma once

#include "home/model/HomeDestination.h"

#include <QList>

#include <optional>

namespace tovan {

// A place of the signed-in window: home, or one destination. Home never equals a destination, not
// even the workspace directory.
struct TovanNavigationLocation {
    std::optional<HomeDestination> destination; // absent for home

    static TovanNavigationLocation home() { return {}; }
    static TovanNavigationLocation to(HomeDestination d) { return TovanNavigationLocation{std::move(d)}; }
    bool isHome() const { return !destination.has_value(); }

    friend bool operator==(const TovanNavigationLocation&, const TovanNavigationLocation&) = default;
};

size_t qHash(const TovanNavigationLocation& location, size_t seed = 0) noexcept;

// The browser-like history of the signed-in window: never empty, the index always on an entry, and
// never the same place in two neighbouring entries. Nothing trims it; it is never stored.
struct TovanNavigationHistory {
    QList<TovanNavigationLocation> entries{TovanNavigationLocation::home()};
    qsizetype index = 0;

    const TovanNavigationLocation& current() const { return entries[index]; }
    bool canGoBack() const { return index > 0; }
    bool canGoForward() const { return index < entries.size() - 1; }

    // Pushing the current place changes nothing (forward entries stay); otherwise the forward part
    // goes and the place becomes current.
    void push(const TovanNavigationLocation& location);
    std::optional<TovanNavigationLocation> goBack();
    std::optional<TovanNavigationLocation> goForward();
    // The place shown changed within its screen (a workspace moved to another section): the current
    // entry becomes `location`, so Back and Forward return to it. Forward entries stay. Where the
    // neighbour before or after already is `location`, the two merge into that one entry.
    void restateCurrent(const TovanNavigationLocation& location);

    friend bool operator==(const TovanNavigationHistory&, const TovanNavigationHistory&) = default;
};

} // namespace tovan
