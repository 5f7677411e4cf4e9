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

#include <QHash>
#include <algorithm>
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

std::string texteDe(Valeur v)
{
    if (v.is_null())
        return {};
    return v.is_string() ? std::string(v.vue()) : v.enJson().dump();
}

std::string texteId(Valeur ligne, std::string_view cle = "id") { return texteDe(json::trouver(ligne, cle)); }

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

std::string_view typeMouvementBrut(Valeur ligne) { return json::vue(ligne, "type"); }

// A copy of the snapshot's list (maps only are kept as rows; one copy, not
// two: the snapshot of a large organisation holds 200,000 movements).
Json listeDe(const Json &instantane, std::string_view cle)
{
    const Json *l = json::trouver(instantane, cle);
    if (!l || !l->is_array())
        return Json::array();
    return Local::liste(*l);
}

Ids ids(const Json &lignes)
{
    Ids s;
    s.reserve(lignes.size());
    for (const Json &l : lignes)
        s.insert(texteId(l));
    return s;
}

std::string clePresence(const Json &p)
{
    return texteId(p, "reunion_id") + '|' + texteId(p, "membre_id");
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

// Everything laid over the snapshot, with the sets that keep rows unique.
// The snapshot's movements are not copied: the movements of the operations
// are gathered apart (unique among themselves), and those whose id the
// snapshot already has are dropped in one pass over it at the end.
struct Assemblage
{
    Json m, cr, fonds, caisses, cpt, reun, pres, rec, ecr, cfg;
    std::vector<Json> mvAjoutes;
    Ids idsM, idsMvAjoutes, idsCr, idsReun, idsCpt, idsCaisses, clesPres;
    qint64 q = 0;

    void mouvement(const Json &ligne, const Json &dateParDefaut)
    {
        if (!idsMvAjoutes.insert(texteId(ligne)).second)
            return;
        Json copie = ligne;
        if (json::estNul(copie, "date_mouvement") && !dateParDefaut.is_null())
            copie["date_mouvement"] = dateParDefaut;
        mvAjoutes.push_back(std::move(copie));
    }

    // Each type's overlay: what a queued or sent operation of that type
    // changes in the bundle before the server's copy shows it. Types without
    // a line ("org_maj", "taux", "devise_org", "preuve", "validation" and
    // unknown ones) change nothing here.
    using Superposition = void (Assemblage::*)(const Json &op, const Json &creeLe);
    static const QHash<QString, Superposition> &superpositions()
    {
        static const QHash<QString, Superposition> t = {
            {QStringLiteral("membre"), &Assemblage::opMembre},
            {QStringLiteral("membre_maj"), &Assemblage::opMembreMaj},
            {QStringLiteral("reunion"), &Assemblage::opReunion},
            {QStringLiteral("credit"), &Assemblage::opCredit},
            {QStringLiteral("ecriture"), &Assemblage::opEcriture},
            {QStringLiteral("remboursement"), &Assemblage::opRemboursement},
            {QStringLiteral("mouvements"), &Assemblage::opMouvements},
            {QStringLiteral("org_config"), &Assemblage::opOrgConfig},
            {QStringLiteral("comptage"), &Assemblage::opComptage},
            {QStringLiteral("caisse"), &Assemblage::opCaisse},
            {QStringLiteral("recus"), &Assemblage::opRecus},
            {QStringLiteral("recu"), &Assemblage::opRecu},
        };
        return t;
    }

    void appliquer(const Json &op)
    {
        const auto f = superpositions().constFind(json::texte(op, "type"));
        if (f == superpositions().cend())
            return;
        const Json *creeLocal = json::trouver(op, "cree_local");
        const Json creeLe = creeLocal && !creeLocal->is_null() ? *creeLocal
                                                              : Json(u8(Horloge::maintenant().toString(Qt::ISODateWithMs)));
        (this->*(*f))(op, creeLe);
    }

    void opMembre(const Json &op, const Json &)
    {
        Json ligne = json::carte(op, "membre");
        if (!idsM.insert(texteId(ligne)).second)
            return;
        // Room for the two keys added: a growing map copies its values.
        ligne.get_ref<Json::object_t &>().reserve(ligne.size() + 2);
        ligne["numero"] = ++q;
        ligne["en_attente"] = true;
        m.push_back(std::move(ligne));
    }

    void opMembreMaj(const Json &op, const Json &)
    {
        const std::string id = texteId(op);
        const Json champs = json::carte(op, "champs");
        for (Json &l : m)
            if (texteId(l) == id) {
                for (auto it = champs.begin(); it != champs.end(); ++it)
                    l[it.key()] = it.value();
                break;
            }
    }

    void opReunion(const Json &op, const Json &)
    {
        Json r = json::carte(op, "reunion");
        const Json date = r.value("date_reunion", Json());
        if (idsReun.insert(texteId(r)).second) {
            r["numero"] = numeroMax(reun) + 1;
            r["en_attente"] = true;
            reun.push_back(std::move(r));
        }
        for (const Json &p : json::liste(op, "presences")) {
            if (clesPres.insert(clePresence(p)).second)
                pres.push_back(p);
        }
        for (const Json &l : json::liste(op, "mouvements"))
            mouvement(l, date);
    }

    void opCredit(const Json &op, const Json &)
    {
        const Json c = json::carte(op, "credit");
        if (idsCr.insert(texteId(c)).second)
            cr.push_back(c);
        const Json *l = json::trouver(op, "mouvement");
        if (l && l->is_object())
            mouvement(*l, c.value("date_octroi", Json()));
    }

    void opEcriture(const Json &op, const Json &)
    {
        Json e = json::carte(op, "ecriture");
        const std::string id = texteId(e);
        const bool present = std::any_of(ecr.begin(), ecr.end(), [&](const Json &x) { return texteId(x) == id; });
        if (!present) {
            e["en_attente"] = true;
            ecr.push_back(std::move(e));
        }
    }

    void opRemboursement(const Json &op, const Json &)
    {
        for (const Json &l : json::liste(op, "mouvements"))
            mouvement(l, Json());
        if (!json::booleen(op, "solde"))
            return;
        const std::string id = texteId(op, "credit_id");
        for (Json &c : cr)
            if (texteId(c) == id) {
                c["statut"] = "solde";
                break;
            }
    }

    void opMouvements(const Json &op, const Json &)
    {
        for (const Json &l : json::liste(op, "mouvements"))
            mouvement(l, Json());
    }

    void opOrgConfig(const Json &op, const Json &)
    {
        const Json *c = json::trouver(op, "cfg");
        if (c && c->is_object())
            cfg = *c;
    }

    void opComptage(const Json &op, const Json &creeLe)
    {
        Json c = json::carte(op, "comptage");
        if (!idsCpt.insert(texteId(c)).second)
            return;
        c["cree_le"] = creeLe;
        cpt.push_back(std::move(c));
    }

    void opCaisse(const Json &op, const Json &)
    {
        Json c = json::carte(op, "caisse");
        if (!idsCaisses.insert(texteId(c)).second)
            return;
        c["actif"] = true;
        caisses.push_back(std::move(c));
    }

    void opRecus(const Json &op, const Json &creeLe)
    {
        for (const Json &r : json::liste(op, "recus"))
            archiver(r, creeLe, false);
    }

    void opRecu(const Json &op, const Json &creeLe) { archiver(json::carte(op, "recu"), creeLe, true); }

    void archiver(const Json &r, const Json &creeLe, bool envoi)
    {
        const std::string id = texteId(r);
        for (Json &x : rec)
            if (texteId(x) == id) {
                if (envoi) {
                    x["envoye_le"] = r.value("envoye_le", Json());
                    x["canal"] = r.value("canal", Json());
                }
                return;
            }
        Json copie = r;
        copie["cree_le"] = creeLe;
        rec.push_back(std::move(copie));
    }
};

Json modulesParDefaut()
{
    return Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"});
}

} // namespace

namespace {

// The snapshot's lists, copied once, with the sets that keep rows unique
// (the movements apart: see mouvementsDe).
void lireInstantaneHorsligneDonnees(Assemblage &a, const Json &instantane)
{
    a.m = listeDe(instantane, "m");
    a.cr = listeDe(instantane, "cr");
    a.fonds = listeDe(instantane, "fonds");
    a.caisses = listeDe(instantane, "caisses");
    a.cpt = listeDe(instantane, "cpt");
    a.reun = listeDe(instantane, "reun");
    a.pres = listeDe(instantane, "pres");
    a.rec = listeDe(instantane, "rec");
    a.ecr = listeDe(instantane, "ecr");
    a.cfg = json::carte(instantane, "cfg");
    a.idsM = ids(a.m);
    a.idsCr = ids(a.cr);
    a.idsReun = ids(a.reun);
    a.idsCpt = ids(a.cpt);
    a.idsCaisses = ids(a.caisses);
    for (const Json &p : a.pres)
        a.clesPres.insert(clePresence(p));
    a.q = numeroMax(a.m);
}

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

using Operations = std::vector<std::shared_ptr<const Json>>;

// The sent, then the pending, operations of this organisation queued by the
// signed-in user.
Operations operationsDe(const QString &id, const QString &uid)
{
    Operations ops;
    for (const QString &liste : {QStringLiteral("envoyes"), QStringLiteral("file")}) {
        for (const auto &e : horsligne::listes::entrees(liste)) {
            const Json &op = *e.op;
            if (json::texte(op, "org") == id && horsligne::etat::estDe(op, uid))
                ops.push_back(e.op);
        }
    }
    return ops;
}

// The cancelled movements, in order of their cancellations. Cancellations
// take effect when automatic or approved, never when refused.
Json annulations(const Lignes &mv, Ids &annuleesVues)
{
    Ids valides, refusees;
    for (const Valeur l : mv) {
        if (typeMouvementBrut(l) != "validation")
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
    for (const Valeur l : mv) {
        if (typeMouvementBrut(l) != "annulation")
            continue;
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
    e.reserve(mv.size());
    std::unordered_map<std::string_view, size_t> rangs;
    std::vector<std::pair<std::string_view, double>> soldes;
    std::string tampon;
    for (const Valeur l : mv) {
        const std::string_view type = typeMouvementBrut(l);
        if (type == "annulation" || type == "validation" || (!annuleesVues.empty() && annuleesVues.count(vueId(l, tampon))))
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
    tous.reserve(base.size() + ajoutes.size());
    Ids dejaLa;
    std::string tampon;
    for (const Valeur l : base) {
        if (!l.is_object())
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
        if (!idsAjoutes.empty()) {
            const auto it = idsAjoutes.find(vueId(l, tampon));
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
    Assemblage a;
    lireInstantaneHorsligneDonnees(a, instantane);
    Json mods = modulesDe(instantane);
    for (const auto &op : ops)
        a.appliquer(*op);
    std::vector<Valeur> tous = mouvementsDe(instantane, a.mvAjoutes, a.idsMvAjoutes);

    Ids annuleesVues;
    Json annulees = annulations(Lignes(tous), annuleesVues);
    Json tot = Json::object();
    std::vector<Valeur> enVigueur = effectifs(Lignes(tous), annuleesVues, tot);

    trierParNumero(a.m);
    trierParNumero(a.reun);
    Json cr = Json::array(), crAttente = Json::array();
    for (Json &c : a.cr) {
        const QString statut = json::texte(c, "statut");
        (statut == QLatin1String("a_valider") || statut == QLatin1String("refuse") ? crAttente : cr).push_back(std::move(c));
    }
    const Json *noms = json::trouver(instantane, "noms");

    Json b = horsligne::etat::carteReservee(24);
    b["m"] = std::move(a.m);
    b["annulees"] = std::move(annulees);
    b["cr"] = std::move(cr);
    b["crAttente"] = std::move(crAttente);
    b["ecr"] = std::move(a.ecr);
    b["clot"] = listeDe(instantane, "clot");
    b["tot"] = std::move(tot);
    b["cfg"] = std::move(a.cfg);
    b["mods"] = std::move(mods);
    b["fonds"] = std::move(a.fonds);
    b["caisses"] = std::move(a.caisses);
    b["cpt"] = std::move(a.cpt);
    b["reun"] = std::move(a.reun);
    b["pres"] = std::move(a.pres);
    b["rec"] = std::move(a.rec);
    b["noms"] = noms && noms->is_object() ? *noms : Json::object();
    b["equipe"] = listeDe(instantane, "equipe");
    b["roles"] = listeDe(instantane, "roles");
    return std::make_shared<const DonneesAssemblees>(ptr, std::move(a.mvAjoutes), std::move(tous), std::move(enVigueur),
                                                     std::move(b));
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
            if (ops[k].lock() != o[k])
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
    return assemblerAvec(instantane, operationsDe(id, Local::utilisateurActuel()));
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

QCoro::Task<std::shared_ptr<const DonneesAssemblees>> Local::orgDonneesPartagees(QString id)
{
    auto lecture = instantaneDe(id);
    const JsonPtr instantane = co_await std::move(lecture);
    const QString uid = utilisateurActuel();
    Operations ops = operationsDe(id, uid);
    const auto it = partages().constFind(id);
    if (it != partages().cend() && it->vaut(uid, instantane, ops))
        if (auto b = it->bundle.lock())
            co_return b;
    auto b = assemblerAvec(instantane, ops);
    if (sansHeure(ops)) {
        partages().remove(id);
        co_return b;
    }
    Partage p{uid, instantane, {}, b};
    p.ops.assign(ops.begin(), ops.end());
    partages().insert(id, std::move(p));
    co_return b;
}

QCoro::Task<std::shared_ptr<const DonneesAssemblees>> Local::orgDonneesAvec(QString id, Json operations)
{
    auto lecture = instantaneDe(id);
    const JsonPtr instantane = co_await std::move(lecture);
    Operations ops = operationsDe(id, utilisateurActuel());
    if (operations.is_array())
        for (Json &op : operations)
            ops.push_back(std::make_shared<const Json>(std::move(op)));
    co_return assemblerAvec(instantane, ops);
}
