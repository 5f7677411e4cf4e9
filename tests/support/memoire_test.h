#pragma once
// The process's resident memory, for the tests of what is given back to
// the system and faulted in again.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// A left page's memory: blocks written in the middle of the heap, under one
// still held after them, so that the heap's top cannot shrink by itself.
struct TasTroue
{
    static constexpr int kBlocs = 16384;
    static constexpr size_t kTaille = 4000; // under the size the allocator maps apart

    std::vector<char *> blocs = std::vector<char *>(kBlocs);
    char *garde = nullptr;

    TasTroue()
    {
        for (char *&b : blocs)
            if ((b = static_cast<char *>(std::malloc(kTaille))))
                std::memset(b, 1, kTaille);
        if ((garde = static_cast<char *>(std::malloc(kTaille))))
            std::memset(garde, 2, kTaille);
    }
    ~TasTroue()
    {
        libererBlocs();
        std::free(garde);
    }
    TasTroue(const TasTroue &) = delete;
    TasTroue &operator=(const TasTroue &) = delete;

    bool alloue() const
    {
        for (char *b : blocs)
            if (!b)
                return false;
        return garde != nullptr;
    }
    // The page left: its blocks freed, the one after them kept.
    void libererBlocs()
    {
        for (char *&b : blocs) {
            std::free(b);
            b = nullptr;
        }
    }
};

} // namespace memoire_test
