/*
 * Encodes JSON rows into one byte block, reads values in place from it, and moves the rows to and
 * from checksummed chunks. Ecrivain appends tagged values to a byte vector and notes where each
 * row starts; fin() then puts those offsets and their count behind the rows, which is where
 * vueDe() looks for them. The in-place readers check no bounds, so bytes from a chunk go through
 * Assembleur::ajouter() first. ecrireMorceau() and Assembleur mirror each other: offsets become
 * relative to the chunk on the way out and relative to the block on the way in.
 */
#include "base/lignes_compactes.h"
#include "base/erreurs.h"

namespace {

// Marks a JSON binary value as a block of rows.
constexpr std::uint64_t kSousTypeBloc = 0x4c67; // "Lg"

using compact::Octet;

using compact::lireVarint;

// Copied with memcpy because the destination can fall on any byte, the rows before it having any
// length. The bytes are in the machine's own order, in blocks and in chunks alike.
void ecrire32(std::uint8_t *d, std::uint32_t v)
{
    std::memcpy(d, &v, 4);
}

std::uint32_t lire32(const Octet *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

namespace compact {

// Lists and maps are jumped over in one step, thanks to the size stored after their tag: 1 byte of
// tag, 4 of size, then the content. Nothing is checked against an end, so p must be at the tag of
// a sound value.
const Octet *apres(const Octet *p)
{
    switch (compact::etiquette(p)) {
    case compact::kNonSigne:
    case compact::kEntier:
        ++p;
        lireVarint(p);
        return p;
    case compact::kDecimal: return p + 9;
    case compact::kTexte: {
        ++p;
        const std::uint64_t n = lireVarint(p);
        return p + n;
    }
    case compact::kListe:
    case compact::kCarte: return p + 5 + lire32(p + 1);
    default: return p + 1;
    }
}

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
    // The count is the last 4 bytes, so the view is found from the end: with 1000 rows the table
    // starts 4004 bytes before it. The pointers hold only while the block's bytes stay where they
    // are.
    b.taille = lire32(o.data() + o.size() - 4);
    b.debut = o.data();
    b.decalages = o.data() + o.size() - 4 - 4 * b.taille;
    return b;
}

Ecrivain::Ecrivain(Json &&bloc)
{
    const Vue b = vueDe(bloc);
    m_decalages.resize(b.taille);
    // The offsets are copied out before the bytes are moved and cut, since the table is among the
    // bytes that the resize below drops. New rows then go where the table was.
    for (size_t i = 0; i < b.taille; ++i)
        m_decalages[i] = lire32(b.decalages + 4 * i);
    m_octets = std::move(static_cast<std::vector<std::uint8_t> &>(bloc.get_binary()));
    m_octets.resize(size_t(b.decalages - b.debut));
    bloc = Json();
}

// Seven bits a byte, lowest first, the high bit meaning that more follow: 300 gives 0xAC then
// 0x02. Values below 128 take one byte.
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
    // The sign goes to the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0,
    // 1, 2, 3. A plain cast would make -1 a ten-byte integer.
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

// Leaves 4 bytes for a size known only once the elements are written. What it returns is a
// position and not a pointer, because the vector may move as it grows. The number of elements is
// written at once, so exactly that many must follow before fermer().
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
    // The size counts everything after its own 4 bytes, the number of elements included: an empty
    // list has a content of 1 byte. apres() and apresSain() rely on this.
    const size_t contenu = m_octets.size() - ouvert - 4;
    if (contenu > 0xffffffffu)
        throw ErreurDecodage(QStringLiteral("ligne trop grande"));
    ecrire32(m_octets.data() + ouvert, std::uint32_t(contenu));
}

// Recurses through lists and maps, each closed before the one around it. Signed and unsigned
// integers get different tags, so enJson() gives back the same kind of number.
void Ecrivain::valeur(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::boolean: return booleen(v.get<bool>());
    case Json::value_t::number_unsigned: return nonSigne(v.get<std::uint64_t>());
    case Json::value_t::number_integer: return entier(v.get<std::int64_t>());
    case Json::value_t::number_float: return decimal(v.get<double>());
    case Json::value_t::string: return texte(v.get_ref<const std::string &>());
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
    // Offsets are 4 bytes, so a row cannot start beyond what they hold. fin() makes the same test
    // for the end of the last row.
    if (m_octets.size() > 0xffffffffu)
        throw ErreurDecodage(QStringLiteral("lignes trop nombreuses"));
    m_decalages.push_back(std::uint32_t(m_octets.size()));
    constexpr size_t kEchantillon = 4096;
    // True once, when row 4097 starts and 4096 are complete. If those took 819,200 bytes, 200
    // each, and 200,000 rows are expected, room is kept for 195,904 × 200 × 5/4 = 48,976,000 more
    // bytes; the extra quarter allows for longer rows later on.
    if (m_prevues > kEchantillon && m_decalages.size() == kEchantillon + 1)
        reserver(m_octets.size() / kEchantillon * (m_prevues - kEchantillon) * 5 / 4);
}

void Ecrivain::ajouter(const Json &ligne)
{
    commencer();
    valeur(ligne);
}

// The row needs no change, since a value holds sizes and no absolute positions. It must not lie in
// this writer's own bytes: a vector cannot insert a range of itself.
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
    // Rows, then the table, then the count; without rows the block is just a count of zero. The
    // bytes leave with the block and the offsets are cleared, so the writer is empty afterwards.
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
    // Undoes the folding done by Ecrivain::entier(): 3 gives 1 ^ -1 = -2, and 4 gives 2 ^ 0 = 2.
    return std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
}

double decimal(const Octet *p)
{
    double d;
    std::memcpy(&d, p + 1, 8);
    return d;
}

// The view points into the block itself, so it must not outlive those bytes.
std::string_view texte(const Octet *p)
{
    ++p;
    const std::uint64_t n = lireVarint(p);
    return {reinterpret_cast<const char *>(p), size_t(n)};
}

// Whether the key at p is k (of its length): keys are a few bytes, compared
// here rather than through a call to the C library for each key of each row.
inline bool memes(const Octet *p, std::string_view k)
{
    for (size_t i = 0; i < k.size(); ++i)
        if (p[i] != Octet(k[i]))
            return false;
    return true;
}

// Walks the keys in order and stops at the first match. Keys carry no tag, only a length and their
// bytes, so after a key p is already at its value; values of other keys are jumped over with
// apres().
const Octet *trouver(const Octet *p, std::string_view k)
{
    if (etiquette(p) != kCarte)
        return nullptr;
    p += 5;
    const std::uint64_t n = lireVarint(p);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t lk = lireVarint(p);
        // The lengths are compared first: memes() reads k.size() bytes, which stay inside the key
        // only when both are equal.
        const bool trouve = lk == k.size() && memes(p, k);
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
    case kFaux: return false;
    case kVrai: return true;
    case kNonSigne: return nonSigne(p);
    case kEntier: return entier(p);
    case kDecimal: return decimal(p);
    case kTexte: return std::string(texte(p));
    case kListe: {
        p += 5;
        const std::uint64_t n = lireVarint(p);
        Json r = Json::array();
        auto &l = r.get_ref<Json::array_t &>();
        l.reserve(n);
        // enJson() takes its own copy of p, so the loop itself has to step past each element.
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
    // kNul ends here, and so does a tag that is not in the list, which apres() likewise counts as
    // one byte.
    default: return nullptr;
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

// Compares rebuilt values and not bytes, so numbers follow the JSON library's rule: 5 and 5.0 are
// equal though their tags differ.
bool egal(const Octet *p, const Json &v)
{
    return enJson(p) == v;
}

} // namespace compact

namespace {

constexpr char kMarqueur[4] = {'N', 'V', 'M', 'C'};
// The three multipliers are odd, so multiplying by one modulo 2^64 loses nothing. Stored checksums
// and owner marks depend on them: with other values, chunks already written would be refused.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;

// r must be from 1 to 63, since shifting a 64-bit value by 64 is undefined.
inline std::uint64_t rotation(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}
inline std::uint64_t tour(std::uint64_t acc, std::uint64_t mot)
{
    return rotation(acc + mot * kP2, 31) * kP1;
}
inline std::uint64_t mot64(const Octet *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void ecrire64(std::uint8_t *d, std::uint64_t v)
{
    std::memcpy(d, &v, 8);
}

// Past the variable-length integer at p, within fin; nullptr when it runs
// past fin or over ten bytes.
const Octet *apresVarint(const Octet *p, const Octet *fin, std::uint64_t &v)
{
    v = 0;
    // Unlike lireVarint(), stops at fin. Ten bytes reach a shift of 63, the last one a 64-bit
    // value allows.
    for (int decalage = 0; decalage < 70 && p < fin; decalage += 7) {
        const Octet o = *p++;
        v |= std::uint64_t(o & 0x7f) << decalage;
        if (!(o & 0x80))
            return p;
    }
    return nullptr;
}

// Past the one value at p, checked within fin; nullptr when it is not sound.
const Octet *apresSain(const Octet *p, const Octet *fin, int profondeur)
{
    // The row itself is at depth 0 and a value at depth 100 is the last accepted, which bounds the
    // recursion whatever the bytes say.
    if (p >= fin || profondeur > 100)
        return nullptr;
    std::uint64_t v = 0;
    switch (compact::etiquette(p)) {
    case compact::kNul:
    case compact::kFaux:
    case compact::kVrai: return p + 1;
    case compact::kNonSigne:
    case compact::kEntier: return apresVarint(p + 1, fin, v);
    case compact::kDecimal: return fin - p >= 9 ? p + 9 : nullptr;
    case compact::kTexte: {
        const Octet *q = apresVarint(p + 1, fin, v);
        // The length is compared with the room left before it is added to q, as a huge one would
        // carry the pointer out of the buffer.
        return q && v <= std::uint64_t(fin - q) ? q + v : nullptr;
    }
    case compact::kListe:
    case compact::kCarte: {
        const bool carte = compact::etiquette(p) == compact::kCarte;
        if (fin - p < 5)
            return nullptr;
        const std::uint64_t contenu = lire32(p + 1);
        if (contenu > std::uint64_t(fin - p - 5))
            return nullptr;
        const Octet *finContenu = p + 5 + contenu;
        std::uint64_t n = 0;
        const Octet *q = apresVarint(p + 5, finContenu, n);
        // The elements are held to the content's end, not to the outer one, and must finish
        // exactly on it. A false, enormous count ends quickly: every element takes at least a
        // byte, so q soon becomes nullptr.
        for (std::uint64_t i = 0; q && i < n; ++i) {
            if (carte) {
                std::uint64_t lk = 0;
                q = apresVarint(q, finContenu, lk);
                if (!q || lk > std::uint64_t(finContenu - q))
                    return nullptr;
                q += lk;
            }
            q = apresSain(q, finContenu, profondeur + 1);
        }
        return q == finContenu ? q : nullptr;
    }
    }
    return nullptr;
}

} // namespace

namespace compact {

std::uint64_t marqueDe(std::string_view proprietaire)
{
    return somme(proprietaire.data(), proprietaire.size(), kP3);
}

// Takes 32 bytes at a time in four lanes, then 8, then single bytes: 45 bytes make one round of
// the lanes, one word and 5 bytes. The result can be the graine of another call, which chains two
// areas into one sum that depends on their order.
std::uint64_t somme(const void *donnees, size_t n, std::uint64_t graine)
{
    const Octet *p = static_cast<const Octet *>(donnees);
    const Octet *const fin = p + n;
    std::uint64_t h;
    if (n >= 32) {
        std::uint64_t a = graine + kP1 + kP2, b = graine + kP2, c = graine, d = graine - kP1;
        for (; fin - p >= 32; p += 32) {
            a = tour(a, mot64(p));
            b = tour(b, mot64(p + 8));
            c = tour(c, mot64(p + 16));
            d = tour(d, mot64(p + 24));
        }
        h = rotation(a, 1) + rotation(b, 7) + rotation(c, 12) + rotation(d, 18);
        for (const std::uint64_t voie : {a, b, c, d})
            h = (h ^ tour(0, voie)) * kP1 + kP3;
    } else
        h = graine + kP3;
    // The length enters the sum, so inputs that differ only in how many bytes they have start the
    // tail differently.
    h += n;
    for (; fin - p >= 8; p += 8)
        h = rotation(h ^ tour(0, mot64(p)), 27) * kP1 + kP3;
    for (; p < fin; ++p)
        h = rotation(h ^ (*p * kP3), 11) * kP1;
    // The shifts bring the high bits down to the low ones, which multiplication alone would never
    // do.
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

void ecrireMorceau(
    const Vue &b, size_t debut, size_t fin, std::uint64_t marque, std::uint32_t index, std::string &sortie)
{
    // There must be at least one row, debut < fin <= b.taille, as the offset of row debut is read
    // here.
    const Octet *premiere = ligne(b, debut);
    // A row's end is not stored: it is the start of the next one, or of the table for the block's
    // last row.
    const Octet *apresDerniere = fin < b.taille ? ligne(b, fin) : b.decalages;
    const size_t octets = size_t(apresDerniere - premiere);
    const size_t n = fin - debut;
    const size_t depart = sortie.size();
    sortie.resize(depart + kEnTeteMorceau + 4 * n + octets);
    // Taken after the resize, which may move the text. The chunk goes behind whatever sortie
    // already held.
    auto *d = reinterpret_cast<std::uint8_t *>(sortie.data()) + depart;
    std::uint8_t *decalages = d + kEnTeteMorceau;
    const std::uint32_t base = std::uint32_t(premiere - b.debut);
    // Offsets restart from the chunk's first row: rows at 5000 and 5200 in the block become 0 and
    // 200, so the chunk can be put back at another place.
    for (size_t i = 0; i < n; ++i)
        ecrire32(decalages + 4 * i, lire32(b.decalages + 4 * (debut + i)) - base);
    std::memcpy(decalages + 4 * n, premiere, octets);
    std::memcpy(d, kMarqueur, 4);
    ecrire32(d + 4, kVersionMorceau);
    ecrire64(d + 8, marque);
    ecrire32(d + 16, index);
    ecrire32(d + 20, std::uint32_t(n));
    ecrire32(d + 24, std::uint32_t(octets));
    // The index seeds the sum of the offsets, which seeds that of the rows. Assembleur::ajouter()
    // must chain them in the same order.
    ecrire64(d + 28, somme(decalages + 4 * n, octets, somme(decalages, 4 * n, index)));
    ecrire32(d + 36, 0);
}

// The positions are those ecrireMorceau() writes. Only the marker is checked here; the other
// fields are still unverified claims.
bool lireEnTete(const Octet *p, EnTeteMorceau &e)
{
    if (std::memcmp(p, kMarqueur, 4) != 0)
        return false;
    e.version = lire32(p + 4);
    std::memcpy(&e.marque, p + 8, 8);
    e.index = lire32(p + 16);
    e.lignes = lire32(p + 20);
    e.octets = lire32(p + 24);
    std::memcpy(&e.somme, p + 28, 8);
    return true;
}

bool valeurSaine(const Octet *p, const Octet *fin)
{
    return apresSain(p, fin, 0) == fin;
}

Assembleur::Assembleur(std::vector<std::uint8_t> &&tampon, size_t lignes, size_t octets)
    : m_tampon(std::move(tampon)), m_prevues(lignes), m_prevusOctets(octets)
{
    // Every byte is written (rows read in place, the offsets, the count):
    // only its size matters, not what the reused memory held.
    m_tampon.resize(octets + 4 * lignes + 4);
}

Octet *Assembleur::place(size_t octets)
{
    // Written as a subtraction so that a large size cannot wrap; m_octets never passes
    // m_prevusOctets. The position only advances in ajouter(), so after a refused chunk the next
    // call gives the same place again.
    if (octets > m_prevusOctets - m_octets)
        return nullptr;
    m_place = octets;
    return m_tampon.data() + m_octets;
}

QString Assembleur::ajouter(const EnTeteMorceau &e, const Octet *decalages, std::uint64_t marque, std::uint32_t index)
{
    if (e.version != kVersionMorceau)
        return QStringLiteral("version %1 inconnue").arg(e.version);
    if (e.marque != marque)
        return QStringLiteral("morceau d'une autre organisation");
    if (e.index != index)
        return QStringLiteral("morceau %1 à la place du morceau %2").arg(e.index).arg(index);
    // Checked before anything is read or written with these lengths: the rows must fit the part of
    // the table still free, and the bytes must be those place() was last asked for.
    if (e.lignes == 0 || e.lignes > m_prevues - m_lignes || e.octets != m_place)
        return QStringLiteral("longueurs incohérentes");
    const Octet *lignes = m_tampon.data() + m_octets;
    if (somme(lignes, e.octets, somme(decalages, 4 * size_t(e.lignes), index)) != e.somme)
        return QStringLiteral("somme de contrôle fausse");
    // Offsets from 0, rising, each row one sound value up to the next.
    std::uint8_t *table = m_tampon.data() + m_prevusOctets + 4 * m_lignes;
    for (std::uint32_t i = 0; i < e.lignes; ++i) {
        const std::uint32_t d = lire32(decalages + 4 * i);
        const std::uint32_t suivant = i + 1 < e.lignes ? lire32(decalages + 4 * (i + 1)) : e.octets;
        // The bounds are tested before valeurSaine() follows them. With offsets 0 and 200 and 350
        // bytes, the rows are [0, 200) and [200, 350); an empty row or a gap before the first one
        // is refused.
        if ((i == 0 && d != 0) || d >= suivant || suivant > e.octets || !valeurSaine(lignes + d, lignes + suivant))
            return QStringLiteral("ligne %1 illisible").arg(i);
        // Back to an offset in the block: 200 in a chunk placed at 5000 becomes 5200. Entries
        // written before a later row is refused do not count, as m_lignes has not moved.
        ecrire32(table + 4 * i, std::uint32_t(m_octets + d));
    }
    m_lignes += e.lignes;
    m_octets += e.octets;
    m_place = 0;
    return {};
}

Json Assembleur::fin()
{
    if (!complet())
        return enBloc(Json::array());
    // Rows and offsets are already in place, so only the count is missing. To be called once when
    // complete, as the buffer leaves with the block.
    ecrire32(m_tampon.data() + m_tampon.size() - 4, std::uint32_t(m_lignes));
    return Json::binary(std::exchange(m_tampon, {}), kSousTypeBloc);
}

} // namespace compact
