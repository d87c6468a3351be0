#pragma once

class QWidget;

namespace tovan {

class ActivityGrid;

// The calendar's painted days as a screen reader finds them: the grid is a list, each day an item
// named as its tooltip reads, focused while the keyboard is on it.
namespace activityGridAccessible {

// Presents `grid` so (once per grid, from its constructor).
void install(ActivityGrid* grid);
// Tells assistive technology that the keyboard is now on the day at `dayIndex`.
void announceFocusedDay(ActivityGrid* grid, int dayIndex);

} // namespace activityGridAccessible

} // namespace tovan
