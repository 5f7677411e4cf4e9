#pragma once
// The process's resident memory, for the benchmarks that print the memory a
// step takes: the present size, and a peak that can be started anew before
// the step.
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <string>

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
inline long statutKo(const char *cle)
{
    std::ifstream f("/proc/self/status");
    const std::string debut = std::string(cle) + ':';
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(debut, 0) == 0)
            return std::stol(ligne.substr(debut.size()));
    return -1;
}

// The page faults the calling thread took so far (each a page of memory
// the system gave it), the minor ones: those that read no disk.
inline long fautesDuFil()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return long(u.ru_minflt);
}

// Starts a new peak of the resident size from the current one; false when
// the system does not allow it (the peak is then the process's own).
inline bool remettrePic()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return bool(f);
}

// The peak resident size in kB since the start or the last remettrePic().
inline long picKo()
{
    const long hwm = statutKo("VmHWM");
    if (hwm >= 0)
        return hwm;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// What the system takes, in microseconds, to give the process one page
// (4 KiB) of new memory: the first write to each page of 64 MiB freshly
// mapped, the best of three. Decoding builds hundreds of MB of new values:
// on a virtual machine where a fault costs ten times what it costs on the
// hardware, those faults are a large part of what a benchmark measures.
#include <sys/mman.h>
#include <algorithm>
#include <chrono>

inline double coutPageNeuveUs()
{
    constexpr size_t taille = size_t(64) << 20, page = 4096;
    double meilleur = -1;
    for (int i = 0; i < 3; ++i) {
        void *p = mmap(nullptr, taille, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return -1;
        volatile char *c = static_cast<char *>(p);
        const auto debut = std::chrono::steady_clock::now();
        for (size_t o = 0; o < taille; o += page)
            c[o] = 1;
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count();
        munmap(p, taille);
        const double parPage = us / double(taille / page);
        meilleur = meilleur < 0 ? parPage : std::min(meilleur, parPage);
    }
    return meilleur;
}

// The bytes the C library's allocator has handed out and not had back, in
// kB (what the program still holds, apart from the free memory the
// allocator keeps); -1 where it does not tell.
inline long tasOccupeKo()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
#else
    return -1;
#endif
}
