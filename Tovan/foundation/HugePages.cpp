/*
 * Asks Linux to use huge pages for the aligned 2 MiB stretches inside a buffer; elsewhere it does
 * nothing.
 */
#include "foundation/HugePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tovan {

void preferHugePages(const void* data, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (bytes < 2 * huge)
        return;
    // Start rounds up, end down, sparing neighbouring memory: 5 MiB at address 3 MiB gives 4 to 8
    // MiB.
    const std::uintptr_t begin = (std::uintptr_t(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure changes nothing
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace tovan
