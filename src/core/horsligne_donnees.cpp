// The organisation data bundle: the stored snapshot with the operations of
// the organisation laid over it (those sent but not yet in a downloaded
// snapshot, then those still pending), so that a change shows on every page
// as soon as it is queued.
#include "base/erreurs.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/fraicheur.h"
#include "core/horsligne_etat.h"
#include "core/operations.h"
#include "platform/memoire_vive.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace interne = horsligne::interne;

namespace {

// Ids compared as the UTF-8 text of the value (a text as it is, any other
// value as its JSON), never converted to UTF-16; looked up from a view of
// the row's text, without a copy.
struct HachageTexte
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Ids = std::unordered_set<std::string, HachageTexte, std::equal_to<>>;

// A quick "surely not among them" for the ids of a small set, asked for each
// of hundreds of thousands of movements: one bit per cheap hash of the id
// (its length and last bytes), the set's own hash asked only on a hit.
class FiltreIds
{
public:
    explicit FiltreIds(const Ids &ids)
    {
        for (const std::string &id : ids) {
            const size_t h = cle(id);
            m_bits[h >> 6] |= std::uint64_t(1) << (h & 63);
        }
    }
    bool peutEtre(std::string_view id) const
    {
        const size_t h = cle(id);
        return (m_bits[h >> 6] >> (h & 63)) & 1;
    }

private:
    static size_t cle(std::string_view id)
    {
        const size_t n = std::min<size_t>(8, id.size());
        std::uint64_t fin = 0;
        if (n)
            std::memcpy(&fin, id.data() + id.size() - n, n);
        return size_t(((fin ^ id.size()) * 0x9E3779B97F4A7C15ull) >> 52); // 12 bits
    }
    std::array<std::uint64_t, 64> m_bits{};
};

std::string texteDe(Valeur v)
{
    if (v.is_null())
        return {};
    return v.is_string() ? std::string(v.vue()) : v.enJson().dump();
}

std::string texteId(Valeur ligne, std::string_view cle = "id")
{
    return texteDe(json::trouver(ligne, cle));
}

// The same text viewed in place when the id is a text (the usual case),
// else made in tampon.
std::string_view vueId(Valeur ligne, std::string &tampon)
{
    const Valeur v = json::trouver(ligne, "id");
    if (v.is_string())
        return v.vue();
    tampon = texteDe(v);
    return tampon;
}

std::string_view typeMouvementBrut(Valeur ligne)
{
    return json::vue(ligne, "type");
}

// A copy of the snapshot's list (maps only are kept as rows; one copy, not
// two: the snapshot of a large organisation holds 200,000 movements).
Json listeDe(const Json &instantane, std::string_view cle)
{
    const Json *l = json::trouver(instantane, cle);
    if (!l || !l->is_array())
        return Json::array();
    return Local::liste(*l);
}

qint64 numeroMax(const Json &lignes)
{
    qint64 q = 0;
    for (const Json &l : lignes)
        q = std::max(q, json::entier(l, "numero"));
    return q;
}

void trierParNumero(Json &lignes)
{
    std::stable_sort(lignes.begin(), lignes.end(),
        [](const Json &a, const Json &b) { return json::entier(a, "numero") < json::entier(b, "numero"); });
}

// A list of the bundle that operations were laid over: the snapshot's rows
// (copied once, at the first gesture that touches the list), then those the
// operations added, with the keys that keep rows unique and the largest
// number (each made at first need).
struct ListePosee
{
    Json lignes;
    std::optional<Ids> cles;
    std::optional<qint64> max;
};

std::string cleDe(const Json &ligne, std::span<const std::string_view> champs)
{
    std::string c;
    for (size_t i = 0; i < champs.size(); ++i) {
        if (i)
            c += '|';
        c += texteId(ligne, champs[i]);
    }
    return c;
}

// Everything laid over the snapshot: the gestures of the types' rules
// (operations::Type::poser) on the bundle's lists and maps. The snapshot's
// movements are not copied: the movements of the operations are gathered
// apart (unique among themselves), and those whose id the snapshot already
// has are dropped in one pass over it at the end.
class Assemblage final : public operations::Superposition
{
public:
    explicit Assemblage(const Json &instantane) : m_instantane(instantane) {}

    std::vector<Json> mvAjoutes;
    Ids idsMvAjoutes;

    void appliquer(const Json &op)
    {
        const operations::Type *t = operations::type(json::texte(op, "type"));
        if (!t || !t->poser)
            return;
        m_op = &op;
        t->poser(*this, op);
        m_op = nullptr;
    }

    // The bundle's list nom (emptied here): the rows laid over it, or a
    // copy of the snapshot's when no operation touched it.
    Json prendre(std::string_view nom)
    {
        const auto it = m_listes.find(nom);
        if (it == m_listes.end())
            return listeDe(m_instantane, nom);
        Json l = std::move(it->second.lignes);
        m_listes.erase(it);
        return l;
    }
    Json prendreCarte(std::string_view nom)
    {
        const auto it = m_cartes.find(nom);
        if (it == m_cartes.end())
            return json::carte(m_instantane, nom);
        Json c = std::move(it->second);
        m_cartes.erase(it);
        return c;
    }
    // What a rule laid under a name the bundle does not give yet (a list
    // or a map of a new type), by name.
    void restes(Json &b)
    {
        for (auto &[nom, l] : m_listes)
            b[nom] = std::move(l.lignes);
        for (auto &[nom, c] : m_cartes)
            b[nom] = std::move(c);
        m_listes.clear();
        m_cartes.clear();
    }

    Json *ajouterCle(std::string_view nom, Json ligne, std::span<const std::string_view> champs) override
    {
        if (!ligne.is_object())
            return nullptr;
        ListePosee &l = liste(nom);
        if (!l.cles) {
            l.cles.emplace();
            l.cles->reserve(l.lignes.size());
            for (const Json &x : l.lignes)
                l.cles->insert(cleDe(x, champs));
        }
        if (!l.cles->insert(cleDe(ligne, champs)).second)
            return nullptr;
        if (l.max)
            l.max = std::max(*l.max, json::entier(ligne, "numero"));
        l.lignes.push_back(std::move(ligne));
        return &l.lignes.back();
    }

    Json *ligne(std::string_view nom, const Json &id) override
    {
        const std::string cherche = texteDe(id);
        for (Json &x : liste(nom).lignes)
            if (texteId(x) == cherche)
                return &x;
        return nullptr;
    }

    qint64 numeroSuivant(std::string_view nom) override
    {
        ListePosee &l = liste(nom);
        if (!l.max)
            l.max = numeroMax(l.lignes);
        return *l.max + 1;
    }

    void mouvement(const Json &ligne, const Json &dateParDefaut) override
    {
        if (!ligne.is_object() || !idsMvAjoutes.insert(texteId(ligne)).second)
            return;
        Json copie = ligne;
        if (json::estNul(copie, "date_mouvement") && !dateParDefaut.is_null())
            copie["date_mouvement"] = dateParDefaut;
        mvAjoutes.push_back(std::move(copie));
    }

    void remplacer(std::string_view nom, Json carte) override
    {
        const auto it = m_cartes.find(nom);
        if (it != m_cartes.end())
            it->second = std::move(carte);
        else
            m_cartes.emplace(std::string(nom), std::move(carte));
    }

    Json creeLe() override
    {
        const Json *c = m_op ? json::trouver(*m_op, "cree_local") : nullptr;
        return c && !c->is_null() ? *c : Json(u8(Horloge::maintenant().toString(Qt::ISODateWithMs)));
    }

private:
    const Json &m_instantane;
    const Json *m_op = nullptr;
    std::map<std::string, ListePosee, std::less<>> m_listes;
    std::map<std::string, Json, std::less<>> m_cartes;

    ListePosee &liste(std::string_view nom)
    {
        auto it = m_listes.find(nom);
        if (it == m_listes.end())
            it = m_listes.emplace(std::string(nom), ListePosee{listeDe(m_instantane, nom), {}, {}}).first;
        return it->second;
    }
};

Json modulesParDefaut()
{
    return Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"});
}

} // namespace

namespace {

Json modulesDe(const Json &instantane)
{
    const Json *m = json::trouver(instantane, "mods");
    if (!m || !m->is_array())
        return modulesParDefaut();
    Json mods = Json::array();
    for (const Json &c : *m)
        mods.push_back(u8(json::enTexte(c)));
    return mods;
}

using Operations = std::vector<horsligne::OperationLue>;

// Room for n views, backed by large pages when that many take megabytes: a
// large organisation's views are new memory every time a bundle is built,
// thousands of page faults otherwise.
void reserverGrand(std::vector<Valeur> &v, size_t n)
{
    v.reserve(memoire_vive::capacitePourGrandesPages(n * sizeof(Valeur)) / sizeof(Valeur));
    memoire_vive::preferGrandesPages(v.data(), v.capacity() * sizeof(Valeur));
}

// The cancelled movements, in order of their cancellations. Cancellations
// take effect when automatic or approved, never when refused.
Json annulations(const Lignes &mv, Ids &annuleesVues)
{
    Ids valides, refusees;
    // One pass over the movements: the cancellations are kept aside, and
    // weighed once every validation is known.
    std::vector<Valeur> demandes;
    for (const Valeur l : mv) {
        const std::string_view type = typeMouvementBrut(l);
        if (type == "annulation")
            demandes.push_back(l);
        if (type != "validation")
            continue;
        const Valeur d = json::trouver(l, "details");
        if (!d.is_object())
            continue;
        if (const Valeur v = json::trouver(d, "valide"); !v.is_null())
            valides.insert(texteDe(v));
        if (const Valeur r = json::trouver(d, "refuse"); !r.is_null())
            refusees.insert(texteDe(r));
    }
    Json annulees = Json::array();
    for (const Valeur l : demandes) {
        const Valeur d = json::trouver(l, "details");
        if (!d.is_object())
            continue;
        const std::string moi = texteId(l);
        const bool prise = (json::booleen(d, "auto") || valides.count(moi)) && !refusees.count(moi);
        const std::string cible = texteDe(json::trouver(d, "annule"));
        if (prise && !cible.empty() && annuleesVues.insert(cible).second)
            annulees.push_back(cible);
    }
    return annulees;
}

// The movements in effect (no cancellation, validation or cancelled row)
// and each member's savings balance (members in order of their first
// movement).
std::vector<Valeur> effectifs(const Lignes &mv, const Ids &annuleesVues, Json &tot)
{
    std::vector<Valeur> e;
    reserverGrand(e, mv.size());
    std::unordered_map<std::string_view, size_t> rangs;
    std::vector<std::pair<std::string_view, double>> soldes;
    std::string tampon;
    const FiltreIds filtre(annuleesVues);
    const auto annulee = [&](Valeur l) {
        if (annuleesVues.empty())
            return false;
        const std::string_view id = vueId(l, tampon);
        return filtre.peutEtre(id) && annuleesVues.find(id) != annuleesVues.end();
    };
    for (const Valeur l : mv) {
        const std::string_view type = typeMouvementBrut(l);
        if (type == "annulation" || type == "validation" || annulee(l))
            continue;
        const bool retrait = type == "retrait";
        if (retrait || type == "epargne") {
            const Valeur membre = json::trouver(l, "membre_id");
            if (membre.is_string()) {
                const double montant = json::nombre(l, "montant");
                const std::string_view cle = membre.vue();
                const auto [it, nouveau] = rangs.try_emplace(cle, soldes.size());
                if (nouveau)
                    soldes.push_back({cle, 0.0});
                soldes[it->second].second += retrait ? -montant : montant;
            }
        }
        e.push_back(l);
    }
    // Keys unique by construction: appended without the map's search.
    tot = horsligne::etat::carteReservee(soldes.size());
    auto &paires = tot.get_ref<Json::object_t &>();
    for (const auto &[cle, solde] : soldes)
        paires.emplace_back(std::string(cle), Json(solde));
    return e;
}

} // namespace

namespace {

// Every movement: the snapshot's rows where they are, then those of the
// operations whose id the snapshot does not have. A snapshot list holding
// anything but maps is refused as a copy of it would be.
std::vector<Valeur> mouvementsDe(const Json &instantane, std::vector<Json> &ajoutes, const Ids &idsAjoutes)
{
    const Lignes base = lignesDe(instantane, "mv");
    std::vector<Valeur> tous;
    reserverGrand(tous, base.size() + ajoutes.size());
    Ids dejaLa;
    std::string tampon;
    const FiltreIds filtre(idsAjoutes);
    for (const Valeur l : base) {
        if (!l.is_object())
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
        if (!idsAjoutes.empty()) {
            const std::string_view id = vueId(l, tampon);
            const auto it = filtre.peutEtre(id) ? idsAjoutes.find(id) : idsAjoutes.end();
            if (it != idsAjoutes.end())
                dejaLa.insert(*it);
        }
        tous.push_back(l);
    }
    if (!dejaLa.empty())
        std::erase_if(ajoutes, [&](const Json &l) { return dejaLa.count(vueId(l, tampon)) > 0; });
    for (const Json &l : ajoutes)
        tous.push_back(l);
    return tous;
}

std::shared_ptr<const DonneesAssemblees> assemblerAvec(JsonPtr ptr, const Operations &ops)
{
    if (!ptr)
        ptr = std::make_shared<const Json>(Json::object());
    const Json &instantane = *ptr;
    Assemblage a(instantane);
    Json mods = modulesDe(instantane);
    for (const auto &op : ops)
        a.appliquer(*op);
    std::vector<Valeur> tous = mouvementsDe(instantane, a.mvAjoutes, a.idsMvAjoutes);

    Ids annuleesVues;
    Json annulees = annulations(Lignes(tous), annuleesVues);
    Json tot = Json::object();
    std::vector<Valeur> enVigueur = effectifs(Lignes(tous), annuleesVues, tot);

    Json m = a.prendre("m");
    Json reun = a.prendre("reun");
    trierParNumero(m);
    trierParNumero(reun);
    Json cr = Json::array(), crAttente = Json::array();
    for (Json &c : a.prendre("cr")) {
        const QString statut = json::texte(c, "statut");
        (statut == QLatin1String("a_valider") || statut == QLatin1String("refuse") ? crAttente : cr)
            .push_back(std::move(c));
    }
    const Json *noms = json::trouver(instantane, "noms");

    Json b = horsligne::etat::carteReservee(24);
    b["m"] = std::move(m);
    b["annulees"] = std::move(annulees);
    b["cr"] = std::move(cr);
    b["crAttente"] = std::move(crAttente);
    b["ecr"] = a.prendre("ecr");
    b["clot"] = a.prendre("clot");
    b["tot"] = std::move(tot);
    b["cfg"] = a.prendreCarte("cfg");
    b["mods"] = std::move(mods);
    b["fonds"] = a.prendre("fonds");
    b["caisses"] = a.prendre("caisses");
    b["cpt"] = a.prendre("cpt");
    b["reun"] = std::move(reun);
    b["pres"] = a.prendre("pres");
    b["rec"] = a.prendre("rec");
    b["noms"] = noms && noms->is_object() ? *noms : Json::object();
    b["equipe"] = a.prendre("equipe");
    b["roles"] = a.prendre("roles");
    a.restes(b);
    return std::make_shared<const DonneesAssemblees>(
        ptr, std::move(a.mvAjoutes), std::move(tous), std::move(enVigueur), std::move(b));
}

// The last bundle built for each organisation, with what it was built from.
// Only weak references: a bundle nobody holds any more is freed, and a
// snapshot or operation replaced since cannot be mistaken for its successor
// (its reference has expired, even when memory gives the new one its address).
struct Partage
{
    QString uid;
    std::weak_ptr<const Json> instantane;
    std::vector<std::weak_ptr<const Json>> ops;
    std::weak_ptr<const DonneesAssemblees> bundle;

    bool vaut(const QString &u, const JsonPtr &i, const Operations &o) const
    {
        if (u != uid || instantane.lock() != i || o.size() != ops.size())
            return false;
        for (size_t k = 0; k < o.size(); ++k)
            if (ops[k].lock() != o[k].op)
                return false;
        return true;
    }
};

QHash<QString, Partage> &partages()
{
    static QHash<QString, Partage> p;
    return p;
}

// An operation without its local creation time takes the clock's time in
// the bundle: a bundle holding one is never given again.
bool sansHeure(const Operations &ops)
{
    return std::any_of(ops.begin(), ops.end(), [](const auto &op) { return json::estNul(*op, "cree_local"); });
}

// The stored snapshot of the organisation (downloaded when none is stored;
// refreshed in the background when stale).
QCoro::Task<JsonPtr> instantaneDe(QString id)
{
    auto verification = interne::verifierCompte();
    co_await std::move(verification);
    const QString cle = QStringLiteral("org_") + id;
    // A copy that cannot be read (its text or its rows damaged, or not a
    // map) is downloaded again as a missing one is; when that fails too, the
    // error says the copy is damaged: "no connection" alone would send the
    // user looking at the network.
    bool illisible = false;
    JsonPtr instantane;
    try {
        instantane = Local::lire(cle);
        illisible = !instantane->is_null() && !instantane->is_object();
    } catch (const ErreurDecodage &) {
        illisible = true;
    } catch (const ErreurStockage &) {
        illisible = true;
    }
    if (illisible || !instantane->is_object()) {
        try {
            auto telechargement = interne::rafraichirOrg(id);
            co_await std::move(telechargement);
        } catch (...) {
            if (!illisible)
                throw;
            throw ErreurCopieIllisible(QStringLiteral("copie ") + cle + QStringLiteral(" illisible : ")
                + texteErreur(std::current_exception()));
        }
        instantane = horsligne::etat::lireOuRien(cle);
    } else if (Local::perime(cle, fraicheur::kOrganisation)) {
        std::function<QCoro::Task<>()> t = [id]() { return interne::rafraichirOrg(id); };
        Local::fond<void>(std::move(t));
    }
    co_return instantane;
}

} // namespace

std::shared_ptr<const DonneesAssemblees> horsligne::interne::assembler(const QString &id, JsonPtr instantane)
{
    return assemblerAvec(instantane, horsligne::operationsDe(id));
}

Json horsligne::interne::assembler(const QString &id, const Json &instantane)
{
    return assembler(id, std::make_shared<const Json>(instantane))->materialiser();
}

QCoro::Task<Json> Local::orgDonnees(QString id)
{
    auto lecture = instantaneDe(id);
    const JsonPtr instantane = co_await std::move(lecture);
    co_return interne::assembler(id, instantane)->materialiser();
}

namespace {

// The bundle of id built from instantane, the one last built when it still
// holds the same snapshot and operations.
std::shared_ptr<const DonneesAssemblees> bundlePartage(const QString &id, const JsonPtr &instantane)
{
    const QString uid = Local::utilisateurActuel();
    Operations ops = horsligne::operationsDe(id);
    const auto it = partages().constFind(id);
    if (it != partages().cend() && it->vaut(uid, instantane, ops))
        if (auto b = it->bundle.lock())
            return b;
    auto b = assemblerAvec(instantane, ops);
    if (sansHeure(ops)) {
        partages().remove(id);
        return b;
    }
    Partage p{uid, instantane, {}, b};
    for (const auto &op : ops)
        p.ops.push_back(op.op);
    partages().insert(id, std::move(p));
    return b;
}

} // namespace

std::shared_ptr<const DonneesAssemblees> horsligne::interne::bundleStocke(const QString &id, JsonPtr &instantane)
{
    // As the pages read it last: no download, no refresh started, and no
    // read of the store.
    instantane = enMemoire(QStringLiteral("org_") + id);
    if (!instantane || !instantane->is_object())
        return nullptr;
    return bundlePartage(id, instantane);
}

QCoro::Task<std::shared_ptr<const DonneesAssemblees>> Local::orgDonneesPartagees(QString id)
{
    auto lecture = instantaneDe(id);
    const JsonPtr instantane = co_await std::move(lecture);
    co_return bundlePartage(id, instantane);
}

QCoro::Task<std::shared_ptr<const DonneesAssemblees>> Local::orgDonneesAvec(QString id, Json operations)
{
    auto lecture = instantaneDe(id);
    const JsonPtr instantane = co_await std::move(lecture);
    Operations ops = horsligne::operationsDe(id);
    // The operations not queued yet lie over the bundle as pending ones.
    if (operations.is_array())
        for (Json &op : operations)
            ops.push_back(horsligne::OperationLue{std::make_shared<const Json>(std::move(op)), false});
    co_return assemblerAvec(instantane, ops);
}
