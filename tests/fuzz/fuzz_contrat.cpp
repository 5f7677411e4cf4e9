// Any bytes, read as the test server reads a request's body and as both
// gates read a row: the nesting counted on the raw text equals the nesting
// of the parsed value (up to the limit past which the raw count stops),
// the size measured without writing equals the compact text's, and the row
// check of every declared table, as an insert and as a change of the same
// value over itself and over an empty row, answers without throwing or
// recursing.

#include "base/contrat_donnees.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void verifier(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille)
{
    const std::string_view texte(reinterpret_cast<const char *>(donnees), taille);
    const int limite = contrat::kProfondeur + 1;
    const int brute = contrat::profondeurBrute(texte, limite);
    // The library writes a value back recursively: the deepest inputs are
    // read raw only, as the server reads them before anything parses them.
    if (contrat::profondeurBrute(texte, 512) > 512)
        return 0;
    const Json v = Json::parse(texte.begin(), texte.end(), nullptr, false);
    if (v.is_discarded())
        return 0;
    const int profondeur = contrat::profondeur(v);
    verifier(brute > limite ? profondeur > limite : brute == profondeur);
    try {
        verifier(contrat::tailleJson(v) == qsizetype(v.dump().size()));
    } catch (const Json::exception &) {
        // A text that is not UTF-8 is not dumped; the measure still holds
        // for any other value.
    }
    const Json vide = Json::object();
    for (const contrat::Table &t : contrat::tables()) {
        (void)contrat::refusLigne(t.nom, v);
        (void)contrat::refusLigne(t.nom, v, &v);
        (void)contrat::refusLigne(t.nom, v, &vide);
        if (v.is_array())
            for (const Json &ligne : v)
                (void)contrat::refusLigne(t.nom, ligne, &vide);
    }
    (void)contrat::refusParametres("*", v);
    return 0;
}
