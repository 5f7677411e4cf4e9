#pragma once
// The names of generated rows: a prefix and a number ("m12", "Membre 12").

#include <string>
#include "support/numerote.h"

// Built by appending: the insertion at the front that numerote("m", n)
// inlines draws a false -Wrestrict from GCC 12 at -O3.
inline std::string numerote(const char *prefixe, long long n)
{
    std::string s(prefixe);
    s += std::to_string(n);
    return s;
}
