#pragma once
// Large buffers of working memory. An organisation's movements are held in
// one buffer of tens of megabytes, their views in buffers of megabytes;
// touched page by page, a new buffer costs a fault per 4 KiB page (over
// 10 µs each on the machines measured: more than filling it). Where the
// system has large pages, such a buffer is asked to be backed by them: a
// few dozen faults instead of thousands.

#include <cstddef>

namespace memoire_vive {

// The capacity to ask for a buffer of at least that many bytes, so that the
// memory the allocator maps for it is whole large pages (2 MiB each, at a
// 2 MiB boundary): a buffer of megabytes is then backed by large pages from
// its first byte to its last, not only in the middle. The size itself under
// a few megabytes, or where nothing is gained.
std::size_t capacitePourGrandesPages(std::size_t octets);

// Asks that the not yet touched memory [debut, debut + octets) be backed by
// large pages when the system offers them; does nothing elsewhere, or for a
// buffer under a few megabytes.
void preferGrandesPages(void *debut, std::size_t octets);

// Gives the system back the free memory that the allocator keeps for later
// (after a page holding hundreds of megabytes is left, say). Costs a walk
// of the heaps: called once a large holder is gone, not per allocation.
void rendreAuSysteme();

} // namespace memoire_vive
