#pragma once
// A read-only view of a list of rows that iterates like a Json list: either
// a Json list itself, or a sequence of pointers to rows held elsewhere. The
// organisation's bundle gives its movements this way, so that its 200,000
// rows are the snapshot's own, never copied per bundle. A view does not own
// its rows: it lives no longer than what it was taken from.

#include "base/json.h"

#include <cstddef>
#include <iterator>
#include <vector>

class Lignes
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json *;
        using reference = const Json &;

        const_iterator() = default;
        reference operator*() const { return m_elements ? m_elements[m_i] : *m_pointeurs[m_i]; }
        pointer operator->() const { return &**this; }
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
        const_iterator(const Json *e, const Json *const *p, size_t i) : m_elements(e), m_pointeurs(p), m_i(i) {}
        const Json *m_elements = nullptr;
        const Json *const *m_pointeurs = nullptr;
        size_t m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = Json;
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
    // The rows pointed at, in that order.
    explicit Lignes(const std::vector<const Json *> &pointeurs)
        : m_pointeurs(pointeurs.data()), m_taille(pointeurs.size()), m_liste(true)
    {
    }

    // True when taken from a list: callers that told a list from any other
    // value keep doing so.
    bool is_array() const { return m_liste; }
    size_t size() const { return m_taille; }
    bool empty() const { return m_taille == 0; }
    const Json &operator[](size_t i) const { return m_elements ? m_elements[i] : *m_pointeurs[i]; }
    const Json &front() const { return (*this)[0]; }
    const Json &back() const { return (*this)[m_taille - 1]; }
    const_iterator begin() const { return {m_elements, m_pointeurs, 0}; }
    const_iterator end() const { return {m_elements, m_pointeurs, m_taille}; }

    // The rows copied into a Json list, for what must own them.
    Json copie() const
    {
        Json l = Json::array();
        auto &t = l.get_ref<Json::array_t &>();
        t.reserve(m_taille);
        for (const Json &x : *this)
            t.push_back(x);
        return l;
    }

private:
    const Json *m_elements = nullptr;
    const Json *const *m_pointeurs = nullptr;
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
