// Any bytes as a stored chunk of movements. First as the offsets and rows of
// a chunk (their number from the first byte) under a header made right for
// them, so that the checksum lets the checks behind it be reached; then the
// bytes as they stand, header included, as a chunk read from the disk. A
// chunk is refused, or sound: whatever is accepted is read back entirely
// (every value made JSON again) and cut again into the very same bytes.

#include "base/lignes.h"
#include "base/lignes_compactes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const std::uint64_t kMarque = compact::marqueDe("org_fuzz");

void essayer(const compact::EnTeteMorceau &e, const compact::Octet *decalages, const compact::Octet *lignes)
{
    compact::Assembleur a({}, e.lignes, e.octets);
    compact::Octet *place = a.place(e.octets);
    if (!place)
        return;
    std::memcpy(place, lignes, e.octets);
    if (!a.ajouter(e, decalages, kMarque, 0).isEmpty())
        return;
    if (!a.complet())
        __builtin_trap();
    const Json bloc = a.fin();
    const Lignes l(bloc);
    if (l.size() != e.lignes)
        __builtin_trap();
    for (const Valeur v : l)
        (void)v.enJson();
    std::string s;
    compact::ecrireMorceau(compact::vueDe(bloc), 0, l.size(), kMarque, 0, s);
    const size_t table = 4 * size_t(e.lignes);
    if (s.size() != compact::kEnTeteMorceau + table + e.octets
        || std::memcmp(s.data() + compact::kEnTeteMorceau, decalages, table) != 0
        || std::memcmp(s.data() + compact::kEnTeteMorceau + table, lignes, e.octets) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 1) {
        const std::uint32_t n = data[0] % 16 + 1;
        if (size >= 1 + 4 * size_t(n)) {
            const compact::Octet *decalages = data + 1;
            const compact::Octet *lignes = decalages + 4 * size_t(n);
            compact::EnTeteMorceau e;
            e.version = compact::kVersionMorceau;
            e.marque = kMarque;
            e.index = 0;
            e.lignes = n;
            e.octets = std::uint32_t(size - 1 - 4 * size_t(n));
            e.somme = compact::somme(lignes, e.octets, compact::somme(decalages, 4 * size_t(n), 0));
            essayer(e, decalages, lignes);
        }
    }
    compact::EnTeteMorceau e;
    if (size >= compact::kEnTeteMorceau && compact::lireEnTete(data, e) && e.taille() == size)
        essayer(e, data + compact::kEnTeteMorceau, data + compact::kEnTeteMorceau + 4 * size_t(e.lignes));
    return 0;
}
