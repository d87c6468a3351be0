#pragma once

#include <cstddef>

namespace tovan {

// Asks for the fresh memory of a large buffer (not yet touched) to be faulted in 2 MB pages where
// the system offers them: on some machines first touches of 4 KB pages cost more than the work
// that fills them. A hint only; no effect on buffers under 4 MB.
void preferHugePages(const void* data, std::size_t bytes);

} // namespace tovan
