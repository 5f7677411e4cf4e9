#pragma once
// Read-only views of what is held elsewhere: of one value or row (Valeur),
// and of a list of rows (Lignes) that iterates like a Json list, either a
// Json list itself or a sequence of views of rows. The
// organisation's bundle gives its movements this way, so that its 200,000
// rows are the snapshot's own, never copied per bundle. A view does not own
// what it shows: it lives no longer than what it was taken from.

#include "base/json.h"
#include "base/lignes_compactes.h"

#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

// A read-only view of a JSON value held elsewhere (a row of a list, or one
// of its fields): what the engines read movements through, so that rows can
// be held in a form other than JSON values without the engines knowing. A
// view may be absent (a missing field): it then reads as null. It lives no
// longer than what it was taken from; it is never taken from a temporary.
class Valeur
{
public:
    Valeur() = default;
    Valeur(const Json &v) : m_v(&v) {}
    Valeur(const Json &&) = delete;
    // A value of a block of rows (lignes_compactes.h), at its tag.
    static Valeur compacte(const compact::Octet *p)
    {
        Valeur v;
        v.m_c = p;
        return v;
    }

    // False for a missing field (json::trouver's null pointer).
    explicit operator bool() const { return m_v || m_c; }
    bool is_null() const { return m_v ? m_v->is_null() : !m_c || e() == compact::kNul; }
    bool is_string() const { return m_v ? m_v->is_string() : m_c && e() == compact::kTexte; }
    bool is_number() const { return is_number_integer() || is_number_float(); }
    // As the JSON library: true for unsigned integers too.
    bool is_number_integer() const
    {
        return m_v ? m_v->is_number_integer() : m_c && (e() == compact::kNonSigne || e() == compact::kEntier);
    }
    bool is_number_unsigned() const { return m_v ? m_v->is_number_unsigned() : m_c && e() == compact::kNonSigne; }
    bool is_number_float() const { return m_v ? m_v->is_number_float() : m_c && e() == compact::kDecimal; }
    bool is_boolean() const
    {
        return m_v ? m_v->is_boolean() : m_c && (e() == compact::kVrai || e() == compact::kFaux);
    }
    bool is_object() const { return m_v ? m_v->is_object() : m_c && e() == compact::kCarte; }
    bool is_array() const { return m_v ? m_v->is_array() : m_c && e() == compact::kListe; }
    // Its text when it is a text, else an empty one.
    std::string_view vue() const
    {
        if (m_c)
            return e() == compact::kTexte ? compact::texte(m_c) : std::string_view();
        return is_string() ? std::string_view(m_v->get_ref<const std::string &>()) : std::string_view();
    }
    // True when it is the boolean true.
    bool vrai() const { return m_c ? e() == compact::kVrai : m_v && m_v->is_boolean() && m_v->get<bool>(); }
    // Its value when it is an integer number that a qint64 holds.
    std::optional<qint64> commeEntier() const
    {
        if (is_number_unsigned()) {
            const quint64 u = m_c ? compact::nonSigne(m_c) : m_v->get<quint64>();
            return u > quint64(std::numeric_limits<qint64>::max()) ? std::nullopt : std::optional<qint64>(qint64(u));
        }
        if (is_number_integer())
            return m_c ? compact::entier(m_c) : m_v->get<qint64>();
        return std::nullopt;
    }
    // As a double when it is a number (the JSON library's conversion).
    std::optional<double> commeDecimal() const
    {
        if (!m_c)
            return m_v && m_v->is_number() ? std::optional<double>(m_v->get<double>()) : std::nullopt;
        switch (e()) {
        case compact::kNonSigne: return double(compact::nonSigne(m_c));
        case compact::kEntier: return double(compact::entier(m_c));
        case compact::kDecimal: return compact::decimal(m_c);
        default: return std::nullopt;
        }
    }
    // A copy as a JSON value (null when missing), for what must own it.
    Json enJson() const { return m_c ? compact::enJson(m_c) : m_v ? *m_v : Json(); }

    // Equal as JSON values (a missing field equals null).
    friend bool operator==(const Valeur &a, const Json &b)
    {
        return a.m_c ? compact::egal(a.m_c, b) : a.m_v ? *a.m_v == b : b.is_null();
    }
    friend bool operator==(const Valeur &a, const Valeur &b)
    {
        return b.m_c ? a == compact::enJson(b.m_c) : a == (b.m_v ? *b.m_v : nul());
    }

    // The value itself when it is held as a JSON value; null otherwise
    // (missing, or in a block of rows).
    const Json *json() const { return m_v; }
    // Its place in a block of rows, or null.
    const compact::Octet *compacte() const { return m_c; }

private:
    static const Json &nul()
    {
        static const Json n;
        return n;
    }
    compact::Etiquette e() const { return compact::etiquette(m_c); }
    const Json *m_v = nullptr;
    const compact::Octet *m_c = nullptr;
};

// The json:: readers over a view, read exactly as over the value itself.
namespace json {
inline Valeur trouver(Valeur m, std::string_view k)
{
    if (m.compacte()) {
        const compact::Octet *p = compact::trouver(m.compacte(), k);
        return p ? Valeur::compacte(p) : Valeur();
    }
    const Json *v = m.json() ? trouver(*m.json(), k) : nullptr;
    return v ? Valeur(*v) : Valeur();
}
inline Valeur champ(Valeur m, std::string_view k)
{
    return trouver(m, k);
}
inline QString commeTexte(Valeur v, const QString &defaut = {})
{
    if (!v.is_string())
        return defaut;
    const std::string_view t = v.vue();
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}
inline QString texte(Valeur m, std::string_view k, const QString &defaut = {})
{
    const Valeur v = trouver(m, k);
    return v ? commeTexte(v, defaut) : defaut;
}
inline std::optional<double> commeNombre(Valeur v)
{
    return v.commeDecimal();
}
inline double nombre(Valeur m, std::string_view k, double defaut = 0)
{
    return commeNombre(trouver(m, k)).value_or(defaut);
}
// As json::entier over a value: an unsigned integer beyond a qint64 gives
// its bits as a qint64, as the JSON library converts it.
inline qint64 entier(Valeur m, std::string_view k, qint64 defaut = 0)
{
    if (!m.compacte())
        return m.json() ? entier(*m.json(), k, defaut) : defaut;
    const Valeur v = trouver(m, k);
    if (v.is_number_unsigned())
        return qint64(compact::nonSigne(v.compacte()));
    if (v.is_number_integer())
        return compact::entier(v.compacte());
    return defaut;
}
inline bool booleen(Valeur m, std::string_view k, bool defaut = false)
{
    const Valeur v = trouver(m, k);
    return v.is_boolean() ? v.vrai() : defaut;
}
inline Json carte(Valeur m, std::string_view k)
{
    const Valeur v = trouver(m, k);
    return v.is_object() ? v.enJson() : Json::object();
}
inline Json liste(Valeur m, std::string_view k)
{
    const Valeur v = trouver(m, k);
    return v.is_array() ? v.enJson() : Json::array();
}
inline bool estNul(Valeur m, std::string_view k)
{
    return trouver(m, k).is_null();
}
inline bool estEntier(Valeur v)
{
    return v.is_number_integer();
}
// A missing value reads as null ("null"), as json::champ's null does.
inline QString enTexte(Valeur v)
{
    if (v.is_string())
        return commeTexte(v);
    return v.json() ? enTexte(*v.json()) : enTexte(v.enJson());
}
inline QString valeurTexte(Valeur m, std::string_view k)
{
    const Valeur v = trouver(m, k);
    return v.is_null() ? QString() : enTexte(v);
}
inline std::string_view vue(Valeur m, std::string_view k)
{
    return trouver(m, k).vue();
}
} // namespace json

class Lignes
{
    // Where the rows are: a Json list's elements, views, or a block of rows.
    struct Source
    {
        const Json *elements = nullptr;
        const Valeur *lignes = nullptr;
        compact::Vue bloc;
        Valeur at(size_t i) const
        {
            if (elements)
                return Valeur(elements[i]);
            if (lignes)
                return lignes[i];
            return Valeur::compacte(compact::ligne(bloc, i));
        }
    };

public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Valeur;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Valeur;

        const_iterator() = default;
        reference operator*() const { return m_s.at(m_i); }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto c = *this;
            ++m_i;
            return c;
        }
        const_iterator &operator--()
        {
            --m_i;
            return *this;
        }
        const_iterator operator--(int)
        {
            auto c = *this;
            --m_i;
            return c;
        }
        const_iterator &operator+=(difference_type n)
        {
            m_i = size_t(difference_type(m_i) + n);
            return *this;
        }
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return difference_type(a.m_i) - difference_type(b.m_i);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_i <=> b.m_i; }

    private:
        friend class Lignes;
        const_iterator(const Source &s, size_t i) : m_s(s), m_i(i) {}
        Source m_s;
        size_t m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = Valeur;
    using size_type = size_t;

    Lignes() = default;
    // The rows of a Json list, or of a block of rows (implicit: a function
    // taking Lignes takes a Json list as before). Any other value gives no
    // rows and is_array() false.
    Lignes(const Json &liste)
    {
        if (compact::estBloc(liste)) {
            m_s.bloc = compact::vueDe(liste);
            m_taille = m_s.bloc.taille;
            m_liste = true;
            return;
        }
        if (!liste.is_array())
            return;
        const auto &t = liste.get_ref<const Json::array_t &>();
        m_s.elements = t.data();
        m_taille = t.size();
        m_liste = true;
    }
    // The rows of views held elsewhere, in that order.
    explicit Lignes(const std::vector<Valeur> &lignes) : m_taille(lignes.size()), m_liste(true)
    {
        m_s.lignes = lignes.data();
    }
    // The n rows of views from lignes on.
    Lignes(const Valeur *lignes, size_t n) : m_taille(n), m_liste(true) { m_s.lignes = lignes; }

    // True when taken from a list: callers that told a list from any other
    // value keep doing so.
    bool is_array() const { return m_liste; }
    size_t size() const { return m_taille; }
    bool empty() const { return m_taille == 0; }
    Valeur operator[](size_t i) const { return m_s.at(i); }
    Valeur front() const { return (*this)[0]; }
    Valeur back() const { return (*this)[m_taille - 1]; }
    const_iterator begin() const { return {m_s, 0}; }
    const_iterator end() const { return {m_s, m_taille}; }

    // The rows copied into a Json list, for what must own them.
    Json copie() const
    {
        Json l = Json::array();
        auto &t = l.get_ref<Json::array_t &>();
        t.reserve(m_taille);
        for (const Valeur x : *this)
            t.push_back(x.enJson());
        return l;
    }

private:
    Source m_s;
    size_t m_taille = 0;
    bool m_liste = false;
};

// The rows of m's list k (a Json list or a block of rows); none when k is
// missing or anything else.
inline Lignes lignesDe(const Json &m, std::string_view k)
{
    const Json *l = json::trouver(m, k);
    return l ? Lignes(*l) : Lignes();
}

// An organisation's bundle as an engine that reads several of its keys takes
// it: the keys, and its movements in effect ("mv") given apart as a view, so
// that a bundle holding them as views (DonneesOrg::vue()) is read without a
// copy. A bundle given as one map converts to it (its own "mv"). Taken as a
// parameter only: it refers to what it was made from.
struct VueDonnees
{
    VueDonnees(const Json &bundle) : cles(bundle), mv(lignesDe(bundle, "mv")) {}
    VueDonnees(const Json &c, Lignes m) : cles(c), mv(m) {}

    const Json &cles;
    Lignes mv;
};

// A copy of v whose top-level values that are blocks of rows are lists of
// the same rows: the value as a list-holding reader (or a text) expects it.
inline Json enClair(const Json &v)
{
    Json c = v;
    if (c.is_object())
        for (auto &[k, x] : c.get_ref<Json::object_t &>())
            if (compact::estBloc(x))
                x = Lignes(x).copie();
    return c;
}
