#pragma once
// The reference parse of the benchmarks that measure against simdjson: a
// walk of every value of a parsed text, so that the parse cannot stop at
// the surface.
#ifdef NUVRA_SIMDJSON
#include <simdjson.h>

#include <cstddef>

// The number of values under e, e included.
inline size_t parcourirSimdjson(simdjson::dom::element e)
{
    size_t n = 1;
    if (auto a = e.get_array(); !a.error()) {
        for (auto x : a.value_unsafe())
            n += parcourirSimdjson(x);
    } else if (auto o = e.get_object(); !o.error()) {
        for (auto champ : o.value_unsafe())
            n += parcourirSimdjson(champ.value);
    }
    return n;
}
#endif
