#pragma once
// The table of a program made of several test sources (see registre.h).

namespace nuvra_tests {
using Entree = int (*)(int, char **);
// Adds the entry of a source to the program's table, under the source's
// file name without its folder and extension.
struct Inscription
{
    Inscription(const char *source, Entree entree);
};
} // namespace nuvra_tests
