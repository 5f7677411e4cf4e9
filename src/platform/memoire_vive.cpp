#include "platform/memoire_vive.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void memoire_vive::preferGrandesPages(void *debut, std::size_t octets)
{
#if defined(MADV_HUGEPAGE)
    // Only the whole 2 MiB extents inside the buffer can be large pages.
    constexpr std::uintptr_t kGrande = std::uintptr_t(2) << 20;
    const auto d = reinterpret_cast<std::uintptr_t>(debut);
    const std::uintptr_t a = (d + kGrande - 1) & ~(kGrande - 1);
    const std::uintptr_t b = (d + octets) & ~(kGrande - 1);
    if (b > a)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#else
    // Windows gives large pages only to a process holding the lock-memory
    // privilege: buffers there stay on ordinary pages.
    (void)debut;
    (void)octets;
#endif
}
