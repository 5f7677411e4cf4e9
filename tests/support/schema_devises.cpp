// Tables of currencies, exchange rates and two-person validations.
#include "support/serveur_test.h"

using namespace serveur_test;

namespace {

void schemaDevises(ServeurTest &s)
{
    auto uuid = [] { return Json(u8(ServeurTest::uuid())); };
    auto maintenant = [] { return Json(u8(ServeurTest::maintenantIso())); };
    if (!s.aTable(QStringLiteral("devises"))) {
        Table t;
        t.nom = QStringLiteral("devises");
        t.cle = {QStringLiteral("code")};
        t.colonnes = {"code", "nom", "decimales"};
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("organisation_devises"))) {
        Table t;
        t.nom = QStringLiteral("organisation_devises");
        t.cle = {QStringLiteral("organisation_id"), QStringLiteral("devise_code")};
        t.colonnes = {"organisation_id", "devise_code", "role"};
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("taux_change"))) {
        Table t;
        t.nom = QStringLiteral("taux_change");
        t.colonnes = {"id", "organisation_id", "devise_source", "devise_cible", "taux", "date_effet", "cree_le"};
        t.defauts = {{QStringLiteral("id"), uuid}, {QStringLiteral("cree_le"), maintenant}};
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("validations"))) {
        Table t;
        t.nom = QStringLiteral("validations");
        t.colonnes = {"id", "organisation_id", "nature", "devise_code", "montant", "membre_id", "credit_id",
                      "libelle", "contenu", "statut", "demande_par", "demande_le", "motif"};
        t.defauts = {{QStringLiteral("id"), uuid},
                     {QStringLiteral("statut"), [] { return Json("en_attente"); }},
                     {QStringLiteral("demande_le"), maintenant}};
        s.table(t);
    }
}

} // namespace

NUVRA_SCHEMA_TEST(schemaDevises);
