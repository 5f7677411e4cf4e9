#include "base/lignes_compactes.h"
#include "base/erreurs.h"

namespace {

// Marks a JSON binary value as a block of rows.
constexpr std::uint64_t kSousTypeBloc = 0x4c67; // "Lg"

using compact::Octet;

std::uint64_t lireVarint(const Octet *&p)
{
    std::uint64_t v = 0;
    for (int decalage = 0;; decalage += 7) {
        const Octet o = *p++;
        v |= std::uint64_t(o & 0x7f) << decalage;
        if (!(o & 0x80))
            return v;
    }
}

void ecrire32(std::uint8_t *d, std::uint32_t v) { std::memcpy(d, &v, 4); }

std::uint32_t lire32(const Octet *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Past the value at p.
const Octet *apres(const Octet *p)
{
    switch (compact::etiquette(p)) {
    case compact::kNonSigne:
    case compact::kEntier:
        ++p;
        lireVarint(p);
        return p;
    case compact::kDecimal:
        return p + 9;
    case compact::kTexte: {
        ++p;
        const std::uint64_t n = lireVarint(p);
        return p + n;
    }
    case compact::kListe:
    case compact::kCarte:
        return p + 5 + lire32(p + 1);
    default:
        return p + 1;
    }
}

} // namespace

namespace compact {

bool estBloc(const Json &v)
{
    return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == kSousTypeBloc;
}

Vue vueDe(const Json &bloc)
{
    const auto &o = bloc.get_binary();
    Vue b;
    if (o.size() < 4)
        return b;
    b.taille = lire32(o.data() + o.size() - 4);
    b.debut = o.data();
    b.decalages = o.data() + o.size() - 4 - 4 * b.taille;
    return b;
}

Ecrivain::Ecrivain(Json &&bloc)
{
    const Vue b = vueDe(bloc);
    m_decalages.resize(b.taille);
    for (size_t i = 0; i < b.taille; ++i)
        m_decalages[i] = lire32(b.decalages + 4 * i);
    m_octets = std::move(static_cast<std::vector<std::uint8_t> &>(bloc.get_binary()));
    m_octets.resize(size_t(b.decalages - b.debut));
    bloc = Json();
}

void Ecrivain::varint(std::uint64_t v)
{
    while (v >= 0x80) {
        m_octets.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    m_octets.push_back(std::uint8_t(v));
}

void Ecrivain::nonSigne(std::uint64_t v)
{
    m_octets.push_back(kNonSigne);
    varint(v);
}

void Ecrivain::entier(std::int64_t v)
{
    m_octets.push_back(kEntier);
    varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63));
}

void Ecrivain::decimal(double d)
{
    m_octets.push_back(kDecimal);
    std::uint8_t b[8];
    std::memcpy(b, &d, 8);
    m_octets.insert(m_octets.end(), b, b + 8);
}

void Ecrivain::texte(std::string_view t)
{
    m_octets.push_back(kTexte);
    varint(t.size());
    octets(t);
}

size_t Ecrivain::ouvrir(bool carte, size_t elements)
{
    m_octets.push_back(carte ? kCarte : kListe);
    const size_t taille = m_octets.size();
    m_octets.resize(taille + 4);
    varint(elements);
    return taille;
}

void Ecrivain::fermer(size_t ouvert)
{
    const size_t contenu = m_octets.size() - ouvert - 4;
    if (contenu > 0xffffffffu)
        throw ErreurDecodage(QStringLiteral("ligne trop grande"));
    ecrire32(m_octets.data() + ouvert, std::uint32_t(contenu));
}

void Ecrivain::valeur(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return booleen(v.get<bool>());
    case Json::value_t::number_unsigned:
        return nonSigne(v.get<std::uint64_t>());
    case Json::value_t::number_integer:
        return entier(v.get<std::int64_t>());
    case Json::value_t::number_float:
        return decimal(v.get<double>());
    case Json::value_t::string:
        return texte(v.get_ref<const std::string &>());
    case Json::value_t::array: {
        const size_t o = ouvrir(false, v.size());
        for (const Json &x : v.get_ref<const Json::array_t &>())
            valeur(x);
        return fermer(o);
    }
    case Json::value_t::object: {
        const size_t o = ouvrir(true, v.size());
        for (const auto &[k, x] : v.get_ref<const Json::object_t &>()) {
            cle(k);
            valeur(x);
        }
        return fermer(o);
    }
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        // Rows come from JSON texts: neither of the last two is ever one.
        return nul();
    }
}

void Ecrivain::commencer()
{
    if (m_octets.size() > 0xffffffffu)
        throw ErreurDecodage(QStringLiteral("lignes trop nombreuses"));
    m_decalages.push_back(std::uint32_t(m_octets.size()));
    constexpr size_t kEchantillon = 4096;
    if (m_prevues > kEchantillon && m_decalages.size() == kEchantillon + 1)
        reserver(m_octets.size() / kEchantillon * (m_prevues - kEchantillon) * 5 / 4);
}

void Ecrivain::ajouter(const Json &ligne)
{
    commencer();
    valeur(ligne);
}

void Ecrivain::ajouterCompacte(const Octet *ligne)
{
    commencer();
    m_octets.insert(m_octets.end(), ligne, apres(ligne));
}

Json Ecrivain::fin()
{
    const size_t n = m_decalages.size();
    if (m_octets.size() > 0xffffffffu)
        throw ErreurDecodage(QStringLiteral("lignes trop nombreuses"));
    const size_t table = m_octets.size();
    m_octets.resize(table + 4 * n + 4);
    if (n)
        std::memcpy(m_octets.data() + table, m_decalages.data(), 4 * n);
    ecrire32(m_octets.data() + table + 4 * n, std::uint32_t(n));
    m_decalages = {};
    return Json::binary(std::exchange(m_octets, {}), kSousTypeBloc);
}

std::uint64_t nonSigne(const Octet *p)
{
    ++p;
    return lireVarint(p);
}

std::int64_t entier(const Octet *p)
{
    ++p;
    const std::uint64_t z = lireVarint(p);
    return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
}

double decimal(const Octet *p)
{
    double d;
    std::memcpy(&d, p + 1, 8);
    return d;
}

std::string_view texte(const Octet *p)
{
    ++p;
    const std::uint64_t n = lireVarint(p);
    return {reinterpret_cast<const char *>(p), size_t(n)};
}

const Octet *trouver(const Octet *p, std::string_view k)
{
    if (etiquette(p) != kCarte)
        return nullptr;
    p += 5;
    const std::uint64_t n = lireVarint(p);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t lk = lireVarint(p);
        const bool trouve = lk == k.size() && std::memcmp(p, k.data(), k.size()) == 0;
        p += lk;
        if (trouve)
            return p;
        p = apres(p);
    }
    return nullptr;
}

Json enJson(const Octet *p)
{
    switch (etiquette(p)) {
    case kFaux:
        return false;
    case kVrai:
        return true;
    case kNonSigne:
        return nonSigne(p);
    case kEntier:
        return entier(p);
    case kDecimal:
        return decimal(p);
    case kTexte:
        return std::string(texte(p));
    case kListe: {
        p += 5;
        const std::uint64_t n = lireVarint(p);
        Json r = Json::array();
        auto &l = r.get_ref<Json::array_t &>();
        l.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i, p = apres(p))
            l.push_back(enJson(p));
        return r;
    }
    case kCarte: {
        p += 5;
        const std::uint64_t n = lireVarint(p);
        Json r = Json::object();
        auto &m = r.get_ref<Json::object_t &>();
        m.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t lk = lireVarint(p);
            std::string cle(reinterpret_cast<const char *>(p), size_t(lk));
            p += lk;
            // Keys were unique in the value written: appended as they come.
            m.emplace_back(std::move(cle), enJson(p));
            p = apres(p);
        }
        return r;
    }
    default:
        return nullptr;
    }
}

Json enBloc(const Json &liste)
{
    Ecrivain e;
    if (liste.is_array())
        e.prevoir(liste.size());
    if (liste.is_array())
        for (const Json &l : liste.get_ref<const Json::array_t &>())
            e.ajouter(l);
    return e.fin();
}

bool egal(const Octet *p, const Json &v) { return enJson(p) == v; }

} // namespace compact
