// Any bytes, cut at each line break into the texts of stored rows, read as a
// copy's movements are read, into a block of rows, and by the JSON library
// as one list. The two readings refuse the same rows, or give the same
// values (same kinds of numbers, same keys in the same order), without the
// fast decoder's path and, for one input in eight (chosen by its bytes, so
// that a failing input fails again), with it. The fast path is reached by
// one row made once that carries the list past the decoder's threshold,
// after the input's rows. A quarter of a megabyte read that way costs tens
// of times a small input: repeating each input to that size made every run
// that slow, and the target tried a few inputs a second.

#include "base/erreurs.h"
#include "base/json_lots.h"
#include "base/lignes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string genres(const Json &v)
{
    std::string r(1, char('0' + int(v.type())));
    if (v.is_structured())
        for (const Json &x : v)
            r += genres(x);
    return r;
}

// The rows as the JSON library reads them joined into one list; none when
// that is not exactly one value per row.
std::optional<Json> enValeurs(const std::vector<std::string> &lignes)
{
    // The JSON library stops at a NUL byte, which is never JSON: the
    // program's reader refuses such a text.
    for (const std::string &l : lignes)
        if (l.find('\0') != std::string::npos)
            return std::nullopt;
    std::string joint = "[";
    for (size_t i = 0; i < lignes.size(); ++i)
        joint += (i ? "," : "") + lignes[i];
    joint += ']';
    try {
        Json l = Json::parse(joint);
        if (l.size() != lignes.size())
            return std::nullopt;
        return l;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<Json> enBloc(const std::vector<std::string> &lignes)
{
    try {
        compact::Ecrivain bloc;
        json::ListeParLots l(bloc);
        for (const std::string &t : lignes)
            l.ajouter(t);
        l.fin();
        const Json b = bloc.fin();
        return Lignes(b).copie();
    } catch (const ErreurDecodage &) {
        return std::nullopt;
    }
}

void memes(const Json &a, const Json &b)
{
    if (a.dump(-1, ' ', false, Json::error_handler_t::replace) != b.dump(-1, ' ', false, Json::error_handler_t::replace)
        || genres(a) != genres(b))
        __builtin_trap();
}

void comparer(const std::vector<std::string> &lignes)
{
    const std::optional<Json> a = enValeurs(lignes), b = enBloc(lignes);
    if (a.has_value() != b.has_value())
        __builtin_trap();
    if (a)
        memes(*a, *b);
}

// A string row just past the fast decoder's threshold (256 KiB).
const std::string &bourrage()
{
    static const std::string b = '"' + std::string(257 * 1024, 'a') + '"';
    return b;
}

// The rows then the filling row, read as one lot by the fast decoder: the
// same values as the JSON library gives for the rows alone, then the filling.
void comparerRapide(const std::vector<std::string> &lignes)
{
    std::vector<std::string> avec = lignes;
    avec.push_back(bourrage());
    const std::optional<Json> a = enValeurs(lignes);
    std::optional<Json> b = enBloc(avec);
    if (a.has_value() != b.has_value())
        __builtin_trap();
    if (!a)
        return;
    if (b->size() != a->size() + 1 || !b->back().is_string()
        || b->back().get_ref<const std::string &>().size() != 257 * 1024)
        __builtin_trap();
    b->erase(b->size() - 1);
    memes(*a, *b);
}

// One input in eight, by a hash of its bytes (FNV-1a).
bool parLeRapide(const uint8_t *data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h % 8 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> lignes;
    const std::string texte(reinterpret_cast<const char *>(data), size);
    size_t debut = 0;
    for (size_t i = 0; i <= texte.size(); ++i)
        if (i == texte.size() || texte[i] == '\n') {
            lignes.push_back(texte.substr(debut, i - debut));
            debut = i + 1;
        }
    comparer(lignes);
    if (parLeRapide(data, size))
        comparerRapide(lignes);
    return 0;
}
