#pragma once

namespace tovan::memory {

// Freed blocks of a megabyte and more go back to the system at once, and an arena keeps at most
// 8 MB free at its top. Left to itself glibc raises both bounds after each large block freed (up
// to 32 MB, and twice that kept at each thread arena's top): a long text opened and closed left
// a few hundred megabytes resident that the next one added to. Called first thing in main().
void handBackLargeBlocks();

} // namespace tovan::memory
