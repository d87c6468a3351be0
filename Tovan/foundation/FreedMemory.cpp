#include "foundation/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovan::memory {

void handBackLargeBlocks()
{
#if defined(__GLIBC__)
    // Setting either bound also stops glibc from moving them.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

} // namespace tovan::memory
