/*
 * Moves an index through a list of visited places. Entries are read at the index without a check,
 * so each change to the list must leave the index on an entry.
 */
#include "home/model/TovanNavigationHistory.h"

namespace tovan {

size_t qHash(const TovanNavigationLocation& location, size_t seed) noexcept
{
    seed = QtPrivate::QHashCombine()(seed, ::qHash(location.destination ? 1u : 0u));
    if (location.destination)
        seed = qHash(*location.destination, seed);
    return seed;
}

void TovanNavigationHistory::push(const TovanNavigationLocation& location)
{
    if (entries[index] == location)
        return;
    // Cuts the forward entries: at index 1 of four, two remain and the new one lands at index 2.
    entries.resize(index + 1);
    entries.append(location);
    index = entries.size() - 1;
}

std::optional<TovanNavigationLocation> TovanNavigationHistory::goBack()
{
    if (index <= 0)
        return std::nullopt;
    --index;
    return entries[index];
}

std::optional<TovanNavigationLocation> TovanNavigationHistory::goForward()
{
    if (index >= entries.size() - 1)
        return std::nullopt;
    ++index;
    return entries[index];
}

void TovanNavigationHistory::restateCurrent(const TovanNavigationLocation& location)
{
    if (entries[index] == location)
        return;
    if (index > 0 && entries[index - 1] == location) {
        entries.removeAt(index);
        --index;
        return;
    }
    if (index + 1 < entries.size() && entries[index + 1] == location) {
        // The index stays put, because the removal shifts the matching next entry into its place.
        entries.removeAt(index);
        return;
    }
    entries[index] = location;
}

} // namespace tovan
