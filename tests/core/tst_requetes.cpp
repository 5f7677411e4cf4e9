// The request key of the calls that create something: one per request of
// the person, the same when that request is sent again until its outcome is
// known, a new one afterwards even for equal parameters, none for a call
// that creates nothing; and, against the local server, a creating call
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

namespace {

// A group o1 of two members with a cycle t1 in fixed order, its owner
// signed in.
void cycleDeDeux(ServeurTest &serveur)
{
    const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
    serveur.semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(moi)}});
    for (const char *m : {"m1", "m2"})
        serveur.semer(QStringLiteral("membres"),
            Json{{"id", m}, {"organisation_id", "o1"}, {"numero", m[1] - '0'}, {"nom_complet", m}});
    serveur.semer(QStringLiteral("tontines"),
        Json{{"id", "t1"}, {"organisation_id", "o1"}, {"nom", "Cycle"}, {"statut", "active"}, {"mode_ordre", "fixe"},
            {"participants", Json::array({"m1", "m2"})}});
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
}

} // namespace

class TestRequetes : public QObject
{
    Q_OBJECT
private slots:
    void creatrices_data()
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
    void creatrices()
    {
        QFETCH(QString, procedure);
        QFETCH(bool, creatrice);
        QCOMPARE(requetes::creatrice(procedure), creatrice);
    }

    // One request of the person, asked with a code, an amount and a name
    // among its parameters, then what the store and the page see of it:
    // the same key only for that request sent again, a new one once its
    // outcome is known, whatever the parameters.
    void cles_data()
    {
        QTest::addColumn<bool>("redemarrage"); // the program closed and started again meanwhile
        QTest::addColumn<bool>("issueConnue"); // an answer, a refusal or a refresh told its outcome
        QTest::addColumn<bool>("memesParametres"); // the next gesture asks the same thing
        QTest::addColumn<int>("jours"); // days since it was asked
        QTest::addColumn<int>("envoi"); // requetes::Envoi of the next gesture
        QTest::addColumn<bool>("memeCle"); // the next gesture sends the first key
        using E = requetes::Envoi;
        QTest::newRow("renvoi de la demande sans réponse") << false << false << true << 0 << int(E::Renvoi) << true;
        QTest::newRow("renvoi après redémarrage") << true << false << true << 0 << int(E::Renvoi) << true;
        QTest::newRow("renvoi 29 jours après") << true << false << true << 29 << int(E::Renvoi) << true;
        QTest::newRow("paramètres égaux, issue connue") << false << true << true << 0 << int(E::Nouvelle) << false;
        QTest::newRow("paramètres égaux, issue connue, redémarrage")
            << true << true << true << 7 << int(E::Nouvelle) << false;
        QTest::newRow("autres choix pendant l'attente") << false << false << false << 0 << int(E::Choisir) << false;
        QTest::newRow("autres choix après redémarrage") << true << false << false << 0 << int(E::Choisir) << false;
        QTest::newRow("sans renvoi pendant 31 jours") << false << false << true << 31 << int(E::Nouvelle) << false;
    }
    void cles()
    {
        QFETCH(bool, redemarrage);
        QFETCH(bool, issueConnue);
        QFETCH(bool, memesParametres);
        QFETCH(int, jours);
        QFETCH(int, envoi);
        QFETCH(bool, memeCle);
        EnvironnementTest env;
        const QString procedure = QStringLiteral("utiliser_invitation");
        const Json p{{"p_code", "ABCDEFGH23"}, {"p_montant", 73519.25}, {"p_nom", "Béatrice Lokwa"}};
        const Json autre{{"p_code", "ABCDEFGH23"}, {"p_montant", 80000.5}, {"p_nom", "Béatrice Lokwa"}};
        const Json choix{{"jours", 30}};
        // An entry as an earlier version kept it, the parameters in clear:
        // dropped at the first write.
        Local::ecrire(QStringLiteral("requetes"),
            Json{{"\x1futiliser_invitation\x1f" + json::encoder(p), {{"cle", "k0"}, {"le", "2024-05-10T10:00:00Z"}}}});
        const requetes::Demande d = requetes::nouvelle(procedure, QStringLiteral("o1"), p, choix);
        QVERIFY(d.valide());
        // Equal parameters in another request: another key.
        const requetes::Demande voisine = requetes::nouvelle(procedure, QStringLiteral("o2"), p);
        QVERIFY(voisine.cle != d.cle);
        QCOMPARE(json::texte(requetes::avecCle(p, d.cle), requetes::kParametre), d.cle);

        // The store keeps a digest and the page's choices, no parameter in
        // clear.
        const std::string stocke = json::encoder(*Local::lire(QStringLiteral("requetes")));
        for (const char *clair : {"ABCDEFGH23", "73519.25", "Béatrice", "p_code"})
            QVERIFY2(stocke.find(clair) == std::string::npos, clair);
        QCOMPARE(requetes::identiteGardee(d).value_or(Json()), p);

        if (redemarrage) {
            env.redemarrer();
            QVERIFY(!requetes::identiteGardee(d));
        }
        if (issueConnue)
            requetes::connue(d);
        Horloge::avancer(qint64(jours) * 86400);

        const std::optional<requetes::Demande> attente = requetes::enAttente(procedure, QStringLiteral("o1"));
        QCOMPARE(attente.has_value(), !issueConnue && jours <= requetes::kJoursGardee);
        if (attente) {
            QCOMPARE(attente->cle, d.cle);
            QCOMPARE(attente->choix, choix);
            QCOMPARE(attente->le, d.le);
        }
        const Json suivante = memesParametres ? p : autre;
        QCOMPARE(int(requetes::envoi(attente, suivante)), envoi);
        // What the page then sends (the person keeps the new one when asked).
        const requetes::Demande envoyee = requetes::envoi(attente, suivante) == requetes::Envoi::Renvoi
            ? *attente
            : requetes::nouvelle(procedure, QStringLiteral("o1"), suivante);
        QCOMPARE(envoyee.cle == d.cle, memeCle);
        // The other scope was never touched.
        if (jours <= requetes::kJoursGardee)
            QCOMPARE(requetes::enAttente(procedure, QStringLiteral("o2"))->cle, voisine.cle);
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
        cycleDeDeux(serveur);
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

    // Tour 1's designation done but its answer lost, then known (a refresh
    // shows it): tour 2's designation, with the same parameters, is a new
    // request that gets its own answer instead of tour 1's.
    void demandeSuivanteApresReponsePerdue()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        cycleDeDeux(serveur);
        const QString procedure = QStringLiteral("designer_beneficiaire");
        const Json p{{"p_tontine", "t1"}, {"p_beneficiaire", nullptr}, {"p_enchere", 0}};
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = procedure;
        serveur.injecter(retenue);
        const requetes::Demande premiere = requetes::nouvelle(procedure, QStringLiteral("t1"), p);
        QVERIFY(attente::echec(requetes::appeler(premiere, p, 1)));
        QTRY_COMPARE_WITH_TIMEOUT(serveur.retenues(), 1, 10000);
        serveur.relacher();
        serveur.retirerPannes();
        // Unknown until told: the page finds it, with its key.
        QCOMPARE(requetes::enAttente(procedure, QStringLiteral("t1"))->cle, premiere.cle);
        requetes::connue(premiere);

        const requetes::Demande seconde = requetes::nouvelle(procedure, QStringLiteral("t1"), p);
        const Json r = attendre(requetes::appeler(seconde, p, 10));
        QCOMPARE(json::entier(r, "numero"), 2);
        QCOMPARE(serveur.lignes(QStringLiteral("tontine_tours")).size(), size_t(2));
        QVERIFY(!requetes::enAttente(procedure, QStringLiteral("t1")));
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
