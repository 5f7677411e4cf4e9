// Tables of currencies, exchange rates and two-person validations.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_validations.h"

using namespace serveur_test;

namespace {

// Validation requests: read by the team; asked for by whoever moves money,
// in their own name; decided and withdrawn through the procedures only
// (schema_validations.cpp).
Regle regleValidations(const ServeurTest &s)
{
    // The organisation's rule is built once and captured by value, so the returned function keeps
    // its own copy after this one ends.
    const Regle org = regleOrg(s, RegleOrg{droitsGuichet(), {}, {}, {}});
    return [org](const Json &ligne, const QString &utilisateur, Acces acces) {
        if (acces == Acces::Lire)
            return org(ligne, utilisateur, acces);
        // Inserting takes both conditions: the request names the user as its author, and the
        // organisation's rule agrees. Any access other than reading or inserting gives false, even
        // for the author of the request.
        return acces == Acces::Inserer && json::texte(ligne, "demande_par") == utilisateur
            && org(ligne, utilisateur, acces);
    };
}

void schemaDevises(ServeurTest &s)
{
    auto uuid = [] { return Json(u8(ServeurTest::uuid())); };
    auto maintenant = [] { return Json(u8(ServeurTest::maintenantIso())); };
    // Each table is declared only if no schema installed before has done so; the first definition
    // stays.
    if (!s.aTable(QStringLiteral("devises"))) {
        Table t;
        t.nom = QStringLiteral("devises");
        t.cle = {QStringLiteral("code")};
        t.colonnes = {"code", "nom", "decimales"};
        t.securite = regleReference();
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("organisation_devises"))) {
        Table t;
        t.nom = QStringLiteral("organisation_devises");
        // One row per currency in an organisation, whatever its role. creer_organisation relies on
        // this when it drops repeated currencies.
        t.cle = {QStringLiteral("organisation_id"), QStringLiteral("devise_code")};
        t.colonnes = {"organisation_id", "devise_code", "role"};
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("caisse")}, {}, {}, {}});
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("taux_change"))) {
        Table t;
        t.nom = QStringLiteral("taux_change");
        // date_effet is the day the rate applies from and has no default; cree_le is filled with
        // the current time.
        t.colonnes = {"id", "organisation_id", "devise_source", "devise_cible", "taux", "date_effet", "cree_le"};
        t.defauts = {{QStringLiteral("id"), uuid}, {QStringLiteral("cree_le"), maintenant}};
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("caisse")}, {}, {}, {}});
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("validations"))) {
        Table t;
        t.nom = QStringLiteral("validations");
        t.colonnes = {"id", "organisation_id", "nature", "devise_code", "montant", "membre_id", "credit_id", "libelle",
            "contenu", "statut", "demande_par", "demande_le", "motif"};
        // A request inserted without a status starts as "en_attente".
        t.defauts = {{QStringLiteral("id"), uuid}, {QStringLiteral("statut"), [] { return Json("en_attente"); }},
            {QStringLiteral("demande_le"), maintenant}};
        // The same column regleValidations compares with the user on insert: renaming it means
        // changing both.
        t.colonnesAppelant = {QStringLiteral("demande_par")};
        t.securite = regleValidations(s);
        t.porte = porteValidations(s);
        s.table(t);
    }
}

} // namespace

NUVRA_SCHEMA_TEST(schemaDevises);
