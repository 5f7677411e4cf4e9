// An invited donor's own way through the application, against the local
// server: the organisation list tells him a donor, the organisation's copy
// downloads without any of its rows, and his pages get their figures from
// the procedures (the dashboard with his rubrics, the group's index, the
// consolidated report); once his access is suspended, the figures are
// refused and the organisation leaves his list.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

using namespace serveur_test;

class TestBailleurInvite : public QObject
{
    Q_OBJECT
private slots:
    void parcours()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        const QString proprio = serveur.creerCompte(QStringLiteral("p@exemple.org"), QStringLiteral("secret123"));
        const QString donneur = serveur.creerCompte(QStringLiteral("d@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(proprio)}});
        serveur.semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Awa"},
                {"telephone", "+243 81 000 0001"}, {"actif", true}});
        serveur.semer(QStringLiteral("mouvements"),
            Json{{"id", "mv1"}, {"organisation_id", "o1"}, {"membre_id", "m1"}, {"type", "epargne"},
                {"devise_code", "CDF"}, {"montant", 5000}});
        serveur.semer(QStringLiteral("roles_org"),
            Json{{"id", "r-b"}, {"organisation_id", "o1"}, {"nom", "Bailleur · tableau de bord"},
                {"permissions", {{"tableau", true}}}, {"limites", Json::object()}});
        serveur.semer(QStringLiteral("equipe_org"),
            Json{{"id", "e-d"}, {"organisation_id", "o1"}, {"user_id", u8(donneur)}, {"role", "perso"},
                {"role_perso_id", "r-b"}, {"statut", "actif"}});
        serveur.semer(QStringLiteral("bailleurs"),
            Json{{"id", "b1"}, {"organisation_id", "o1"}, {"nom", "Fondation"}, {"acces", "tableau"},
                {"equipe_id", "e-d"}, {"vues", Json::array({"indicateurs"})}});
        Backend::installer(std::make_unique<Backend>(serveur.reglages()));
        attendre(appli::db().connecter(QStringLiteral("d@exemple.org"), QStringLiteral("secret123")));

        attendre(Local::actualiserOrgs());
        const Json orgs = attendre(Local::orgs());
        QCOMPARE(orgs.size(), size_t(1));
        QVERIFY(bailleurs::estBailleurInvite(orgs[0]));

        // The copy comes down without the group's rows, and without a failure.
        attendre(Local::actualiser(QStringLiteral("o1")));
        const Json donnees = attendre(Local::orgDonnees(QStringLiteral("o1")));
        QCOMPARE(json::liste(donnees, "membres").size(), size_t(0));
        QCOMPARE(json::liste(donnees, "mouvements").size(), size_t(0));

        const Json tableau = attendre(Local::appeler(QStringLiteral("tableau_bailleur"), Json{{"p_org", "o1"}}, 25));
        QVERIFY(json::booleen(tableau, "bailleur_invite"));
        QCOMPARE(json::entier(json::carte(tableau, "membres"), "actifs"), 1);
        QVERIFY(!tableau.contains("devises"));
        const Json indice = attendre(
            Local::appeler(QStringLiteral("indice_confiance"), Json{{"p_org", "o1"}, {"p_membre", nullptr}}, 25));
        QCOMPARE(json::texte(indice, "sujet"), QStringLiteral("groupe"));
        const Json consolide = attendre(Local::appeler(QStringLiteral("tableau_consolide"), Json::object(), 40));
        QCOMPARE(consolide.size(), size_t(1));
        QVERIFY(json::liste(consolide[0], "devises").empty());

        // Suspended: every path closes at once.
        Json equipe = serveur.lignes(QStringLiteral("equipe_org"));
        equipe[0]["statut"] = "suspendu";
        serveur.vider(QStringLiteral("equipe_org"));
        serveur.semer(QStringLiteral("equipe_org"), equipe);
        QVERIFY(attente::echec(Local::appeler(QStringLiteral("tableau_bailleur"), Json{{"p_org", "o1"}}, 25)));
        QVERIFY(attendre(Local::appeler(QStringLiteral("tableau_consolide"), Json::object(), 40)).empty());
        attendre(Local::actualiserOrgs());
        QCOMPARE(attendre(Local::orgs()).size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestBailleurInvite)
#include "tst_bailleur_invite.moc"
