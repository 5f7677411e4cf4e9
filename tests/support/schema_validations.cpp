// The procedures that decide two-person validation requests: approving
// (which records the request's rows as movements, once the amount it
// states is what they take out) or refusing, by a member of the
// organisation's team whose role validates and who did not ask, and the
// requester withdrawing; and the gates that hold the second person on
// every other path (serveur_test_validations.h).
#include "support/serveur_test_validations.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

#include "base/horloge.h"
#include "cash/journal.h"
#include "team/validations.h"

#include <initializer_list>

using namespace serveur_test;

namespace {

[[noreturn]] void refuser(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// Whether a write leaves every one of these cells as the row held them:
// the rules that read only them do not judge it again.
bool inchangees(const Ecriture &e, std::initializer_list<const char *> colonnes)
{
    if (!e.avant || !e.apres)
        return false;
    for (const char *c : colonnes)
        if (json::champ(*e.avant, c) != json::champ(*e.apres, c))
            return false;
    return true;
}

const Json *ligneOrg(const ServeurTest &s, const Json &org)
{
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (json::champ(o, "id") == org)
            return &o;
    return nullptr;
}

Json equipeDe(const ServeurTest &s, const Json &org)
{
    Json equipe = Json::array();
    for (const Json &e : s.lignesEnPlace(QStringLiteral("equipe_org")))
        if (json::champ(e, "organisation_id") == org)
            equipe.push_back(e);
    return equipe;
}

// The cancellation of org that a decision names (details.valide or
// details.refuse), when the server holds it.
const Json *annulationDecidee(const ServeurTest &s, const Json &org, const Json &decision)
{
    const Json &details = json::champ(decision, "details");
    for (const char *cle : {"valide", "refuse"}) {
        const Json &id = json::champ(details, cle);
        if (id.is_null())
            continue;
        for (const Json &m : s.lignesEnPlace(QStringLiteral("mouvements")))
            if (json::champ(m, "organisation_id") == org && json::vue(m, "type") == "annulation"
                && json::valeurTexte(m, "id") == json::commeTexte(id))
                return &m;
    }
    return nullptr;
}

// Whether a movement's reunion_id names a meeting it is made in: an open
// meeting of its organisation on its own day. A meeting locked (or given a
// closing status) is open only while no movement names it yet: the program
// sends a meeting locked, then its movements with it; one validated before
// takes no outflow afterwards.
bool dansUneReunionOuverte(const ServeurTest &s, const Json &mouvement)
{
    const Json &reunion = json::champ(mouvement, "reunion_id");
    if (reunion.is_null())
        return false;
    const Json *ligne = nullptr;
    for (const Json &r : s.lignesEnPlace(QStringLiteral("reunions")))
        if (json::champ(r, "id") == reunion)
            ligne = &r;
    if (!ligne || json::champ(*ligne, "organisation_id") != json::champ(mouvement, "organisation_id"))
        return false;
    const std::optional<QDate> jour = jourLisible(json::champ(*ligne, "date_reunion"));
    const std::optional<QDate> jourMouvement =
        jourLisible(Json(u8(json::valeurTexte(mouvement, "date_mouvement").left(10))));
    if (!jour || !jourMouvement || *jour != *jourMouvement)
        return false;
    const std::string_view statut = json::vue(*ligne, "statut");
    const bool close = json::champ(*ligne, "verrouillee") == Json(true)
        || (!statut.empty() && statut != "ouverte" && statut != "en_cours" && statut != "planifiee");
    if (!close)
        return true;
    for (const Json &m : s.lignesEnPlace(QStringLiteral("mouvements")))
        if (json::champ(m, "reunion_id") == reunion && json::champ(m, "id") != json::champ(mouvement, "id"))
            return false;
    return true;
}

// Rewrites the request of id with the changes; gives the row before them.
Json changerDemande(ServeurTest &s, const QString &id, const Json &changements)
{
    Json lignes = s.lignes(QStringLiteral("validations"));
    Json avant;
    for (Json &l : lignes)
        if (json::texte(l, "id") == id) {
            avant = l;
            for (auto it = changements.begin(); it != changements.end(); ++it)
                l[it.key()] = it.value();
        }
    if (avant.is_null())
        refuser(QStringLiteral("Demande introuvable."));
    s.vider(QStringLiteral("validations"));
    s.semer(QStringLiteral("validations"), lignes);
    return avant;
}

Json demande(const Appel &a)
{
    const Json lignes =
        a.serveur.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), a.parametres.value("p_id", Json()));
    if (lignes.empty())
        refuser(QStringLiteral("Demande introuvable."));
    return lignes[0];
}

void verifierEnAttente(const Json &d)
{
    if (json::texte(d, "statut") != QLatin1String("en_attente"))
        refuser(QStringLiteral("Cette demande a déjà été traitée."));
}

// The request of p_id, after the caller's right to decide it.
Json demandeADecider(const Appel &a)
{
    const Json d = demande(a);
    exigerDroit(a, d.value("organisation_id", Json()), QStringLiteral("valider"));
    return d;
}

Json decider(const Appel &a)
{
    const Json d = demandeADecider(a);
    verifierEnAttente(d);
    if (json::texte(d, "demande_par") == a.utilisateur)
        refuser(journal::refusPropreDemande());
    const bool approuver = json::booleen(a.parametres, "p_approuver");
    // An approval records its movements: each on a calendar day (the day
    // of the approval when the request gave none), none into a closed
    // period, each one the application would write itself.
    Json aEcrire = Json::array();
    if (approuver)
        for (Json mv : json::liste(d, "contenu")) {
            if (!mv.is_object())
                continue;
            if (json::estNul(mv, "date_mouvement"))
                mv["date_mouvement"] = u8(Horloge::maintenant().date().toString(Qt::ISODate));
            exigerJourLisible(a.serveur, d.value("organisation_id", Json()), mv["date_mouvement"]);
            exigerPeriodeOuverte(
                a.serveur, d.value("organisation_id", Json()), json::valeurTexte(mv, "date_mouvement"));
            mv["organisation_id"] = d.value("organisation_id", Json());
            if (json::estNul(mv, "id"))
                mv["id"] = u8(ServeurTest::uuid());
            exigerTextesLigne(QStringLiteral("mouvements"), mv);
            exigerNombresLisibles(mv);
            exigerMouvement(a.serveur, mv);
            aEcrire.push_back(std::move(mv));
        }
    // What the second person accepts is what the movements take out, never
    // an amount the request states beside them.
    if (approuver)
        if (const std::optional<QString> r = validations::refusMontantDemande(d))
            refuser(*r);
    Json changements = Json::object();
    changements["statut"] = approuver ? "approuvee" : "refusee";
    const QString motif = json::texte(a.parametres, "p_motif").trimmed();
    changements["motif"] = motif.isEmpty() ? Json() : Json(u8(motif));
    changerDemande(a.serveur, json::texte(d, "id"), changements);
    // A loan held for approval follows its request: running once approved
    // (its disbursement then recorded below), refused otherwise.
    if (json::texte(d, "nature") == QLatin1String("credit") && !json::estNul(d, "credit_id")) {
        Json credits = a.serveur.lignes(QStringLiteral("credits"));
        for (Json &c : credits)
            if (c.value("id", Json()) == d["credit_id"])
                c["statut"] = approuver ? "en_cours" : "refuse";
        a.serveur.vider(QStringLiteral("credits"));
        a.serveur.semer(QStringLiteral("credits"), credits);
    }
    if (approuver)
        for (const Json &mv : aEcrire)
            a.serveur.semer(QStringLiteral("mouvements"), mv);
    return Json();
}

Json retirer(const Appel &a)
{
    const Json d = demande(a);
    exigerEquipe(a, d.value("organisation_id", Json()));
    verifierEnAttente(d);
    if (json::texte(d, "demande_par") != a.utilisateur)
        refuser(QStringLiteral("Seul le demandeur peut retirer sa demande."));
    changerDemande(a.serveur, json::texte(d, "id"), Json{{"statut", "annulee"}});
    return Json();
}

} // namespace

Porte serveur_test::porteValidations(const ServeurTest &)
{
    return [](const Ecriture &e) {
        if (!e.apres || inchangees(e, {"montant", "devise_code", "contenu"}))
            return;
        if (const std::optional<QString> r = validations::refusMontantDemande(*e.apres))
            refuser(*r);
    };
}

Porte serveur_test::porteMouvements(const ServeurTest &s)
{
    const ServeurTest *serveur = &s;
    return [serveur](const Ecriture &e) {
        if (!e.apres)
            return;
        const Json &ligne = *e.apres;
        const Json &org = json::champ(ligne, "organisation_id");
        const Json *orgLigne = ligneOrg(*serveur, org);
        if (!orgLigne)
            return;
        // An approval records what the second person accepted.
        // Named in a meeting, it is made there only in an open meeting of
        // its organisation on its own day.
        if (!e.procedure
            && !inchangees(e, {"organisation_id", "type", "montant", "devise_code", "reunion_id", "date_mouvement"})) {
            Json jugee = ligne;
            if (!dansUneReunionOuverte(*serveur, ligne))
                jugee["reunion_id"] = nullptr;
            if (validations::mouvementAValider(json::champ(*orgLigne, "config"), jugee))
                refuser(validations::messageSortieAValider());
        }
        const std::string_view type = json::vue(ligne, "type");
        if (type == "annulation" && !inchangees(e, {"organisation_id", "type", "details", "cree_par"})) {
            // The requester, as recorded, is the one the decision is kept from.
            if (!e.procedure && !journal::propreDemande(ligne, e.utilisateur))
                refuser(journal::refusAuNomDAutrui());
            if (const std::optional<QString> r =
                    journal::refusAutomatique(*orgLigne, equipeDe(*serveur, org), e.utilisateur, ligne))
                refuser(*r);
        }
        if (type == "validation" && !inchangees(e, {"organisation_id", "type", "details"}))
            if (const Json *demande = annulationDecidee(*serveur, org, ligne))
                if (journal::propreDemande(*demande, e.utilisateur))
                    refuser(journal::refusPropreDemande());
    };
}

namespace {

void schemaValidations(ServeurTest &s)
{
    procedureAvecCle(s, QStringLiteral("decider_validation"), &decider, [](const Appel &a) { demandeADecider(a); });
    s.procedure(QStringLiteral("retirer_validation"), &retirer);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaValidations);
