// The module catalogue, each organisation's switches (organisation_modules,
// in the organisations schema) and its conformity sheet with the newer
// columns of the activity status. A test that imitates an older server
// redefines organisation_conformite without them.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

using namespace serveur_test;

namespace {

// Builds one catalogue row; the JSON keys are the column names of the table modules, so a key
// changed here changes every seeded row.
Json module(const char *code, const char *nom, const char *description, bool sensible, bool disponible, int ordre)
{
    return Json{{"code", code}, {"nom", nom}, {"description", description}, {"sensible", sensible},
        {"disponible", disponible}, {"ordre", ordre}};
}

// Each table is declared only when the server has none of that name, so a definition already in
// place keeps its columns, rule and rows.
void schemaModules(ServeurTest &s)
{
    if (!s.aTable(QStringLiteral("modules"))) {
        Table t;
        t.nom = QStringLiteral("modules");
        t.cle = {QStringLiteral("code")};
        t.securite = regleReference();
        s.table(t);
        // Seeding sits inside the same guard, so an existing catalogue does not receive these rows
        // a second time. The last two flags are sensible and disponible, then the order: epargne
        // gives true, true, 2, while parts_sociales gives false, false, 9 and is the one listed as
        // not available.
        s.semer(QStringLiteral("modules"),
            Json::array(
                {module("reunions", "Réunions", "Réunions, présences et décisions de l'assemblée.", false, true, 1),
                    module("epargne", "Épargne", "Épargne des membres et retraits.", true, true, 2),
                    module("credit", "Crédit", "Crédits aux membres, échéanciers et remboursements.", true, true, 3),
                    module("solidarite", "Solidarité", "Caisse de solidarité et cas sociaux.", false, true, 4),
                    module("sanctions", "Sanctions", "Amendes et pénalités de retard.", false, true, 5),
                    module("caisse", "Caisse", "Caisses, fonds, contrôle de caisse et comptabilité.", false, true, 6),
                    module("cloture", "Clôture du cycle", "Partage de fin de cycle.", false, true, 7),
                    module("tontine", "Tontine", "Cycles de tontine rotative.", false, true, 8),
                    module("parts_sociales", "Parts sociales", "Capital social des membres.", false, false, 9)}));
    }
    if (!s.aTable(QStringLiteral("organisation_conformite"))) {
        Table t;
        t.nom = QStringLiteral("organisation_conformite");
        // Keyed by the organisation itself, so there is one sheet per organisation and no separate
        // id.
        t.cle = {QStringLiteral("organisation_id")};
        t.colonnes = {QStringLiteral("organisation_id"), QStringLiteral("statut_juridique"),
            QStringLiteral("numero_enregistrement"), QStringLiteral("agrement"), QStringLiteral("autorite"),
            QStringLiteral("textes"), QStringLiteral("date_verification"), QStringLiteral("verifie_par"),
            QStringLiteral("maj_le"), QStringLiteral("statut_activite"), QStringLiteral("juridiction"),
            QStringLiteral("note_reglementaire"), QStringLiteral("fonctions_desactivees"),
            QStringLiteral("fonctions_autorisees")};
        // The first list holds the rights that allow writing, here reglages alone. The last field
        // stays empty because the row carries its own organisation_id, unlike presences, which
        // finds it through the meeting.
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("reglages")}, {}, {}, {}});
        s.table(t);
    }
}

} // namespace

// The function is local to this file's unnamed namespace, so this registration is what makes it
// reachable from outside.
NUVRA_SCHEMA_TEST(schemaModules);
