#pragma once
// Rows held compactly: a list of JSON rows (an organisation's 200,000
// movements) kept as one byte block instead of one JSON value per field,
// about as large as their text instead of four to five times it. Every row
// keeps exactly the value it was given (key order, 5000 apart from 5000.0,
// unsigned beyond 2^63), and is read in place through a Valeur.
//
// The block is a JSON binary value (its subtype marks it), so that it goes
// where a list of rows went (a snapshot's "mv"), is copied, moved and
// compared as one value. Layout: the rows one after the other, then the
// offset of each row (4 bytes each), then their number (4 bytes). A value
// is a tag then its content: numbers as variable-length integers (or the 8
// bytes of a double), texts as their length then their bytes, lists and maps
// as the size of their content, their number of elements, then the elements
// (a map's keys as texts before their values).

#include "base/json.h"

#include <cstdint>
#include <QString>
#include <cstring>
#include <string_view>
#include <vector>

namespace compact {

enum Etiquette : unsigned char {
    kNul = 0,
    kFaux = 1,
    kVrai = 2,
    kNonSigne = 3, // an unsigned integer (what the parser gives for 0 and above)
    kEntier = 4, // a signed integer
    kDecimal = 5,
    kTexte = 6,
    kListe = 7,
    kCarte = 8,
};

using Octet = unsigned char;

// Whether v is a block of rows.
bool estBloc(const Json &v);

// The number of rows of a block, the start of its rows' area and of its
// offset table (read with ligne()).
struct Vue
{
    const Octet *debut = nullptr;
    const Octet *decalages = nullptr;
    size_t taille = 0;
};
Vue vueDe(const Json &bloc);
inline const Octet *ligne(const Vue &b, size_t i)
{
    std::uint32_t d;
    std::memcpy(&d, b.decalages + 4 * i, 4);
    return b.debut + d;
}

// Builds a block row after row; fin() gives it. A block taken over (its
// table set apart) has rows appended to it without a copy of its rows.
class Ecrivain
{
public:
    Ecrivain() = default;
    // Takes over bloc's rows (bloc must be a block).
    explicit Ecrivain(Json &&bloc);
    // Room for about that many more bytes of rows, so that growing does not
    // copy what is written.
    void reserver(size_t octets) { m_octets.reserve(m_octets.size() + octets); }
    // That many rows in all are coming: once the first thousands are
    // written, room is kept for the rest from their average size (a block
    // of tens of megabytes grown by doubling would be copied, twice its size
    // held for a moment).
    void prevoir(size_t lignes)
    {
        m_prevues = lignes;
        m_decalages.reserve(lignes);
    }
    // Goes on in tampon, what is written so far copied into it: a buffer
    // the caller took large enough (reused, or backed by large pages), so
    // that the block is not grown, copied and given fresh memory again.
    void continuerDans(std::vector<std::uint8_t> &&tampon)
    {
        tampon.assign(m_octets.begin(), m_octets.end());
        m_octets.swap(tampon);
    }
    void ajouter(const Json &ligne);
    // A row of another block (a value at its tag), its bytes copied.
    void ajouterCompacte(const Octet *ligne);
    size_t lignes() const { return m_decalages.size(); }

    // A row written value by value, for a decoder that makes no JSON value:
    // commencer(), then one value (a list or map: ouvrir(), its elements,
    // each of a map's preceded by cle(), then fermer() with what ouvrir()
    // gave), or a JSON value (valeur()).
    void commencer();
    void nul() { m_octets.push_back(kNul); }
    void booleen(bool b) { m_octets.push_back(b ? kVrai : kFaux); }
    void nonSigne(std::uint64_t v);
    void entier(std::int64_t v);
    void decimal(double d);
    void texte(std::string_view t);
    size_t ouvrir(bool carte, size_t elements);
    void cle(std::string_view k)
    {
        varint(k.size());
        octets(k);
    }
    void fermer(size_t ouvert);
    size_t octets() const { return m_octets.size(); }
    Json fin();

    // A JSON value, as part of the row being written.
    void valeur(const Json &v);

private:
    void varint(std::uint64_t v);
    void octets(std::string_view t) { m_octets.insert(m_octets.end(), t.begin(), t.end()); }

    std::vector<std::uint8_t> m_octets;
    std::vector<std::uint32_t> m_decalages;
    size_t m_prevues = 0;
};

// The rows of a list as a block (a list's rows, in order; anything else
// gives an empty block).
Json enBloc(const Json &liste);

// Reading a value at p (a tag).
inline Etiquette etiquette(const Octet *p)
{
    return Etiquette(*p);
}
std::uint64_t nonSigne(const Octet *p);
std::int64_t entier(const Octet *p);
double decimal(const Octet *p);
std::string_view texte(const Octet *p);
// The value of key k in the map at p, or nullptr.
const Octet *trouver(const Octet *p, std::string_view k);
// Past the value at p.
const Octet *apres(const Octet *p);
// A variable-length integer at p, p moved past it.
inline std::uint64_t lireVarint(const Octet *&p)
{
    std::uint64_t v = 0;
    for (int decalage = 0;; decalage += 7) {
        const Octet o = *p++;
        v |= std::uint64_t(o & 0x7f) << decalage;
        if (!(o & 0x80))
            return v;
    }
}
// f(key, value) for each key of the map at p, in order (nothing when p is
// not a map): one walk for a reader that wants several keys of a row.
template<typename F> void pourChaqueCle(const Octet *p, F &&f)
{
    if (etiquette(p) != kCarte)
        return;
    p += 5;
    const std::uint64_t n = lireVarint(p);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t lk = lireVarint(p);
        const std::string_view k(reinterpret_cast<const char *>(p), size_t(lk));
        p += lk;
        f(k, static_cast<const Octet *>(p));
        p = apres(p);
    }
}
// The value made a JSON value again, exactly as it was given.
Json enJson(const Octet *p);
// Whether the value at p equals v as JSON values.
bool egal(const Octet *p, const Json &v);

// --- Chunks ------------------------------------------------------------------
// A block's rows kept on the disk a thousand at a time, each chunk standing
// alone so that a refresh appends one, or rewrites the last one not yet
// full, and never the rest. A chunk read back is outside input: everything
// in it is checked (Assembleur::ajouter) before a view is made of its rows.
// Layout: a header of kEnTeteMorceau bytes (the marker "NVMC", the version,
// the mark of its owner, its index, its number of rows, the bytes of its
// rows, the checksum of what follows the header, 4 bytes kept at zero), the
// offset of each row from the first one's start (4 bytes each), the rows.
constexpr size_t kLignesParMorceau = 1000;
constexpr size_t kEnTeteMorceau = 40;
constexpr std::uint32_t kVersionMorceau = 1;

struct EnTeteMorceau
{
    std::uint32_t version = 0;
    std::uint64_t marque = 0;
    std::uint32_t index = 0;
    std::uint32_t lignes = 0;
    std::uint32_t octets = 0;
    std::uint64_t somme = 0;
    // The stored size of a chunk with this header.
    std::uint64_t taille() const { return kEnTeteMorceau + 4ull * lignes + octets; }
};

// The mark of an owner's name (the key its chunks are stored under): a
// chunk carries it, so that one of another organisation is refused.
std::uint64_t marqueDe(std::string_view proprietaire);
// A 64-bit checksum of n bytes, continuing from graine; fast enough to check
// tens of megabytes on every read (eight bytes at a time, four lanes).
std::uint64_t somme(const void *donnees, size_t n, std::uint64_t graine = 0);
// Appends to sortie the chunk holding rows [debut, fin) of the block b.
void ecrireMorceau(
    const Vue &b, size_t debut, size_t fin, std::uint64_t marque, std::uint32_t index, std::string &sortie);
// The header at p (kEnTeteMorceau bytes); false when it has not the marker.
bool lireEnTete(const Octet *p, EnTeteMorceau &e);
// Whether the bytes [p, fin) hold exactly one sound value (tags, lengths
// and sizes inside them, at most 100 levels deep): what the readers above
// trust without checking.
bool valeurSaine(const Octet *p, const Octet *fin);

// Puts checked chunks one after the other into one block of a size known
// beforehand (the stored snapshot says its rows and bytes), in a buffer
// whose memory may be reused from an earlier block: each chunk's rows are
// read straight into place, then checked there.
class Assembleur
{
public:
    Assembleur(std::vector<std::uint8_t> &&tampon, size_t lignes, size_t octets);
    // Where the next chunk's rows of that many bytes go; nullptr when they
    // would pass the announced size.
    Octet *place(size_t octets);
    // Checks the chunk of header e whose offsets are decalages (4 × its
    // rows bytes) and whose rows were put at place(e.octets): owner, index,
    // checksum, offsets, every row sound. Keeps it and gives an empty text,
    // or gives why it is damaged (in French) and keeps nothing.
    QString ajouter(const EnTeteMorceau &e, const Octet *decalages, std::uint64_t marque, std::uint32_t index);
    // The block, once every announced row came (otherwise an empty block
    // and complet() false).
    bool complet() const { return m_lignes == m_prevues && m_octets == m_prevusOctets; }
    Json fin();

private:
    std::vector<std::uint8_t> m_tampon;
    size_t m_prevues = 0, m_prevusOctets = 0;
    size_t m_lignes = 0, m_octets = 0;
    size_t m_place = 0; // bytes given by place() and not yet checked
};

} // namespace compact
