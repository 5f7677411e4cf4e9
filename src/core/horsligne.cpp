#include "core/horsligne.h"
#include "base/horloge.h"
#include "core/horsligne_interne.h"
#include "base/erreurs.h"
#include "base/json_lots.h"
#include "base/lignes.h"
#include "core/horsligne_etat.h"
#include "core/requetes.h"
#include "platform/memoire_vive.h"
#include "platform/preferences.h"

#include <mutex>

#include <QRegularExpression>

namespace interne = horsligne::interne;

namespace {

// What the store holds of an organisation's snapshot, as last read or
// written by this run: the value, the number of its movements kept as rows
// (0 while they are still inside its text) and the fingerprint of its text.
struct Stocke
{
    JsonPtr valeur;
    qint64 lignes = 0;
    qint64 octets = 0; // of the movements' rows, as chunks hold them
    interne::Empreinte texte;
};

struct Memoire
{
    QHash<QString, JsonPtr> cache;
    QHash<QString, Stocke> stockes;
    QHash<QString, QDateTime> fraisLe;
    QDateTime derniereMiseAJour;
    QDateTime horsLigneDepuis;
    bool horsLigneParDelai = false;
};

Memoire &mem()
{
    static Memoire m;
    return m;
}

const JsonPtr &nul()
{
    static const JsonPtr n = std::make_shared<const Json>(nullptr);
    return n;
}

bool estCopieOrg(const QString &cle)
{
    return cle == QLatin1String("orgs") || cle.startsWith(QLatin1String("org_"))
        || cle.startsWith(QLatin1String("devises_"));
}

// An organisation's snapshot keeps its movements in chunks of a thousand
// (compact::ecrireMorceau: the rows of the block they are held in, with a
// checked header), rows of their own in the list named by its key (so that
// removing the key removes them too, whoever removes it), and its text the
// rest, with what the chunks hold (forme "morceaux", the number of movements
// and the bytes of their rows) in the place of "mv". A refresh appends a
// chunk or rewrites the last one not yet full, and the small text, never the
// whole. Earlier versions kept the movements inside the text ("mv" a list),
// then one row per movement ("mv" their number): such a snapshot is read as
// it is and moved to chunks at once, text and rows in one transaction. In
// memory, the movements of a snapshot read or written by this run are a
// block of rows (lignes_compactes.h); a snapshot given with a list (a
// download, a test) is read as it is until it is written.
bool estInstantane(const QString &cle)
{
    return cle.startsWith(QLatin1String("org_"));
}

// A snapshot's movements in memory: a list, or the block of rows a
// snapshot read from the store holds them in (about the size of their text,
// where a list of JSON values takes four to five times it).
bool estMouvements(const Json &mv)
{
    return mv.is_array() || compact::estBloc(mv);
}

// FNV-1a over 64 bits, fed piece by piece: the same bytes give the same
// value however they are cut.
class Hachage
{
public:
    void ajouter(const char *d, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            m_h ^= static_cast<unsigned char>(d[i]);
            m_h *= 0x100000001b3ull;
        }
        m_octets += n;
    }
    interne::Empreinte empreinte() const { return {m_octets, m_h}; }

private:
    quint64 m_h = 0xcbf29ce484222325ull;
    quint64 m_octets = 0;
};

// A sink of the JSON library's writer that only fingerprints what it gets.
class SortieHachee : public nlohmann::detail::output_adapter_protocol<char>
{
public:
    explicit SortieHachee(Hachage &h) : m_h(h) {}
    void write_character(char c) override { m_h.ajouter(&c, 1); }
    void write_characters(const char *s, std::size_t n) override { m_h.ajouter(s, n); }

private:
    Hachage &m_h;
};

// The text a snapshot is stored as (see estInstantane), written into sortie:
// the compact JSON text of valeur with the descriptor of its chunks in the
// place of its list "mv". Exactly the bytes json::encoder gives for valeur
// with the descriptor put in place of the list; a value without such a list
// is written whole.
// What a snapshot's text holds in the place of its movements: the form they
// are stored in, their number and the bytes of their rows.
Json descripteur(size_t mouvements, size_t octets)
{
    Json d = Json::object();
    d["forme"] = "morceaux";
    d["mouvements"] = qint64(mouvements);
    d["octets"] = qint64(octets);
    return d;
}

void ecrireTexte(
    const Json &valeur, size_t mouvements, size_t octets, const nlohmann::detail::output_adapter_t<char> &sortie)
{
    nlohmann::detail::serializer<Json> s(sortie, ' ', Json::error_handler_t::replace);
    const Json *mv = valeur.is_object() ? json::trouver(valeur, "mv") : nullptr;
    if (!mv || !estMouvements(*mv)) {
        s.dump(valeur, false, false, 0);
        return;
    }
    const Json nombre = descripteur(mouvements, octets);
    sortie->write_character('{');
    bool premier = true;
    for (const auto &[cle, v] : valeur.get_ref<const Json::object_t &>()) {
        if (!premier)
            sortie->write_character(',');
        premier = false;
        // A key is written as a text value is (escapes, invalid UTF-8).
        s.dump(Json(cle), false, false, 0);
        sortie->write_character(':');
        s.dump(&v == mv ? nombre : v, false, false, 0);
    }
    sortie->write_character('}');
}

interne::Empreinte empreinteDe(std::string_view texte)
{
    Hachage h;
    h.ajouter(texte.data(), texte.size());
    return h.empreinte();
}

void oublierMemoire(const QString &cle)
{
    mem().cache.remove(cle);
    mem().stockes.remove(cle);
}

// Buffers of blocks of rows given back by snapshots nobody holds any more,
// reused by the next read: a block of tens of megabytes then costs neither
// an allocation nor a fault per page each time an organisation is read
// again. The largest two are kept.
class Arene
{
public:
    std::vector<std::uint8_t> prendre(size_t octets)
    {
        {
            const std::lock_guard<std::mutex> verrou(m_mutex);
            auto meilleur = m_libres.end();
            for (auto it = m_libres.begin(); it != m_libres.end(); ++it)
                if (it->capacity() >= octets && (meilleur == m_libres.end() || it->capacity() < meilleur->capacity()))
                    meilleur = it;
            if (meilleur != m_libres.end()) {
                std::vector<std::uint8_t> v = std::move(*meilleur);
                m_libres.erase(meilleur);
                v.clear();
                return v;
            }
        }
        std::vector<std::uint8_t> v;
        v.reserve(memoire_vive::capacitePourGrandesPages(octets));
        memoire_vive::preferGrandesPages(v.data(), v.capacity());
        return v;
    }
    void rendre(std::vector<std::uint8_t> &&v)
    {
        if (v.capacity() < (size_t(1) << 20))
            return;
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_libres.push_back(std::move(v));
        if (m_libres.size() > 2)
            m_libres.erase(std::min_element(m_libres.begin(), m_libres.end(),
                [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); }));
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_libres;
};

Arene &arene()
{
    // Never destroyed: snapshots still cached when the program ends give
    // their buffers back after static objects are gone.
    static Arene *a = new Arene;
    return *a;
}

// A snapshot held by the cache: when its last holder lets it go, the
// buffer of its movements goes back to the arena.
std::shared_ptr<Json> partage(Json &&valeur)
{
    return std::shared_ptr<Json>(new Json(std::move(valeur)), [](Json *j) {
        if (j->is_object()) {
            auto &carte = j->get_ref<Json::object_t &>();
            const auto mv = carte.find("mv");
            if (mv != carte.end() && compact::estBloc(mv->second))
                arene().rendre(std::move(static_cast<std::vector<std::uint8_t> &>(mv->second.get_binary())));
        }
        delete j;
    });
}

// The error of a damaged chunk: the copy is downloaded again (see
// instantaneDe), and when that fails the user is told the copy is damaged.
ErreurDecodage abime(qint64 morceau, const QString &raison)
{
    return ErreurDecodage(QStringLiteral("La copie locale de cette organisation est abîmée (morceau %1 : %2) ; "
                                         "elle est téléchargée à nouveau.")
                              .arg(morceau)
                              .arg(raison));
}

// The error of a copy's text whose checksum does not match (damaged on the
// disk, or edited by hand): read as a text that cannot be read, so that the
// copy is downloaded again.
ErreurDecodage texteAbime(const QString &cle)
{
    if (estInstantane(cle))
        return ErreurDecodage(QStringLiteral("La copie locale de cette organisation est abîmée (texte : somme de "
                                             "contrôle fausse) ; elle est téléchargée à nouveau."));
    return ErreurDecodage(QStringLiteral("La copie locale « %1 » est abîmée (somme de contrôle fausse) ; elle est "
                                         "téléchargée à nouveau.")
                              .arg(cle));
}

// Gives a text stored without a checksum (by an earlier version) its
// checksum, once it has been read: a write that may be undone by a crash of
// the machine, and is then made again. A refusal leaves it as it was.
void donnerSomme(const QString &cle, quint64 somme)
{
    Preferences::ChangementLignes c;
    c.sommesTextes.append({cle, somme});
    c.durable = false;
    try {
        Preferences::instance().ecrireLignes(c);
    } catch (const Erreur &x) {
        qWarning("Somme de contrôle de %s non écrite : %s", qPrintable(cle), qPrintable(x.texte()));
    }
}

// The movements stored in chunks under cle, n rows and octets bytes of rows
// as the text says, put together into one block. Every chunk is checked
// before any of it is used; the sizes first, before anything is allocated.
Json lireMorceaux(const QString &cle, qint64 n, qint64 octets)
{
    Preferences::LecteurLignes lecteur(Preferences::instance(), cle);
    const auto &reperes = lecteur.reperes();
    const qint64 parMorceau = qint64(compact::kLignesParMorceau);
    const qint64 attendus = n > 0 ? (n + parMorceau - 1) / parMorceau : 0;
    qint64 stockes = 0;
    for (const auto &r : reperes)
        stockes += r.taille;
    if (n < 0 || octets < 0 || octets + 4 * n + 4 > qint64(0xffffffffu) || reperes.size() != attendus
        || stockes != attendus * qint64(compact::kEnTeteMorceau) + 4 * n + octets)
        throw abime(reperes.size(), QStringLiteral("morceaux manquants ou de longueur fausse"));
    const QByteArray proprietaire = cle.toUtf8();
    const std::uint64_t marque = compact::marqueDe({proprietaire.constData(), size_t(proprietaire.size())});
    compact::Assembleur a(arene().prendre(size_t(octets + 4 * n + 4)), size_t(n), size_t(octets));
    std::vector<compact::Octet> decalages;
    compact::Octet entete[compact::kEnTeteMorceau];
    for (qint64 i = 0; i < reperes.size(); ++i) {
        const auto &r = reperes[i];
        if (r.rang != i || r.taille < qint64(compact::kEnTeteMorceau))
            throw abime(i, QStringLiteral("morceau manquant ou tronqué"));
        lecteur.lire(r, 0, qint64(compact::kEnTeteMorceau), entete);
        compact::EnTeteMorceau e;
        if (!compact::lireEnTete(entete, e))
            throw abime(i, QStringLiteral("ce n'est pas un morceau de mouvements"));
        if (e.version != compact::kVersionMorceau)
            throw abime(i, QStringLiteral("version %1 inconnue").arg(e.version));
        if (e.taille() != std::uint64_t(r.taille))
            throw abime(i, QStringLiteral("longueur fausse"));
        decalages.resize(4 * size_t(e.lignes));
        lecteur.lire(r, qint64(compact::kEnTeteMorceau), qint64(decalages.size()), decalages.data());
        compact::Octet *place = a.place(e.octets);
        if (!place)
            throw abime(i, QStringLiteral("plus de mouvements que la copie n'en annonce"));
        lecteur.lire(r, qint64(compact::kEnTeteMorceau + decalages.size()), e.octets, place);
        const QString raison = a.ajouter(e, decalages.data(), marque, std::uint32_t(i));
        if (!raison.isEmpty())
            throw abime(i, raison);
    }
    if (!a.complet())
        throw abime(reperes.size(), QStringLiteral("mouvements manquants"));
    return a.fin();
}

// The movements stored one row each, as the previous version kept them,
// decoded as they are read (a lot at a time) into a block of rows.
Json lireLignesAnciennes(const QString &cle, qint64 n)
{
    compact::Ecrivain bloc;
    bloc.prevoir(n > 0 ? size_t(n) : 0);
    json::ListeParLots lots(bloc);
    qint64 lus = 0;
    bool enOrdre = true;
    Preferences::instance().parcourirLignes(cle, [&](const Preferences::LigneLue &l) {
        enOrdre = enOrdre && l.rang == lus;
        ++lus;
        lots.ajouter(l.valeur);
    });
    lots.fin();
    if (!enOrdre || lus != n || bloc.lignes() != size_t(n))
        throw ErreurDecodage(QStringLiteral("mouvements de la copie incomplets"));
    return bloc.fin();
}

// The snapshot stored under cle from its text, its movements put back under
// "mv" as a block of rows: lignes and octets say what the store holds of
// them, ancienne that they are still one row each (to be moved to chunks).
Json lireInstantane(const QString &cle, const std::string &texte, qint64 &lignes, qint64 &octets, bool &ancienne)
{
    Json v = json::decoder(texte);
    lignes = 0;
    octets = 0;
    ancienne = false;
    if (!v.is_object())
        return v;
    auto &carte = v.get_ref<Json::object_t &>();
    const auto mv = carte.find("mv");
    if (mv == carte.end())
        return v;
    if (mv->second.is_number_integer()) {
        lignes = mv->second.get<qint64>();
        mv->second = lireLignesAnciennes(cle, lignes);
        ancienne = true;
        return v;
    }
    if (!mv->second.is_object() || json::texte(mv->second, "forme") != QLatin1String("morceaux"))
        return v;
    const Json *n = json::trouver(mv->second, "mouvements");
    const Json *o = json::trouver(mv->second, "octets");
    if (!n || !o || !n->is_number_integer() || !o->is_number_integer())
        throw abime(0, QStringLiteral("description des morceaux illisible"));
    lignes = n->get<qint64>();
    octets = o->get<qint64>();
    mv->second = lireMorceaux(cle, lignes, octets);
    return v;
}

} // namespace

namespace listes = horsligne::listes;

JsonPtr horsligne::interne::enMemoire(const QString &cle)
{
    const auto &cache = mem().cache;
    const auto it = cache.constFind(cle);
    return it == cache.constEnd() ? nullptr : it.value();
}

JsonPtr Local::lire(const QString &cle)
{
    if (listes::estListe(cle))
        return std::make_shared<const Json>(listes::enJson(cle));
    auto &m = mem();
    auto it = m.cache.constFind(cle);
    if (it != m.cache.constEnd())
        return it.value();
    std::optional<quint64> somme;
    const auto texte = Preferences::instance().texteUtf8(cle, somme);
    if (!texte)
        return nul();
    const quint64 calculee = horsligne::etat::somme(cle, *texte);
    // Without a checksum in a store that has them all: taken away, as edited.
    if ((somme && *somme != calculee) || (!somme && horsligne::etat::sommesExigees()))
        throw texteAbime(cle);
    if (estInstantane(cle)) {
        qint64 lignes = 0, octets = 0;
        bool ancienne = false;
        Json lu = lireInstantane(cle, *texte, lignes, octets, ancienne);
        if (ancienne) {
            // Moved to chunks once, text and rows in one transaction. When
            // the store refuses, the snapshot is used as read, and the old
            // form stays readable until a later write.
            try {
                interne::ecrireInstantane(cle, std::move(lu), 0);
            } catch (const Erreur &) {}
            return m.cache.value(cle);
        }
        if (!somme)
            donnerSomme(cle, calculee);
        // Made modifiable (behind a const view), see mouvementsRepris.
        JsonPtr v = partage(std::move(lu));
        m.cache.insert(cle, v);
        m.stockes.insert(cle, {v, lignes, octets, empreinteDe(*texte)});
        return v;
    }
    auto v = std::make_shared<const Json>(json::decoder(*texte));
    if (!somme)
        donnerSomme(cle, calculee);
    m.cache.insert(cle, v);
    return v;
}

void horsligne::interne::ecrireInstantane(const QString &cle, Json valeur, size_t dejaStockes)
{
    auto &m = mem();
    const JsonPtr actuel = m.cache.value(cle);
    const auto stocke = m.stockes.constFind(cle);
    Json *mv = nullptr;
    if (valeur.is_object()) {
        auto &carte = valeur.get_ref<Json::object_t &>();
        const auto it = carte.find("mv");
        if (it != carte.end() && estMouvements(it->second))
            mv = &it->second;
    }
    // Kept from now on as a block of rows, as a read from the store gives
    // them: about the size of their text, where a list takes four to five
    // times it; the chunks are cut from it. Nobody holds a view of the list.
    if (mv && mv->is_array())
        *mv = compact::enBloc(*mv);
    const compact::Vue bloc = mv ? compact::vueDe(*mv) : compact::Vue();
    const size_t n = bloc.taille;
    const size_t octets = mv ? size_t(bloc.decalages - bloc.debut) : 0;
    // Chunks are only appended when the store holds exactly the first
    // dejaStockes movements of what this run has in memory; any doubt (a
    // snapshot never read, an earlier write the store refused, an older
    // form) writes them all.
    const bool suite = mv && dejaStockes > 0 && actuel && stocke != m.stockes.constEnd() && stocke->valeur == actuel
        && stocke->lignes == qint64(dejaStockes) && dejaStockes <= n;
    std::string texte;
    ecrireTexte(valeur, n, octets, std::make_shared<nlohmann::detail::output_string_adapter<char>>(texte));
    const interne::Empreinte empreinte = empreinteDe(texte);
    // As Local::ecrire: the cache holds the value at once, even when the
    // store then refuses it. (The block's bytes do not move with the value.)
    const auto modifiable = partage(std::move(valeur));
    const JsonPtr v = modifiable;
    m.cache.insert(cle, v);
    m.stockes.remove(cle);

    Preferences::ChangementLignes c;
    if (!suite)
        c.videes.append(cle);
    c.textesUtf8.append(
        {cle, QByteArray::fromRawData(texte.data(), qsizetype(texte.size())), horsligne::etat::somme(cle, texte)});
    // From the chunk holding the first movement not stored: the last one
    // stored, when not full, is written again with the new ones.
    const size_t parMorceau = compact::kLignesParMorceau;
    size_t debut = suite ? dejaStockes / parMorceau * parMorceau : 0;
    const QByteArray proprietaire = cle.toUtf8();
    const std::uint64_t marque = compact::marqueDe({proprietaire.constData(), size_t(proprietaire.size())});
    // Each chunk made as the store writes it, into one buffer reused from
    // chunk to chunk.
    std::string morceau;
    c.ajoutsSuivants = [&](Preferences::ChangementLignes::Ajout &a) {
        if (debut >= n)
            return false;
        const size_t fin = std::min(n, debut + parMorceau);
        morceau.clear();
        compact::ecrireMorceau(bloc, debut, fin, marque, std::uint32_t(debut / parMorceau), morceau);
        a.liste = cle;
        a.rang = qint64(debut / parMorceau);
        a.valeur = QByteArray::fromRawData(morceau.data(), qsizetype(morceau.size()));
        debut = fin;
        return true;
    };
    Preferences::instance().ecrireLignes(c);
    m.stockes.insert(cle, {v, qint64(n), qint64(octets), empreinte});
}

bool horsligne::interne::stockeTel(const QString &cle, const Json &instantane, size_t mouvements)
{
    auto &m = mem();
    const auto stocke = m.stockes.constFind(cle);
    const auto cache = m.cache.constFind(cle);
    if (stocke == m.stockes.constEnd() || cache == m.cache.constEnd() || stocke->valeur != cache.value()
        || stocke->lignes != qint64(mouvements))
        return false;
    const Json *mv = instantane.is_object() ? json::trouver(instantane, "mv") : nullptr;
    if (!mv || !estMouvements(*mv))
        return false;
    // The text instantane would be written as, with the movements stored.
    Hachage h;
    ecrireTexte(instantane, mouvements, size_t(stocke->octets), std::make_shared<SortieHachee>(h));
    return h.empreinte() == stocke->texte;
}

std::vector<std::uint8_t> horsligne::interne::tamponBloc(size_t octets)
{
    return arene().prendre(octets);
}

Json horsligne::interne::mouvementsRepris(const QString &cle, JsonPtr instantane)
{
    auto &m = mem();
    const auto stocke = m.stockes.constFind(cle);
    const Json *mv = instantane->is_object() ? json::trouver(*instantane, "mv") : nullptr;
    if (!mv || !estMouvements(*mv))
        return Json::array();
    // Values recorded in stockes were made modifiable by this file (lire,
    // ecrireInstantane); when the cache, stockes and this call are its only
    // holders, nobody else can see the list go.
    const auto cache = m.cache.constFind(cle);
    const bool seul = stocke != m.stockes.constEnd() && stocke->valeur == instantane && cache != m.cache.constEnd()
        && cache.value() == instantane && instantane.use_count() == 3;
    if (seul)
        return std::move(const_cast<Json &>(*mv));
    return *mv;
}

void Local::ecrire(const QString &cle, Json valeur)
{
    if (estInstantane(cle))
        return interne::ecrireInstantane(cle, std::move(valeur), 0);
    if (listes::estListe(cle)) {
        // A list of operations is all or nothing, in memory as in the store.
        listes::Lot lot;
        lot.valeur(cle, valeur);
        lot.appliquer();
        return;
    }
    const std::string texte = json::encoder(valeur);
    // The cache gets its own copy: later changes by the caller reach neither
    // the cache nor the store.
    mem().cache.insert(cle, std::make_shared<const Json>(std::move(valeur)));
    Preferences::ChangementLignes c;
    c.textesUtf8.append(
        {cle, QByteArray::fromRawData(texte.data(), qsizetype(texte.size())), horsligne::etat::somme(cle, texte)});
    Preferences::instance().ecrireLignes(c);
}

void Local::oublierCle(const QString &cle)
{
    oublierMemoire(cle);
    if (listes::estListe(cle))
        listes::oublier(cle);
}

Json Local::liste(const Json &valeur)
{
    Json out = Json::array();
    if (valeur.is_null())
        return out;
    if (!valeur.is_array())
        throw ErreurDecodage(QStringLiteral("liste attendue"));
    out.get_ref<Json::array_t &>().reserve(valeur.size());
    for (const auto &e : valeur) {
        if (!e.is_object())
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
        out.push_back(e);
    }
    return out;
}

bool Local::perime(const QString &cle, int secondes)
{
    auto it = mem().fraisLe.constFind(cle);
    if (it == mem().fraisLe.constEnd())
        return true;
    const qint64 ecoule = (Horloge::epochMs() - it.value().toMSecsSinceEpoch()) / 1000;
    return ecoule > secondes;
}

void Local::marquer(const QString &cle)
{
    const QDateTime t = Horloge::maintenant();
    mem().fraisLe.insert(cle, t);
    mem().derniereMiseAJour = t;
}

void horsligne::interne::marquerFrais(const QString &cle)
{
    mem().fraisLe.insert(cle, Horloge::maintenant());
}

QDateTime Local::derniereMiseAJour()
{
    return mem().derniereMiseAJour;
}
QDateTime Local::horsLigneDepuis()
{
    return mem().horsLigneDepuis;
}
bool Local::horsLigneParDelai()
{
    return mem().horsLigneDepuis.isValid() && mem().horsLigneParDelai;
}
void Local::marquerHorsLigne(bool parDelai)
{
    mem().horsLigneDepuis = Horloge::maintenant();
    mem().horsLigneParDelai = parDelai;
}
void Local::effacerHorsLigne()
{
    mem().horsLigneDepuis = QDateTime();
}

void Local::noterIssue(const std::exception_ptr &erreur)
{
    if (!erreur) {
        effacerHorsLigne();
        return;
    }
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurReseau &r) {
        marquerHorsLigne(r.genre() == ErreurReseau::Genre::Delai);
    } catch (const ErreurBackend &) {
        effacerHorsLigne();
    } catch (const ErreurAuth &) {
        effacerHorsLigne();
    } catch (...) {
        // Not about the network: the mark stays as it is.
    }
}

asynchrone::Chaine &horsligne::interne::chaine()
{
    static asynchrone::Chaine c;
    return c;
}

Notifieur &Local::enAttente()
{
    static Notifieur n;
    return n;
}

Notifieur &Local::echecs()
{
    static Notifieur n;
    return n;
}

Notifieur &Local::synchro()
{
    static Notifieur n;
    return n;
}

namespace {

QCoro::Task<> effacerListesQueue()
{
    auto &p = Preferences::instance();
    // Each list's rows go with its key.
    for (const char *cle : {"file", "echecs", "envoyes"})
        p.retirer(QLatin1String(cle));
    listes::oublier();
    co_return;
}

} // namespace

QCoro::Task<> Local::toutEffacer()
{
    auto &p = Preferences::instance();
    const QStringList cles = p.cles();
    // Named before it is awaited: GCC 12 destroys the temporaries of a
    // co_await expression twice when the awaited task throws.
    auto effacement = interne::sousVerrou<void>(&effacerListesQueue);
    co_await std::move(effacement);
    for (const QString &cle : cles)
        if (estCopieOrg(cle) || cle.startsWith(QLatin1String("photo_")) || cle.startsWith(QLatin1String("ecritures_")))
            p.retirer(cle);
    mem().cache.clear();
    mem().stockes.clear();
    listes::oublier();
    mem().fraisLe.clear();
    enAttente().definir(0);
    echecs().definir(0);
    synchro().incrementer();
}

QCoro::Task<> Local::viderCopie()
{
    auto &p = Preferences::instance();
    for (const QString &cle : p.cles())
        if (estCopieOrg(cle))
            p.retirer(cle);
    const QStringList enMemoire = mem().cache.keys();
    for (const QString &cle : enMemoire)
        if (estCopieOrg(cle))
            oublierMemoire(cle);
    mem().fraisLe.clear();
    synchro().incrementer();
    co_return;
}

namespace {

QDateTime lireMomentLocal(const Json &entree)
{
    const std::optional<QDateTime> d = Horloge::lireMoment(json::texte(entree, "envoye_le"));
    if (!d)
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    return d->toLocalTime();
}

struct Elagage
{
    QString org;
    QDateTime depuis;
    bool devises = false;
};

// Operations whose effect lives in the currency copy, not in the
// organisation's snapshot: pruned only once that copy is downloaded again,
// or a rate set by hand would vanish until then.
bool dansCopieDevises(const Json &op)
{
    const QString t = json::texte(op, "type");
    return t == QLatin1String("taux") || t == QLatin1String("devise_org");
}

QCoro::Task<> elaguerEnvoyes(Elagage e)
{
    const QString nom = QStringLiteral("envoyes");
    const QDateTime limite = Horloge::maintenant().addSecs(-172800);
    listes::Lot lot;
    bool retire = false;
    for (const auto &entree : listes::entrees(nom)) {
        const QDateTime envoyeLe = lireMomentLocal(*entree.op);
        bool garder = envoyeLe >= limite;
        if (garder && json::texte(*entree.op, "org") == e.org && dansCopieDevises(*entree.op) == e.devises)
            garder = envoyeLe >= e.depuis;
        if (!garder) {
            lot.retirer(nom, entree.rang);
            retire = true;
        }
    }
    if (retire)
        lot.appliquer();
    co_return;
}

} // namespace

QCoro::Task<> horsligne::interne::oublierEnvoyes(const QString &org, const QDateTime &depuis, bool devises)
{
    Elagage e{org, depuis, devises};
    // The step is made outside the co_await expression: GCC 12 destroys a
    // capturing lambda there twice (the captured text was released twice).
    std::function<QCoro::Task<>()> etape = [e]() { return elaguerEnvoyes(e); };
    auto tache = interne::sousVerrou<void>(std::move(etape));
    co_await std::move(tache);
}

void Local::reinitialiserMemoire()
{
    auto &m = mem();
    m.cache.clear();
    m.stockes.clear();
    listes::oublier();
    m.fraisLe.clear();
    m.derniereMiseAJour = QDateTime();
    m.horsLigneDepuis = QDateTime();
    enAttente().definir(0);
    echecs().definir(0);
    synchro().definir(0);
    interne::oublierEtat();
    requetes::oublierIdentites();
}

namespace horsligne {

bool aModule(const Json &bundle, const QString &code)
{
    const Json *mods = json::trouver(bundle, "mods");
    if (!mods || !mods->is_array())
        return false;
    const std::string c = code.toStdString();
    for (const auto &m : *mods)
        if (m.is_string() && m.get_ref<const std::string &>() == c)
            return true;
    return false;
}

namespace {
const QString kSansConnexion =
    QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
const QString kDelaiDepasse =
    QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.");
const QString kRoleRefuse =
    QStringLiteral("Ton rôle ne permet pas cette action. Demande au propriétaire de l'organisation.");
const QString kGenerale = QStringLiteral("Une erreur est survenue. Réessaie.");
const QString kCopieIllisible = QStringLiteral(
    "La copie locale de cette organisation est illisible. Actualise l'organisation avec une connexion, puis réessaie.");

bool parleDeReseau(const QString &texte)
{
    static const char *marques[] = {
        "SocketException", "Failed host lookup", "ClientException", "TimeoutException", "Connection", "Network"};
    for (const char *m : marques)
        if (texte.contains(QLatin1String(m)))
            return true;
    return false;
}

bool estDansUnNom(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether nom appears in texte as a whole name ("retirer" is not in
// "retirer_participant").
bool nomme(const QString &texte, const QString &nom)
{
    for (qsizetype i = texte.indexOf(nom); i >= 0; i = texte.indexOf(nom, i + 1)) {
        const qsizetype fin = i + nom.size();
        if ((i == 0 || !estDansUnNom(texte.at(i - 1))) && (fin == texte.size() || !estDansUnNom(texte.at(fin))))
            return true;
    }
    return false;
}
} // namespace

bool procedureAbsente(const QString &texte, const QString &nom)
{
    // PostgREST's schema-cache misses (PGRST200 to PGRST205) all say
    // "Could not find"; PostgreSQL's own say "does not exist".
    const bool absence = texte.contains(QLatin1String("PGRST20")) || texte.contains(QLatin1String("Could not find"))
        || texte.contains(QLatin1String("does not exist"));
    return absence && (nom.isEmpty() || nomme(texte, nom));
}

const QList<FonctionServeur> &fonctionsServeur()
{
    static const QList<FonctionServeur> table{
        {{QStringLiteral("role_perso"), QStringLiteral("roles_org"), QStringLiteral("nouvelle_invitation"),
             QStringLiteral("creer_invitation")},
            QStringLiteral(
                "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase.")},
        {{QStringLiteral("tontine_tours"), QStringLiteral("designer_beneficiaire"),
             QStringLiteral("changer_statut_tontine"), QStringLiteral("tontines")},
            QStringLiteral(
                "Le serveur n'a pas encore les tontines : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("lien_adhesion"), QStringLiteral("demandes_adhesion"), QStringLiteral("traiter_adhesion")},
            QStringLiteral(
                "Le serveur n'a pas encore le lien d'adhésion : exécute d'abord le script SQL v0.23 dans Supabase.")},
        {{QStringLiteral("decider_validation"), QStringLiteral("retirer_validation"), QStringLiteral("validations")},
            QStringLiteral(
                "Le serveur n'a pas encore la validation à deux personnes : exécute d'abord le script SQL v0.25 dans "
                "Supabase.")},
        {{QStringLiteral("cloturer"), QStringLiteral("rouvrir"), QStringLiteral("ecritures"),
             QStringLiteral("clotures")},
            QStringLiteral(
                "Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL v0.25 dans Supabase.")},
        {{QStringLiteral("rapprocher_caisse"), QStringLiteral("rapprochements")},
            QStringLiteral(
                "Le serveur n'a pas encore le rapprochement : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("modifier_echeancier"), QStringLiteral("credit_echeanciers")},
            QStringLiteral(
                "Le serveur n'a pas encore les échéanciers : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("tableau_bailleur")},
            QStringLiteral(
                "Le serveur n'a pas encore le tableau de bord : exécute d'abord le script SQL v0.17 dans Supabase.")},
        {{QStringLiteral("tableau_consolide")},
            QStringLiteral(
                "Le serveur n'a pas encore la vue consolidée : exécute d'abord le script SQL v0.18 dans Supabase.")},
        // Last: a later feature's table may carry the word in its name.
        {{QStringLiteral("bailleurs")},
            QStringLiteral(
                "Le serveur n'a pas encore les bailleurs : exécute d'abord le script SQL v0.17 dans Supabase.")},
    };
    return table;
}

std::optional<QString> fonctionManquante(const QString &texte)
{
    if (!procedureAbsente(texte, {}))
        return std::nullopt;
    for (const FonctionServeur &f : fonctionsServeur())
        for (const QString &nom : f.noms)
            if (texte.contains(nom))
                return f.phrase;
    return std::nullopt;
}

QString lisible(const std::exception &erreur)
{
    if (const auto *r = dynamic_cast<const Refus *>(&erreur))
        return r->message();
    // Before the network: a damaged copy is told as such, even when the
    // download that would have replaced it found no connection.
    if (dynamic_cast<const ErreurCopieIllisible *>(&erreur))
        return kCopieIllisible;
    if (const auto *r = dynamic_cast<const ErreurReseau *>(&erreur)) {
        // The server took the request and its answer came too late: the
        // connection is not to blame, and sending it again creates nothing
        // twice (a creating call carries its request key, an inserted row
        // its id made on the device). A refusal made
        // because the device was offline a moment ago is no connection.
        if (r->genre() == ErreurReseau::Genre::Delai && !r->message().contains(QLatin1String("hors ligne")))
            return kDelaiDepasse;
        return kSansConnexion;
    }
    const auto *e = dynamic_cast<const Erreur *>(&erreur);
    const QString texte = e ? e->texte() : QString::fromUtf8(erreur.what());
    if (parleDeReseau(texte))
        return kSansConnexion;
    if (const std::optional<QString> absente = fonctionManquante(texte))
        return *absente;
    if (const auto *b = dynamic_cast<const ErreurBackend *>(&erreur)) {
        if (b->code() == QLatin1String("42501") || b->message().contains(QLatin1String("row-level security")))
            return kRoleRefuse;
        return b->message();
    }
    if (const auto *a = dynamic_cast<const ErreurAuth *>(&erreur))
        return messageConnexion(a->message());
    if (dynamic_cast<const ErreurDisquePlein *>(&erreur))
        return texteDisquePlein();
    return kGenerale;
}

bool reponseTardive(const std::exception_ptr &erreur)
{
    if (!erreur)
        return false;
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurReseau &r) {
        return r.genre() == ErreurReseau::Genre::Delai && !r.message().contains(QLatin1String("hors ligne"));
    } catch (...) {
        return false;
    }
}

bool sansReseau(const std::exception_ptr &erreur)
{
    return erreur && !reponseTardive(erreur) && lisible(erreur) == kSansConnexion;
}

QString cadrer(const QString &gabarit, const QString &phrase)
{
    const qsizetype place = gabarit.indexOf(QLatin1String("%1"));
    if (place < 0)
        return gabarit;
    QString p = phrase;
    if (gabarit.mid(place + 2).startsWith(QLatin1Char('.')) && p.endsWith(QLatin1Char('.')))
        p.chop(1);
    // Replaced in place, not by arg(): a sentence holding "%2" stays as it is.
    return gabarit.left(place) + p + gabarit.mid(place + 2);
}

QString echecAppel(const QString &gabarit, const std::exception_ptr &erreur)
{
    if (reponseTardive(erreur) || gabarit.isEmpty())
        return lisible(erreur);
    QString cadre = gabarit;
    // The frame's cause ("Il faut une connexion Internet.") is untrue when
    // the network answered: a length, a right or a rule refused the gesture.
    const qsizetype place = cadre.indexOf(QLatin1String("%1"));
    if (place >= 0 && !sansReseau(erreur) && cadre.mid(place + 2).startsWith(QLatin1String(". ")))
        cadre.truncate(place + 3);
    return cadrer(cadre, lisible(erreur));
}

QString texteDisquePlein()
{
    return QStringLiteral(
        "Espace disque insuffisant : libère de la place sur le disque de l'ordinateur, puis réessaie. Rien n'a été perdu.");
}

QString lisible(const std::exception_ptr &erreur)
{
    if (!erreur)
        return kGenerale;
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        return lisible(e);
    } catch (...) {
        return kGenerale;
    }
}

QString messageConnexion(const QString &entree)
{
    QString texte = entree;
    if (entree.trimmed().startsWith(QLatin1Char('{'))) {
        try {
            const Json j = Json::parse(entree.trimmed().toStdString());
            const Json *m = json::trouver(j, "message");
            if (m && !m->is_null())
                texte = json::enTexte(*m);
        } catch (...) {}
    }
    const QString b = texte.toLower();
    auto a = [&b](const char *s) { return b.contains(QLatin1String(s)); };
    if (a("error sending"))
        return QStringLiteral(
            "L'e-mail n'a pas pu être envoyé par le serveur d'envoi. Réessaie dans quelques minutes ; si cela continue, préviens Velmor.");
    if (a("anonymous") && a("disabled"))
        return QStringLiteral(
            "Les invitations par code ne sont pas encore activées sur le serveur. Préviens le propriétaire de l'organisation (réglage « Allow anonymous sign-ins » de Supabase).");
    if (a("invalid login credentials"))
        return QStringLiteral("E-mail ou mot de passe incorrect.");
    if (a("email not confirmed"))
        return QStringLiteral(
            "Ton adresse e-mail n'est pas encore confirmée : ouvre le lien reçu par e-mail (regarde aussi les spams).");
    if (a("already registered") || a("already been registered"))
        return QStringLiteral(
            "Un compte existe déjà avec cette adresse e-mail. Connecte-toi, ou utilise « Mot de passe oublié ? ».");
    if (a("rate limit") || a("too many") || a("security purposes"))
        return QStringLiteral("Trop de demandes en peu de temps. Patiente quelques minutes, puis réessaie.");
    if (a("expired") || (a("invalid") && a("token")))
        return QStringLiteral("Code incorrect ou expiré. Demande un nouveau code.");
    // The service says "New password should be different from the old
    // password.": it also contains "password should be", so the reuse case
    // is tested before the weak-password one.
    if (a("same password") || a("should be different"))
        return QStringLiteral("Le nouveau mot de passe doit être différent de l'ancien.");
    if (a("password should be") || a("weak password"))
        return QStringLiteral("Mot de passe trop faible : au moins 8 caractères.");
    if (a("unable to validate email") || a("invalid format"))
        return QStringLiteral("Adresse e-mail incorrecte.");
    return texte;
}

} // namespace horsligne

QCoro::Task<> Local::devisesTelechargees(QString org, QDateTime depuis)
{
    HL_ATTENDRE(interne::oublierEnvoyes(org, depuis, true));
}
