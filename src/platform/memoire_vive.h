#pragma once
// Large buffers of working memory. An organisation's movements are held in
// one buffer of tens of megabytes; touched page by page, a new buffer costs a
// fault per 4 KiB page (over 10 µs each on the machines measured: more than
// filling it). Where the system has large pages, such a buffer is asked to
// be backed by them: a few hundred faults instead of thousands.

#include <cstddef>

namespace memoire_vive {

// Asks that the not yet touched memory [debut, debut + octets) be backed by
// large pages when the system offers them; does nothing elsewhere, or for a
// buffer under a few megabytes.
void preferGrandesPages(void *debut, std::size_t octets);

} // namespace memoire_vive
