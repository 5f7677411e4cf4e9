// Tables of organisations and their data (members, meetings, attendance,
// movements, loans, cash, receipts, journal entries, team and roles), and the
// procedures the organisation list calls. As on the backend, an organisation
// and its rows are seen and written only by its owner and its team members
// (procedures run as the database owner and see everything).
#include "support/serveur_test.h"

using namespace serveur_test;

namespace {

Json uuid() { return Json(u8(ServeurTest::uuid())); }
Json maintenant() { return Json(u8(ServeurTest::maintenantIso())); }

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

// Whether utilisateur owns the organisation org or is on its team.
bool membreDe(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    if (utilisateur.isEmpty() || org.is_null())
        return false;
    for (const Json &o : s.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), org))
        if (json::texte(o, "proprietaire_id") == utilisateur)
            return true;
    // Any team row counts: an invited or suspended member still sees the
    // organisation, as a reader.
    for (const Json &e : s.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("organisation_id"), org))
        if (json::texte(e, "user_id") == utilisateur)
            return true;
    return false;
}

} // namespace

bool serveur_test::membreDeOrg(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    return membreDe(s, org, utilisateur);
}

namespace {

// The organisation's own row: its owner, or a member; a new one only by
// its owner.
void securiserOrganisations(ServeurTest &s, Table &t)
{
    const ServeurTest *serveur = &s;
    t.securite = [serveur](const Json &ligne, const QString &utilisateur, Acces acces) {
        if (utilisateur.isEmpty())
            return false;
        if (json::texte(ligne, "proprietaire_id") == utilisateur)
            return true;
        return acces != Acces::Inserer && membreDe(*serveur, ligne.value("id", Json()), utilisateur);
    };
}

// A row of an organisation (organisation_id): seen and written by its
// members; a caller also sees its own team rows.
void securiserLignesOrg(ServeurTest &s, Table &t)
{
    const ServeurTest *serveur = &s;
    t.securite = [serveur](const Json &ligne, const QString &utilisateur, Acces) {
        // Rows that do not name their organisation keep the rule of their own.
        if (!ligne.contains("organisation_id"))
            return true;
        if (utilisateur.isEmpty())
            return false;
        if (json::texte(ligne, "user_id") == utilisateur)
            return true;
        return membreDe(*serveur, ligne.value("organisation_id", Json()), utilisateur);
    };
}

// The custom role of the caller in each organisation where it has one.
Json mesPermissions(const Appel &a)
{
    Json r = Json::object();
    for (const Json &e : a.serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("user_id"), u8(a.utilisateur))) {
        if (json::texte(e, "role") != QLatin1String("perso") || json::texte(e, "statut") != QLatin1String("actif"))
            continue;
        const Json roles = a.serveur.lignesOu(QStringLiteral("roles_org"), QStringLiteral("id"), e.value("role_perso_id", Json()));
        if (roles.empty())
            continue;
        r[u8(json::texte(e, "organisation_id"))] = Json{
            {"permissions", roles[0].value("permissions", Json())},
            {"limites", roles[0].value("limites", Json())},
            {"role_nom", roles[0].value("nom", Json())}};
    }
    return r;
}

void schemaOrgs(ServeurTest &s)
{
    const auto org = [&s](Table t) {
        securiserLignesOrg(s, t);
        ajouter(s, std::move(t));
    };
    {
        Table t;
        t.nom = QStringLiteral("profils");
        ajouter(s, t);
    }
    {
        Table t = tableOrg("types_organisation");
        ajouter(s, t);
    }
    {
        Table t = tableOrg("organisations");
        t.etrangeres = {CleEtrangere{QStringLiteral("type_id"), QStringLiteral("types_organisation")}};
        t.defauts[QStringLiteral("config")] = [] { return Json::object(); };
        securiserOrganisations(s, t);
        ajouter(s, t);
    }
    {
        // One name per organisation; a role held by a team row cannot go.
        Table t = tableOrg("roles_org");
        t.uniques = {Contrainte{{QStringLiteral("organisation_id"), QStringLiteral("nom")}, {}}};
        org(t);
    }
    {
        Table t = tableOrg("equipe_org");
        t.etrangeres = {CleEtrangere{QStringLiteral("role_perso_id"), QStringLiteral("roles_org")}};
        org(t);
    }
    {
        Table t;
        t.nom = QStringLiteral("organisation_modules");
        t.cle = {QStringLiteral("organisation_id"), QStringLiteral("module_code")};
        t.defauts = {{QStringLiteral("actif"), [] { return Json(true); }}};
        org(t);
    }
    org(tableNumerotee("membres"));
    org(tableNumerotee("reunions"));
    {
        Table t;
        t.nom = QStringLiteral("presences");
        t.cle = {QStringLiteral("reunion_id"), QStringLiteral("membre_id")};
        ajouter(s, t);
    }
    for (const char *nom : {"mouvements", "credits", "fonds", "caisses", "comptages_caisse", "recus_archive",
                            "ecritures_manuelles", "clotures_periode", "preuves_paiement"})
        org(tableOrg(nom));

    s.procedure(QStringLiteral("accepter_invitations"), [](const Appel &) { return Json(); });
    s.procedure(QStringLiteral("mes_permissions"), &mesPermissions);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaOrgs);
