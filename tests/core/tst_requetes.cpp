// The request key of the calls that create something: the same for a
// request sent again until it succeeds, a new one afterwards, none for a
// call that creates nothing; and, against the local server, a creating call
// whose answer came too late sent again, at once or after a restart,
// creates nothing twice and is told as a late answer, not as no
// connection.
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/requetes.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

using namespace serveur_test;

class TestRequetes : public QObject
{
    Q_OBJECT
private slots:
    void cles_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("creatrice");
        QTest::newRow("cycle") << "creer_tontine" << true;
        QTest::newRow("désignation") << "designer_beneficiaire" << true;
        QTest::newRow("attestation") << "emettre_attestation" << true;
        QTest::newRow("invitation") << "creer_invitation" << true;
        QTest::newRow("code") << "utiliser_invitation" << true;
        QTest::newRow("lecture") << "indice_confiance" << false;
        QTest::newRow("tableau") << "tableau_bailleur" << false;
    }
    void cles()
    {
        QFETCH(QString, procedure);
        QFETCH(bool, creatrice);
        EnvironnementTest env;
        const Json p{{"p_org", "o1"}, {"p_nom", "Cycle"}};
        const Json autre{{"p_org", "o1"}, {"p_nom", "Autre"}};
        const QString k = requetes::cle(procedure, p);
        QCOMPARE(k.isEmpty(), !creatrice);
        const Json envoyes = requetes::avecCle(procedure, p);
        QCOMPARE(envoyes.contains(requetes::kParametre), creatrice);
        if (!creatrice)
            return;
        // Sent again before it succeeded: the same request.
        QCOMPARE(requetes::cle(procedure, p), k);
        QCOMPARE(json::texte(envoyes, requetes::kParametre), k);
        // Kept in the store: the same after a restart.
        env.redemarrer();
        QCOMPARE(requetes::cle(procedure, p), k);
        // Other parameters: another request.
        const QString k2 = requetes::cle(procedure, autre);
        QVERIFY(k2 != k);
        // Once it succeeded, the same gesture again is a new request.
        requetes::aboutie(procedure, p);
        env.redemarrer();
        const QString k3 = requetes::cle(procedure, p);
        QVERIFY(k3 != k);
        QCOMPARE(requetes::cle(procedure, autre), k2);
        // A key never tried again goes after a while.
        Horloge::avancer(qint64(requetes::kJoursGardee + 1) * 86400);
        QVERIFY(requetes::cle(procedure, autre) != k2);
        requetes::aboutie(procedure, p);
        requetes::aboutie(procedure, autre);
    }

    void reponseTardive_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("redemarrage");
        QTest::newRow("creer_tontine") << "creer_tontine"
                                       << "tontines" << false;
        QTest::newRow("designer_beneficiaire") << "designer_beneficiaire"
                                               << "tontine_tours" << false;
        QTest::newRow("emettre_attestation") << "emettre_attestation"
                                             << "attestations" << false;
        // The program closed and started again between the lost answer
        // and the retry: the key kept in the store is sent again.
        QTest::newRow("creer_tontine après redémarrage") << "creer_tontine"
                                                         << "tontines" << true;
        QTest::newRow("emettre_attestation après redémarrage") << "emettre_attestation"
                                                               << "attestations" << true;
    }
    void reponseTardive()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, table);
        QFETCH(bool, redemarrage);
        EnvironnementTest env;
        ServeurTest serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(moi)}});
        for (const char *m : {"m1", "m2"})
            serveur.semer(QStringLiteral("membres"),
                Json{{"id", m}, {"organisation_id", "o1"}, {"numero", m[1] - '0'}, {"nom_complet", m}});
        serveur.semer(QStringLiteral("tontines"),
            Json{{"id", "t1"}, {"organisation_id", "o1"}, {"nom", "Cycle"}, {"statut", "active"},
                {"mode_ordre", "fixe"}, {"participants", Json::array({"m1", "m2"})}});
        Backend::installer(std::make_unique<Backend>(serveur.reglages()));
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        Json p;
        if (procedure == QLatin1String("creer_tontine"))
            p = Json{{"p_org", "o1"}, {"p_nom", "Likelemba"}, {"p_montant", 10}, {"p_frequence", "mensuelle"},
                {"p_mode", "fixe"}, {"p_date_debut", "2024-05-01"}, {"p_participants", Json::array({"m1", "m2"})},
                {"p_devise", "CDF"}};
        else if (procedure == QLatin1String("designer_beneficiaire"))
            p = Json{{"p_tontine", "t1"}};
        else
            p = Json{{"p_org", "o1"}, {"p_jours", 90}};
        const size_t avant = serveur.lignes(table).size();

        // The server does the work; its answer comes after the time-out.
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = procedure;
        serveur.injecter(retenue);
        const std::exception_ptr e = attente::echec(Local::appeler(procedure, p, 1));
        QVERIFY(e);
        QCOMPARE(horsligne::lisible(e),
            QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double."));
        QTRY_COMPARE_WITH_TIMEOUT(serveur.retenues(), 1, 10000);
        serveur.relacher();
        QCOMPARE(serveur.lignes(table).size(), avant + 1);

        // A page's view read meanwhile keeps the offline period: refused at
        // once, nothing sent.
        if (!redemarrage) {
            const std::exception_ptr vue =
                attente::echec(Local::vueServeur(QStringLiteral("indice"), QStringLiteral("indice_confiance"), p));
            QCOMPARE(horsligne::lisible(vue),
                QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
            QVERIFY(serveur.journal(QStringLiteral("/rpc/indice_confiance")).isEmpty());
        }
        // The same gesture at once (a late answer is no offline period):
        // the first answer.
        if (redemarrage)
            env.redemarrer();
        const Json r = attendre(Local::appeler(procedure, p, 10));
        QCOMPARE(serveur.lignes(table).size(), avant + 1);
        const auto appels = serveur.journal(QStringLiteral("/rpc/") + procedure);
        QCOMPARE(appels.size(), 2);
        QCOMPARE(json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre),
            json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre));
        if (procedure == QLatin1String("designer_beneficiaire"))
            QCOMPARE(json::entier(r, "numero"), 1);

        // Done: the next identical gesture is a new request.
        attendre(Local::appeler(procedure, p, 10));
        QCOMPARE(serveur.lignes(table).size(), avant + 2);
    }

    // A backend whose scripts predate the request key knows its creating
    // procedures only without it: the call goes through there as before,
    // once with the key, then once without.
    void serveurSansCle()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        int faits = 0;
        serveur.procedure(QStringLiteral("emettre_attestation"), [&faits](const serveur_test::Appel &a) -> Json {
            if (a.parametres.contains(requetes::kParametre))
                throw serveur_test::ErreurSql{QStringLiteral("PGRST202"),
                    QStringLiteral("Could not find the function nuvra.emettre_attestation(p_jours, "
                                   "p_org, p_requete) in the schema cache"),
                    {}, {}, 404};
            ++faits;
            return Json{{"code", "ABC"}};
        });
        Backend::installer(std::make_unique<Backend>(serveur.reglages()));
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        const Json r =
            attendre(Local::appeler(QStringLiteral("emettre_attestation"), Json{{"p_org", "o1"}, {"p_jours", 90}}, 10));
        QCOMPARE(json::texte(r, "code"), QStringLiteral("ABC"));
        QCOMPARE(faits, 1);
        QCOMPARE(serveur.journal(QStringLiteral("/rpc/emettre_attestation")).size(), 2);

        // Any other refusal is the server's answer, said as it is.
        serveur.procedure(QStringLiteral("emettre_attestation"), [](const serveur_test::Appel &) -> Json {
            throw serveur_test::refus(QStringLiteral("Action réservée au propriétaire."));
        });
        serveur.viderJournal();
        QVERIFY(attente::echec(
            Local::appeler(QStringLiteral("emettre_attestation"), Json{{"p_org", "o1"}, {"p_jours", 90}}, 10)));
        QCOMPARE(serveur.journal(QStringLiteral("/rpc/emettre_attestation")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRequetes)
#include "tst_requetes.moc"
