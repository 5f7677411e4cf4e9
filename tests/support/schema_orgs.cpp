// Tables of organisations and their data (members, meetings, attendance,
// movements, loans, cash, receipts, journal entries, team and roles), and the
// procedures the organisation list calls. As on the backend, an organisation
// and its rows are seen only by its owner and its team, and written only by
// those whose role holds the right (serveur_test_droits.h); procedures run
// as the database owner and see everything.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"
#include "support/serveur_test_validations.h"

using namespace serveur_test;

namespace {

Json uuid()
{
    return Json(u8(ServeurTest::uuid()));
}
Json maintenant()
{
    return Json(u8(ServeurTest::maintenantIso()));
}

void ajouter(ServeurTest &s, Table t)
{
    if (!s.aTable(t.nom))
        s.table(std::move(t));
}

Table tableOrg(const char *nom, std::initializer_list<const char *> colonnes = {})
{
    Table t;
    t.nom = QString::fromUtf8(nom);
    for (const char *c : colonnes)
        t.colonnes << QString::fromUtf8(c);
    t.defauts = {{QStringLiteral("id"), uuid}, {QStringLiteral("cree_le"), maintenant}};
    return t;
}

// Rows numbered within their organisation (members, meetings).
Table tableNumerotee(const char *nom)
{
    Table t = tableOrg(nom);
    t.uniques = {Contrainte{{QStringLiteral("organisation_id"), QStringLiteral("numero")}, {}}};
    t.etrangeres = {CleEtrangere{QStringLiteral("organisation_id"), QStringLiteral("organisations")}};
    return t;
}

// The organisation's own row: read by its team; its settings changed by
// whoever holds the right, its owner changed by the owner alone; made by
// creer_organisation and removed by supprimer_organisation only.
Regle regleOrganisations(const ServeurTest &s)
{
    const ServeurTest *serveur = &s;
    return [serveur](const Json &ligne, const QString &utilisateur, Acces acces) {
        const Json id = ligne.value("id", Json());
        const Place p = placeDans(*serveur, id, utilisateur);
        if (acces == Acces::Lire)
            return p.dansLEquipe();
        if (acces != Acces::MettreAJour || p.bailleur
            || !p.peutUnDe({QStringLiteral("reglages"), QStringLiteral("gerer_org")}))
            return false;
        for (const Json &o : serveur->lignesEnPlace(QStringLiteral("organisations")))
            if (o.value("id", Json()) == id
                && o.value("proprietaire_id", Json()) != ligne.value("proprietaire_id", Json()))
                return json::texte(o, "proprietaire_id") == utilisateur;
        return true;
    };
}

// Team rows: read by the team; made only by the procedures that invite or
// accept an invitation; changed and removed by whoever manages the team,
// never the owner's row, and no row becomes an owner's.
Regle regleEquipe(const ServeurTest &s)
{
    const ServeurTest *serveur = &s;
    return [serveur](const Json &ligne, const QString &utilisateur, Acces acces) {
        const Place p = placeDans(*serveur, ligne.value("organisation_id", Json()), utilisateur);
        // A dashboard donor reads his own row only (his role and state).
        if (acces == Acces::Lire)
            return p.litLesLignes() || (p.dansLEquipe() && json::texte(ligne, "user_id") == utilisateur);
        return acces != Acces::Inserer && !p.bailleur && p.peut(QStringLiteral("equipe"))
            && json::texte(ligne, "role") != QLatin1String("proprietaire");
    };
}

// An attendance row belongs to the organisation of its meeting.
Json organisationDeLaReunion(const ServeurTest &s, const Json &ligne)
{
    const Json reunion = ligne.value("reunion_id", Json());
    for (const Json &r : s.lignesEnPlace(QStringLiteral("reunions")))
        if (!reunion.is_null() && r.value("id", Json()) == reunion)
            return r.value("organisation_id", Json());
    return Json();
}

// The custom role of the caller in each organisation where it has one.
Json mesPermissions(const Appel &a)
{
    exigerConnexion(a);
    Json r = Json::object();
    for (const Json &e :
        a.serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("user_id"), u8(a.utilisateur))) {
        if (json::texte(e, "role") != QLatin1String("perso") || json::texte(e, "statut") != QLatin1String("actif"))
            continue;
        const Json roles =
            a.serveur.lignesOu(QStringLiteral("roles_org"), QStringLiteral("id"), e.value("role_perso_id", Json()));
        if (roles.empty())
            continue;
        r[u8(json::texte(e, "organisation_id"))] = Json{{"permissions", roles[0].value("permissions", Json())},
            {"limites", roles[0].value("limites", Json())}, {"role_nom", roles[0].value("nom", Json())}};
    }
    return r;
}

void schemaOrgs(ServeurTest &s)
{
    // A table of the organisation's rows, written by any one of the rights.
    const auto org = [&s](Table t, QStringList ecriture) {
        t.securite = regleOrg(s, RegleOrg{std::move(ecriture), {}, {}, {}});
        ajouter(s, std::move(t));
    };
    {
        Table t = tableOrg("types_organisation");
        t.securite = regleReference();
        ajouter(s, t);
    }
    {
        Table t = tableOrg("organisations");
        t.etrangeres = {CleEtrangere{QStringLiteral("type_id"), QStringLiteral("types_organisation")}};
        t.defauts[QStringLiteral("config")] = [] { return Json::object(); };
        // Every organisation keeps its books in a reference currency.
        t.defauts[QStringLiteral("devise_reference")] = [] { return Json("CDF"); };
        t.securite = regleOrganisations(s);
        ajouter(s, t);
    }
    {
        // One name per organisation; a role held by a team row cannot go.
        Table t = tableOrg("roles_org");
        t.uniques = {Contrainte{{QStringLiteral("organisation_id"), QStringLiteral("nom")}, {}}};
        org(t, {QStringLiteral("equipe")});
    }
    {
        Table t = tableOrg("equipe_org");
        t.etrangeres = {CleEtrangere{QStringLiteral("role_perso_id"), QStringLiteral("roles_org")}};
        t.securite = regleEquipe(s);
        // An end that cannot be read would never come.
        t.controle = controleEquipe();
        ajouter(s, t);
    }
    {
        Table t;
        t.nom = QStringLiteral("organisation_modules");
        t.cle = {QStringLiteral("organisation_id"), QStringLiteral("module_code")};
        t.defauts = {{QStringLiteral("actif"), [] { return Json(true); }}};
        org(t, {QStringLiteral("reglages")});
    }
    org(tableNumerotee("membres"), {QStringLiteral("membres")});
    // A dated row's day and its closed period are the contract's
    // (Table::jourCloture), judged by the gate of every write.
    org(tableNumerotee("reunions"), {QStringLiteral("reunion")});
    {
        Table t;
        t.nom = QStringLiteral("presences");
        t.cle = {QStringLiteral("reunion_id"), QStringLiteral("membre_id")};
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("reunion")}, {}, {}, &organisationDeLaReunion});
        ajouter(s, t);
    }
    {
        // A movement as the application writes it: its columns, type,
        // amount, currency and member; and the second
        // person's outflows and cancellations.
        Table t = tableOrg("mouvements");
        t.controle = controleMouvements(s, {});
        t.porte = porteMouvements(s);
        org(std::move(t), droitsGuichet() + QStringList{QStringLiteral("annuler")});
    }
    org(tableOrg("preuves_paiement"), droitsGuichet());
    // A receipt is archived with the operation it is for, and marked handed
    // out by whoever hands it out.
    org(tableOrg("recus_archive"), droitsGuichet() + QStringList{QStringLiteral("annuler"), QStringLiteral("valider")});
    {
        // A loan's schedule is one the application reads whole.
        Table t = tableOrg("credits");
        t.porte = porteCredits(s);
        org(std::move(t), {QStringLiteral("credit"), QStringLiteral("remboursement")});
    }
    for (const char *nom : {"fonds", "caisses"})
        org(tableOrg(nom), {QStringLiteral("caisse")});
    org(tableOrg("comptages_caisse"), {QStringLiteral("caisse")});
    org(tableOrg("ecritures_manuelles"), {QStringLiteral("caisse")});
    // The history of closings: the team reads it; only cloturer_periode
    // and rouvrir_periode write it, stamped by the server.
    org(tableOrg("clotures_periode"), {});

    s.procedure(QStringLiteral("accepter_invitations"), [](const Appel &a) {
        exigerConnexion(a);
        return Json();
    });
    s.procedure(QStringLiteral("mes_permissions"), &mesPermissions);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaOrgs);
