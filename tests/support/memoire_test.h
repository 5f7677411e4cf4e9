#pragma once
// The process's resident memory, for the tests of what is given back to
// the system and faulted in again.

#include <fstream>
#include <string>

namespace memoire_test {

// The resident size in kB, from /proc (-1 elsewhere: the test then skips).
inline long residentKo()
{
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0)
            return std::stol(ligne.substr(6));
    return -1;
}

} // namespace memoire_test
