// The demonstration of the maker's console (installed after the demo
// account, by name): a staff account, two notices from the demo account
// (one new, one already answered), two testers' applications and two
// messages from the site (one handled).
#include "support/serveur_test.h"

#include <QDateTime>

namespace {

// Fills the staff tables with sample rows for a demonstration run, and does nothing in other runs.
// It first checks the environment switch and the two tables it depends on, then looks up the demo
// account, which must already exist because the notices are written in its name. Only then does it
// create the staff account and seed the rows. The rows are chosen so that the statistics procedure
// finds both new and handled entries.
void schemaVitrineVelmor(ServeurTest &s)
{
    // The variable must be exactly "1". The table checks keep a server without the staff schema
    // from gaining these rows.
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") != QLatin1String("1") || !s.aTable(QStringLiteral("avis_testeurs"))
        || !s.aTable(QStringLiteral("admins_velmor")))
        return;
    const serveur_test::Compte *compteDemo = s.compte(QStringLiteral("demo@nuvra.test"));
    if (!compteDemo)
        return;
    // Read before another account is made, which may move the accounts.
    const QString demo = compteDemo->id;
    const QString equipe = s.creerCompte(
        QStringLiteral("equipe@velmor.test"), QStringLiteral("velmor-demo-2024"), Json{{"nom", "Équipe Velmor"}});
    // Being listed here is what makes an account staff for the row rules and for stats_velmor.
    s.semer(QStringLiteral("admins_velmor"), Json{{"user_id", u8(equipe)}});

    // Dates count back from the moment of seeding, so the rows look recent whenever the server
    // starts.
    const auto ilYa = [](int jours) {
        return Json(u8(QDateTime::currentDateTimeUtc().addDays(-jours).toString(Qt::ISODateWithMs)));
    };
    // Two of the seeded tables are declared with no default id, so each row brings its own.
    const auto id = [] { return Json(u8(ServeurTest::uuid())); };
    // The second notice has no note, which the bounds accept. The average therefore rests on the
    // single 4 and comes out as 4.0, with one new notice out of two.
    s.semer(QStringLiteral("avis_testeurs"),
        Json::array({Json{{"id", id()}, {"user_id", u8(demo)}, {"note", 4}, {"rubrique", "Réunions"},
                         {"message", "La réunion se saisit vite. Pouvez-vous ajouter le total de la caisse en bas ?"},
                         {"version", "0.26.0"}, {"plateforme", "windows"}, {"contact_ok", true}, {"statut", "nouveau"},
                         {"reponse", nullptr}, {"cree_le", ilYa(1)}},
            Json{{"id", id()}, {"user_id", u8(demo)}, {"rubrique", "Rapports et reçus"},
                {"message", "Le reçu PDF coupait les noms longs."}, {"version", "0.25.0"}, {"plateforme", "linux"},
                {"contact_ok", false}, {"statut", "corrige"},
                {"reponse", "Merci ! Les noms longs passent à la ligne depuis la version 0.26."},
                {"cree_le", ilYa(12)}}}));
    s.semer(QStringLiteral("candidatures_testeurs"),
        Json::array({Json{{"id", id()}, {"nom", "Mamadou Diop"}, {"telephone", "+221 77 123 45 67"},
                         {"email", "m.diop@exemple.sn"}, {"organisation", "Tontine des femmes de Pikine"},
                         {"type_org", "Tontine"}, {"ville", "Dakar"}, {"membres", 25},
                         {"message", "Nous tenons nos comptes sur un cahier et voulons essayer."},
                         {"statut", "nouveau"}, {"cree_le", ilYa(2)}},
            Json{{"id", id()}, {"nom", "Sœur Béatrice Mukeba"}, {"email", "beatrice@exemple.cd"},
                {"organisation", "AVEC Saint-Joseph"}, {"type_org", "AVEC"}, {"ville", "Bukavu"}, {"membres", 30},
                {"statut", "contacte"}, {"cree_le", ilYa(6)}}}));
    // New messages are counted as all minus those marked "traite": here 2 - 1 = 1.
    s.semer(QStringLiteral("messages_site"),
        Json::array({Json{{"id", id()}, {"nom", "Jean Mutombo"}, {"contact", "+243 99 765 43 21"},
                         {"sujet", "Formation des trésoriers"},
                         {"message", "Proposez-vous une formation pour les trésoriers de notre réseau de 12 groupes ?"},
                         {"statut", "nouveau"}, {"cree_le", ilYa(1)}},
            Json{{"id", id()}, {"nom", "Aïcha Traoré"}, {"contact", "aicha@exemple.ml"}, {"sujet", "Prix"},
                {"message", "L'application est-elle gratuite pour une petite association ?"}, {"statut", "traite"},
                {"cree_le", ilYa(9)}}}));
}

} // namespace

NUVRA_SCHEMA_TEST(schemaVitrineVelmor);
