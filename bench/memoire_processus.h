#pragma once
// The process's resident memory, for the benchmarks that print the memory a
// step takes: the present size, and a peak that can be started anew before
// the step.
#include <sys/resource.h>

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
