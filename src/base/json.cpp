#include "base/json.h"
#include "base/erreurs.h"
#include "base/json_lots.h"
#include "base/lignes_compactes.h"

#include <cstring>
#include <unordered_set>

#ifdef NUVRA_SIMDJSON
#include <simdjson.h>
#endif

namespace {

#ifdef NUVRA_SIMDJSON
// Large texts (the snapshots of an organisation) are parsed by simdjson and
// built into values with every list and map sized once, which costs a
// fraction of the JSON library's own parse. Small texts, and any text
// simdjson refuses, take the JSON library's parse (its messages included).
constexpr size_t kSeuilRapide = 256 * 1024;

// Texts whose reading could differ between the two: a number "-0" (an
// integer zero for the JSON library) and escaped surrogates (refused by it,
// maybe not by simdjson). Rare; the JSON library reads them.
bool lectureIncertaine(std::string_view t)
{
    for (size_t i = t.find("-0"); i != std::string_view::npos; i = t.find("-0", i + 2)) {
        const char suivant = i + 2 < t.size() ? t[i + 2] : ' ';
        if (!(suivant == '.' || suivant == 'e' || suivant == 'E' || (suivant >= '0' && suivant <= '9')))
            return true;
    }
    for (size_t i = t.find("\\u"); i != std::string_view::npos; i = t.find("\\u", i + 2))
        if (i + 2 < t.size() && (t[i + 2] == 'd' || t[i + 2] == 'D'))
            return true;
    return false;
}

// The value as the JSON library's parse gives it: non-negative integers
// unsigned, negative ones signed, decimals as doubles; a repeated key keeps
// its first place and its last value.
Json versJson(simdjson::dom::element e)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array a = e.get_array().value_unsafe();
        Json r = Json::array();
        auto &v = r.get_ref<Json::array_t &>();
        v.reserve(a.size());
        for (simdjson::dom::element x : a)
            v.push_back(versJson(x));
        return r;
    }
    case element_type::OBJECT: {
        const simdjson::dom::object o = e.get_object().value_unsafe();
        Json r = Json::object();
        auto &m = r.get_ref<Json::object_t &>();
        m.reserve(o.size());
        for (const simdjson::dom::key_value_pair kv : o)
            m[std::string(kv.key)] = versJson(kv.value);
        return r;
    }
    case element_type::INT64: {
        const int64_t v = e.get_int64().value_unsafe();
        return v < 0 ? Json(v) : Json(uint64_t(v));
    }
    case element_type::UINT64: return Json(e.get_uint64().value_unsafe());
    case element_type::DOUBLE: return Json(e.get_double().value_unsafe());
    case element_type::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case element_type::BOOL: return Json(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE: break;
    }
    return Json(nullptr);
}

// Whether the map's keys are all different (the JSON library keeps one of
// a repeated key: such a map is written through versJson).
bool clesUniques(simdjson::dom::object o)
{
    std::string_view cles[16];
    size_t n = 0;
    for (const simdjson::dom::key_value_pair kv : o) {
        if (n == std::size(cles)) {
            std::unordered_set<std::string_view> vues;
            for (const simdjson::dom::key_value_pair x : o)
                if (!vues.insert(x.key).second)
                    return false;
            return true;
        }
        for (size_t i = 0; i < n; ++i)
            if (cles[i] == kv.key)
                return false;
        cles[n++] = kv.key;
    }
    return true;
}

// The value written into a block exactly as versJson would make it.
void versBloc(simdjson::dom::element e, compact::Ecrivain &bloc)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array a = e.get_array().value_unsafe();
        const size_t o = bloc.ouvrir(false, a.size());
        for (simdjson::dom::element x : a)
            versBloc(x, bloc);
        return bloc.fermer(o);
    }
    case element_type::OBJECT: {
        const simdjson::dom::object m = e.get_object().value_unsafe();
        if (!clesUniques(m))
            return bloc.valeur(versJson(e));
        const size_t o = bloc.ouvrir(true, m.size());
        for (const simdjson::dom::key_value_pair kv : m) {
            bloc.cle(kv.key);
            versBloc(kv.value, bloc);
        }
        return bloc.fermer(o);
    }
    case element_type::INT64: {
        const int64_t v = e.get_int64().value_unsafe();
        return v < 0 ? bloc.entier(v) : bloc.nonSigne(uint64_t(v));
    }
    case element_type::UINT64: return bloc.nonSigne(e.get_uint64().value_unsafe());
    case element_type::DOUBLE: return bloc.decimal(e.get_double().value_unsafe());
    case element_type::STRING: return bloc.texte(e.get_string().value_unsafe());
    case element_type::BOOL: return bloc.booleen(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE: break;
    }
    bloc.nul();
}

std::optional<Json> decoderRapide(const std::string &texte)
{
    if (texte.size() < kSeuilRapide || lectureIncertaine(texte))
        return std::nullopt;
    simdjson::dom::parser parseur;
    simdjson::dom::element racine;
    if (parseur.parse(texte).get(racine) != simdjson::SUCCESS)
        return std::nullopt;
    return versJson(racine);
}
#endif

} // namespace

namespace json {

const Json *trouver(const Json &m, std::string_view k)
{
    if (!m.is_object())
        return nullptr;
    // The map's first entry under that key, as the JSON library finds it: a
    // key of another length is passed without comparing its bytes (rows are
    // walked by the hundred thousand, most keys asked are missing or late).
    const size_t n = k.size();
    for (const auto &[cle, v] : m.get_ref<const Json::object_t &>())
        if (cle.size() == n && (n == 0 || (cle[0] == k[0] && std::memcmp(cle.data(), k.data(), n) == 0)))
            return &v;
    return nullptr;
}

const Json &champ(const Json &m, std::string_view k)
{
    static const Json nul;
    const Json *v = trouver(m, k);
    return v ? *v : nul;
}

QString texte(const Json &m, std::string_view k, const QString &defaut)
{
    const Json *v = trouver(m, k);
    return v ? commeTexte(*v, defaut) : defaut;
}

double nombre(const Json &m, std::string_view k, double defaut)
{
    const Json *v = trouver(m, k);
    if (!v)
        return defaut;
    return commeNombre(*v).value_or(defaut);
}

qint64 entier(const Json &m, std::string_view k, qint64 defaut)
{
    const Json *v = trouver(m, k);
    if (!v)
        return defaut;
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_unsigned()) {
        auto u = v->get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? defaut : qint64(u);
    }
    return defaut;
}

bool booleen(const Json &m, std::string_view k, bool defaut)
{
    const Json *v = trouver(m, k);
    return (v && v->is_boolean()) ? v->get<bool>() : defaut;
}

Json carteOuVide(const Json &v)
{
    return v.is_object() ? v : Json::object();
}

Json carte(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return (v && v->is_object()) ? *v : Json::object();
}

Json liste(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return (v && v->is_array()) ? *v : Json::array();
}

bool estNul(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return !v || v->is_null();
}

QString commeTexte(const Json &v, const QString &defaut)
{
    return v.is_string() ? qs(v.get_ref<const std::string &>()) : defaut;
}

std::optional<double> commeNombre(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

bool estEntier(const Json &v)
{
    return v.is_number_integer() || v.is_number_unsigned();
}

QString valeurTexte(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return !v || v->is_null() ? QString() : enTexte(*v);
}

std::string_view vue(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return v && v->is_string() ? std::string_view(v->get_ref<const std::string &>()) : std::string_view();
}

const Json &listeOuVide(const Json &m, std::string_view k)
{
    static const Json vide = Json::array();
    const Json *l = trouver(m, k);
    return l && l->is_array() ? *l : vide;
}

QString enTexte(const Json &v)
{
    if (v.is_string())
        return qs(v.get_ref<const std::string &>());
    return qs(v.dump());
}

Json decoder(const std::string &texte)
{
    // The JSON library takes a NUL byte for the end of the text, so "1]\0…"
    // would read as 1 and a stored row with bytes after a NUL would pass
    // for what comes before it. A raw NUL is never JSON (inside a text it
    // must be escaped): refused as the fast decoder refuses it.
    if (texte.find('\0') != std::string::npos)
        throw ErreurDecodage(QStringLiteral("octet nul dans un texte JSON"));
#ifdef NUVRA_SIMDJSON
    if (auto v = decoderRapide(texte))
        return std::move(*v);
#endif
    try {
        return Json::parse(texte);
    } catch (const Json::exception &e) {
        throw ErreurDecodage(QString::fromUtf8(e.what()));
    }
}

Json decoder(const QString &texte)
{
    return decoder(texte.toStdString());
}

#ifdef NUVRA_SIMDJSON
struct DecodeurBloc::Parseur
{
    simdjson::dom::parser p;
};
#else
struct DecodeurBloc::Parseur
{};
#endif

DecodeurBloc::DecodeurBloc() : m_parseur(std::make_unique<Parseur>()) {}
DecodeurBloc::~DecodeurBloc() = default;

std::optional<size_t> DecodeurBloc::decoder(const std::string &liste, compact::Ecrivain &bloc)
{
#ifdef NUVRA_SIMDJSON
    // The fast decoder's case (see decoderRapide), written straight into the
    // block: no JSON value made.
    simdjson::dom::element racine;
    if (liste.size() >= kSeuilRapide && !lectureIncertaine(liste)
        && m_parseur->p.parse(liste).get(racine) == simdjson::SUCCESS && racine.is_array()) {
        size_t n = 0;
        const simdjson::dom::array lignes = racine.get_array().value_unsafe();
        for (simdjson::dom::element x : lignes) {
            bloc.commencer();
            versBloc(x, bloc);
            ++n;
        }
        return n;
    }
#endif
    const Json l = json::decoder(liste);
    if (!l.is_array())
        return std::nullopt;
    for (const Json &x : l.get_ref<const Json::array_t &>())
        bloc.ajouter(x);
    return l.size();
}

std::string encoder(const Json &v)
{
    // Invalid UTF-8 inside a text is replaced rather than making the write fail.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json objet()
{
    return Json::object();
}
Json tableau()
{
    return Json::array();
}

} // namespace json
