#pragma once
// Read-only views of what is held elsewhere: of one value or row (Valeur),
// and of a list of rows (Lignes) that iterates like a Json list, either a
// Json list itself or a sequence of views of rows. The
// organisation's bundle gives its movements this way, so that its 200,000
// rows are the snapshot's own, never copied per bundle. A view does not own
// what it shows: it lives no longer than what it was taken from.

#include "base/json.h"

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

    // False for a missing field (json::trouver's null pointer).
    explicit operator bool() const { return m_v != nullptr; }
    bool is_null() const { return !m_v || m_v->is_null(); }
    bool is_string() const { return m_v && m_v->is_string(); }
    bool is_number() const { return m_v && m_v->is_number(); }
    bool is_number_integer() const { return m_v && m_v->is_number_integer(); }
    bool is_number_unsigned() const { return m_v && m_v->is_number_unsigned(); }
    bool is_number_float() const { return m_v && m_v->is_number_float(); }
    bool is_boolean() const { return m_v && m_v->is_boolean(); }
    bool is_object() const { return m_v && m_v->is_object(); }
    bool is_array() const { return m_v && m_v->is_array(); }
    // Its text when it is a text, else an empty one.
    std::string_view vue() const
    {
        return is_string() ? std::string_view(m_v->get_ref<const std::string &>()) : std::string_view();
    }
    // True when it is the boolean true.
    bool vrai() const { return m_v && m_v->is_boolean() && m_v->get<bool>(); }
    // Its value when it is an integer number that a qint64 holds.
    std::optional<qint64> commeEntier() const
    {
        if (is_number_unsigned())
            return m_v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()) ? std::nullopt
                                                                                      : std::optional<qint64>(m_v->get<qint64>());
        if (is_number_integer())
            return m_v->get<qint64>();
        return std::nullopt;
    }
    // A copy as a JSON value (null when missing), for what must own it.
    Json enJson() const { return m_v ? *m_v : Json(); }

    // Equal as JSON values (a missing field equals null).
    friend bool operator==(const Valeur &a, const Json &b) { return a.m_v ? *a.m_v == b : b.is_null(); }
    friend bool operator==(const Valeur &a, const Valeur &b) { return a == (b.m_v ? *b.m_v : nul()); }

    // The value itself, for the readers below; null when missing.
    const Json *json() const { return m_v; }

private:
    static const Json &nul()
    {
        static const Json n;
        return n;
    }
    const Json *m_v = nullptr;
};

// The json:: readers over a view, read exactly as over the value itself.
namespace json {
inline Valeur trouver(Valeur m, std::string_view k)
{
    const Json *v = m.json() ? trouver(*m.json(), k) : nullptr;
    return v ? Valeur(*v) : Valeur();
}
inline Valeur champ(Valeur m, std::string_view k) { return trouver(m, k); }
inline QString texte(Valeur m, std::string_view k, const QString &defaut = {})
{
    return m.json() ? texte(*m.json(), k, defaut) : defaut;
}
inline double nombre(Valeur m, std::string_view k, double defaut = 0) { return m.json() ? nombre(*m.json(), k, defaut) : defaut; }
inline qint64 entier(Valeur m, std::string_view k, qint64 defaut = 0) { return m.json() ? entier(*m.json(), k, defaut) : defaut; }
inline bool booleen(Valeur m, std::string_view k, bool defaut = false) { return m.json() ? booleen(*m.json(), k, defaut) : defaut; }
inline Json carte(Valeur m, std::string_view k) { return m.json() ? carte(*m.json(), k) : Json::object(); }
inline Json liste(Valeur m, std::string_view k) { return m.json() ? liste(*m.json(), k) : Json::array(); }
inline bool estNul(Valeur m, std::string_view k) { return !m.json() || estNul(*m.json(), k); }
inline QString commeTexte(Valeur v, const QString &defaut = {}) { return v.json() ? commeTexte(*v.json(), defaut) : defaut; }
inline std::optional<double> commeNombre(Valeur v) { return v.json() ? commeNombre(*v.json()) : std::nullopt; }
inline bool estEntier(Valeur v) { return v.json() && estEntier(*v.json()); }
// A missing value reads as null ("null"), as json::champ's null does.
inline QString enTexte(Valeur v) { return enTexte(v.json() ? *v.json() : Json()); }
inline QString valeurTexte(Valeur m, std::string_view k) { return m.json() ? valeurTexte(*m.json(), k) : QString(); }
inline std::string_view vue(Valeur m, std::string_view k) { return m.json() ? vue(*m.json(), k) : std::string_view(); }
} // namespace json

class Lignes
{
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
        reference operator*() const { return m_elements ? Valeur(m_elements[m_i]) : m_lignes[m_i]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator &operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { auto c = *this; ++m_i; return c; }
        const_iterator &operator--() { --m_i; return *this; }
        const_iterator operator--(int) { auto c = *this; --m_i; return c; }
        const_iterator &operator+=(difference_type n) { m_i = size_t(difference_type(m_i) + n); return *this; }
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
        const_iterator(const Json *e, const Valeur *l, size_t i) : m_elements(e), m_lignes(l), m_i(i) {}
        const Json *m_elements = nullptr;
        const Valeur *m_lignes = nullptr;
        size_t m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = Valeur;
    using size_type = size_t;

    Lignes() = default;
    // The rows of a Json list (implicit: a function taking Lignes takes a
    // Json list as before). Any other value gives no rows and is_array() false.
    Lignes(const Json &liste)
    {
        if (!liste.is_array())
            return;
        const auto &t = liste.get_ref<const Json::array_t &>();
        m_elements = t.data();
        m_taille = t.size();
        m_liste = true;
    }
    // The rows of views held elsewhere, in that order.
    explicit Lignes(const std::vector<Valeur> &lignes) : m_lignes(lignes.data()), m_taille(lignes.size()), m_liste(true) {}

    // True when taken from a list: callers that told a list from any other
    // value keep doing so.
    bool is_array() const { return m_liste; }
    size_t size() const { return m_taille; }
    bool empty() const { return m_taille == 0; }
    Valeur operator[](size_t i) const { return m_elements ? Valeur(m_elements[i]) : m_lignes[i]; }
    Valeur front() const { return (*this)[0]; }
    Valeur back() const { return (*this)[m_taille - 1]; }
    const_iterator begin() const { return {m_elements, m_lignes, 0}; }
    const_iterator end() const { return {m_elements, m_lignes, m_taille}; }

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
    const Json *m_elements = nullptr;
    const Valeur *m_lignes = nullptr;
    size_t m_taille = 0;
    bool m_liste = false;
};

// An organisation's bundle as an engine that reads several of its keys takes
// it: the keys, and its movements in effect ("mv") given apart as a view, so
// that a bundle holding them as views (DonneesOrg::vue()) is read without a
// copy. A bundle given as one map converts to it (its own "mv"). Taken as a
// parameter only: it refers to what it was made from.
struct VueDonnees
{
    VueDonnees(const Json &bundle) : cles(bundle), mv(json::listeOuVide(bundle, "mv")) {}
    VueDonnees(const Json &c, Lignes m) : cles(c), mv(m) {}

    const Json &cles;
    Lignes mv;
};
