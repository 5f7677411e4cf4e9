// The request key of the calls that create something: one per request of
// the person, the same when that request is sent again until its outcome is
// known, a new one afterwards even for equal parameters, none for a call
// that creates nothing; for the calls made without a request of their own,
// any known outcome on the thing they act on, a new gesture on it, or a
// kept answer whose code has expired ends their key, and the store keeps
// only digests salted with it; and, against the local server, a creating
// call whose answer came too late sent again, at once or after a restart,
// creates nothing twice and is told as a late answer, not as no
// connection, while a closing sent again after a reopening closes.
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/requetes.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QCryptographicHash>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace serveur_test;

namespace {

// The gestures of the tables below, by letter: a closing to 30/11 (C) and a
// reopening (R) of o1, a closing of o2 (K); the join link of o1 turned off
// (D), on (A), read (V); two cycles created in o1 (T, U); a new code for
// the team row e1 (N, and the older procedure M) and for e2 (O); the
// approval (Y) and the refusal (Z) of the request v1; the donor b1 invited
// (I) and revoked (X), the donor b2 revoked (W), e1's device disconnected
// (E): the calls without a key end what is pending on their thing too.
struct GesteCle
{
    const char *procedure;
    Json parametres;
};
const GesteCle &gesteCle(char lettre)
{
    static const std::map<char, GesteCle> g = {
        {'C', {"cloturer_periode", {{"p_org", "o1"}, {"p_jusqu_au", "2026-11-30"}, {"p_motif", ""}}}},
        {'R', {"rouvrir_periode", {{"p_org", "o1"}, {"p_jusqu_au", nullptr}, {"p_motif", "Erreur de date"}}}},
        {'K', {"cloturer_periode", {{"p_org", "o2"}, {"p_jusqu_au", "2026-11-30"}, {"p_motif", ""}}}},
        {'D', {"lien_adhesion", {{"p_org", "o1"}, {"p_action", "desactiver"}}}},
        {'A', {"lien_adhesion", {{"p_org", "o1"}, {"p_action", "activer"}}}},
        {'V', {"lien_adhesion", {{"p_org", "o1"}, {"p_action", "voir"}}}},
        {'T', {"creer_tontine", {{"p_org", "o1"}, {"p_nom", "Likelemba"}, {"p_montant", 10}}}},
        {'U', {"creer_tontine", {{"p_org", "o1"}, {"p_nom", "Muziki"}, {"p_montant", 20}}}},
        {'N', {"nouvelle_invitation", {{"p_id", "e1"}}}},
        {'M', {"nouveau_code", {{"p_id", "e1"}}}},
        {'O', {"nouvelle_invitation", {{"p_id", "e2"}}}},
        {'Y', {"decider_validation", {{"p_id", "v1"}, {"p_approuver", true}}}},
        {'Z', {"decider_validation", {{"p_id", "v1"}, {"p_approuver", false}}}},
        {'I', {"inviter_bailleur", {{"p_bailleur", "b1"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}}}},
        {'X', {"acces_bailleur", {{"p_bailleur", "b1"}, {"p_action", "revoquer"}}}},
        {'W', {"acces_bailleur", {{"p_bailleur", "b2"}, {"p_action", "revoquer"}}}},
        {'E', {"deconnecter_membre", {{"p_id", "e1"}}}},
    };
    return g.at(lettre);
}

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
        QTest::newRow("restructuration") << "modifier_echeancier" << true;
        QTest::newRow("réglages du cycle") << "parametrer_tontine" << true;
        QTest::newRow("ordre du cycle") << "reordonner_tontine" << true;
        QTest::newRow("organisation sous son id") << "creer_organisation" << false;
        QTest::newRow("révocation") << "acces_bailleur" << false;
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

    // Calls made without a request of their own, gesture after gesture
    // ("C?" sent, its answer lost; "R!" answered or refused; "V!" a read
    // answered; "~" a restart; "+31" days passing), then the first gesture
    // once more: sent with its first key only when it is that request's
    // retry.
    void oublis_data()
    {
        QTest::addColumn<QString>("suite");
        QTest::addColumn<bool>("memeCle");
        QTest::newRow("renvoi juste après le délai") << "C?" << true;
        QTest::newRow("renvoi après redémarrage") << "C? ~" << true;
        QTest::newRow("renvoi répondu puis refait") << "C!" << false;
        QTest::newRow("clôture perdue, réouverture répondue") << "C? R!" << false;
        QTest::newRow("clôture perdue, réouverture perdue aussi") << "C? R?" << false;
        QTest::newRow("réouverture perdue, clôture répondue") << "R? C!" << false;
        QTest::newRow("désactivation perdue, activation répondue") << "D? A!" << false;
        QTest::newRow("désactivation perdue, lien relu") << "D? V!" << false;
        QTest::newRow("nouveau code perdu, code par l'ancienne procédure") << "N? M!" << false;
        QTest::newRow("approbation perdue, refus répondu") << "Y? Z!" << false;
        QTest::newRow("clôture perdue, autre organisation répondue") << "C? K!" << true;
        QTest::newRow("nouveau code perdu, autre personne répondue") << "N? O!" << true;
        QTest::newRow("cycle perdu, autre cycle créé") << "T? U!" << true;
        QTest::newRow("cycle perdu, 31 jours") << "T? +31" << false;
        QTest::newRow("invitation perdue, révocation") << "I? X!" << false;
        QTest::newRow("invitation perdue, révocation perdue aussi") << "I? X?" << false;
        QTest::newRow("invitation perdue, autre bailleur révoqué") << "I? W!" << true;
        QTest::newRow("nouveau code perdu, appareil déconnecté") << "N? E!" << false;
    }
    void oublis()
    {
        QFETCH(QString, suite);
        QFETCH(bool, memeCle);
        EnvironnementTest env;
        const QStringList pas = suite.split(u' ');
        const GesteCle &premier = gesteCle(pas.first().at(0).toLatin1());
        QString cle;
        for (const QString &p : pas) {
            if (p == u"~") {
                env.redemarrer();
                continue;
            }
            if (p.startsWith(u'+')) {
                Horloge::avancer(p.mid(1).toLongLong() * 86400);
                continue;
            }
            const GesteCle &g = gesteCle(p.at(0).toLatin1());
            const QString procedure = QString::fromLatin1(g.procedure);
            // As Local::appeler does: a read or a call without a key ends
            // what is pending on its thing.
            if (requetes::lecture(procedure, g.parametres) || !requetes::creatrice(procedure)) {
                requetes::choseConnue(procedure, g.parametres);
                continue;
            }
            const requetes::Demande d = requetes::pour(procedure, g.parametres);
            if (cle.isEmpty())
                cle = d.cle;
            if (p.endsWith(u'!'))
                requetes::connue(d);
        }
        const requetes::Demande encore = requetes::pour(QString::fromLatin1(premier.procedure), premier.parametres);
        QCOMPARE(encore.cle == cle, memeCle);
        QCOMPARE(encore.renvoi, memeCle);
    }

    // The store never holds a digest of a call's parameters that is not
    // salted with its key: a reconciliation's balance is not found back by
    // trying amounts. An entry of the layout that held one is dropped.
    void empreintesSalees()
    {
        EnvironnementTest env;
        const Json p{{"p_caisse", "k1"}, {"p_du", "2026-11-01"}, {"p_au", "2026-11-30"}, {"p_solde_releve", 1234567}};
        const auto sha = [](const QByteArray &b) {
            return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
        };
        const QByteArray trie = QByteArray::fromStdString(nlohmann::json::parse(json::encoder(p)).dump());
        const QStringList nonSalees = {sha(trie), sha(QByteArray("\x1f", 1) + trie)};
        Local::ecrire(QStringLiteral("requetes"),
            Json{{"\x1frapprocher_caisse\x1f#" + nonSalees.last().left(32).toStdString(),
                {{"cle", "k0"}, {"empreinte", "e"}, {"le", "2024-05-10T10:00:00Z"}}}});
        const requetes::Demande d = requetes::pour(QStringLiteral("rapprocher_caisse"), p);
        const std::string stocke = json::encoder(*Local::lire(QStringLiteral("requetes")));
        for (const QString &e : nonSalees)
            QVERIFY2(stocke.find(e.left(16).toStdString()) == std::string::npos, qPrintable(e));
        QVERIFY(stocke.find("1234567") == std::string::npos);
        QVERIFY(stocke.find("k0") == std::string::npos);
        // The retry is still found, after a restart too: by the salted digest.
        env.redemarrer();
        QCOMPARE(requetes::pour(QStringLiteral("rapprocher_caisse"), p).cle, d.cle);
        Json autre = p;
        autre["p_solde_releve"] = 1234568;
        QVERIFY(requetes::pour(QStringLiteral("rapprocher_caisse"), autre).cle != d.cle);
    }

    // A kept answer whose code has expired is no answer to today's gesture:
    // by the end the answer gives, else by the code's life from the day
    // the request was made.
    void codeEchu_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("parametres");
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<int>("jours"); // since the request was made
        QTest::addColumn<bool>("echu");
        const QString id = QStringLiteral(R"({"p_id":"e1"})");
        QTest::newRow("fin passée") << "nouvelle_invitation" << id
                                    << R"({"code":"ABCDEFGH23","code_expire_le":"2024-05-17T12:00:00Z"})" << 8 << true;
        QTest::newRow("fin à venir") << "nouvelle_invitation" << id
                                     << R"({"code":"ABCDEFGH23","code_expire_le":"2024-05-25T12:00:00Z"})" << 8
                                     << false;
        QTest::newRow("code seul, 8 jours") << "nouveau_code" << id << R"("ABCDEFGH23")" << 8 << true;
        QTest::newRow("code seul, 6 jours") << "nouveau_code" << id << R"("ABCDEFGH23")" << 6 << false;
        QTest::newRow("invitation sans fin, 8 jours") << "creer_invitation"
                                                      << R"({"p_org":"o1"})"
                                                      << R"({"code":"ABCDEFGH23"})" << 8 << true;
        QTest::newRow("bailleur 30 jours, 8 jours") << "inviter_bailleur"
                                                    << R"({"p_bailleur":"b1","p_jours":30})"
                                                    << R"({"code":"ABCDEFGH23"})" << 8 << false;
        QTest::newRow("bailleur 7 jours, 8 jours") << "inviter_bailleur"
                                                   << R"({"p_bailleur":"b1","p_jours":7})"
                                                   << R"({"code":"ABCDEFGH23"})" << 8 << true;
        QTest::newRow("attestation expirée")
            << "emettre_attestation"
            << R"({"p_org":"o1"})"
            << R"({"code":"TJG7K2M9QA","expire_le":"2024-06-01T00:00:00Z"})" << 29 << true;
        QTest::newRow("lien sans fin") << "lien_adhesion"
                                       << R"({"p_org":"o1","p_action":"nouveau"})"
                                       << R"({"code":"abcdefghij","actif":true})" << 29 << false;
        QTest::newRow("sans code") << "cloturer_periode"
                                   << R"({"p_org":"o1"})"
                                   << "null" << 29 << false;
    }
    void codeEchu()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, parametres);
        QFETCH(QString, reponse);
        QFETCH(int, jours);
        QFETCH(bool, echu);
        const QDateTime le(QDate(2024, 5, 10), QTime(12, 0), QTimeZone::utc());
        QCOMPARE(requetes::codeEchu(procedure, json::decoder(parametres.toStdString()),
                     json::decoder(reponse.toStdString()), le, le.addDays(jours)),
            echu);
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
        QTRY_COMPARE(serveur.retenues(), 1);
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
        QTRY_COMPARE(serveur.retenues(), 1);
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

    // Against the server: a month-end closing whose answer is lost, then
    // everything reopened, then the same closing again: the last one is a
    // new request, and the books end closed (not the lost call's old
    // answer with the books left open). Sent again at once, the lost one
    // got its first answer.
    void clotureApresReouverture()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        cycleDeDeux(serveur);
        const Json cloture{{"p_org", "o1"}, {"p_jusqu_au", "2024-04-30"}, {"p_motif", ""}};
        const Json reouverture{{"p_org", "o1"}, {"p_jusqu_au", nullptr}, {"p_motif", "Erreur de date"}};
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("cloturer_periode");
        serveur.injecter(retenue);
        QVERIFY(attente::echec(Local::appeler(QStringLiteral("cloturer_periode"), cloture, 1)));
        QTRY_COMPARE(serveur.retenues(), 1);
        serveur.relacher();
        serveur.retirerPannes();
        attendre(Local::appeler(QStringLiteral("cloturer_periode"), cloture, 10));
        QCOMPARE(serveur.lignes(QStringLiteral("clotures_periode")).size(), size_t(1));

        attendre(Local::appeler(QStringLiteral("rouvrir_periode"), reouverture, 10));
        QVERIFY(!dateCloture(serveur, Json("o1")));
        attendre(Local::appeler(QStringLiteral("cloturer_periode"), cloture, 10));
        QCOMPARE(dateCloture(serveur, Json("o1")), std::optional<QDate>(QDate(2024, 4, 30)));
        const auto appels = serveur.journal(QStringLiteral("/rpc/cloturer_periode"));
        QCOMPARE(appels.size(), 3);
        const auto cle = [&](int i) {
            return json::texte(json::decoder(appels[i].corps.toStdString()), requetes::kParametre);
        };
        QCOMPARE(cle(1), cle(0));
        QVERIFY(cle(2) != cle(0));
    }

    // A code whose answer is lost (a new code for a team row, a new team
    // row, a donor's invitation), asked again 8 days later: the server's
    // kept answer holds the first code, expired by then; the program sends
    // the gesture once more with a new key, for the same access, and gives
    // the code that works. When the first code reached someone meanwhile
    // (another device), the access keeps its user and device: the person
    // is told it is already in use, and no second team row is made.
    void codeExpireRedemande_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("utilise");
        for (const char *procedure : {"nouvelle_invitation", "creer_invitation", "inviter_bailleur"})
            for (const bool utilise : {false, true})
                QTest::addRow("%s %s", procedure, utilise ? "utilisé entre-temps" : "toujours invité")
                    << QString::fromLatin1(procedure) << utilise;
    }
    void codeExpireRedemande()
    {
        QFETCH(QString, procedure);
        QFETCH(bool, utilise);
        EnvironnementTest env;
        ServeurTest serveur;
        cycleDeDeux(serveur);
        serveur.semer(QStringLiteral("equipe_org"),
            Json{{"id", "e1"}, {"organisation_id", "o1"}, {"nom", "Neema"}, {"role", "perso"}, {"statut", "invite"}});
        serveur.semer(QStringLiteral("bailleurs"),
            Json{{"id", "b1"}, {"organisation_id", "o1"}, {"nom", "Fondation"}, {"acces", "tableau"},
                {"equipe_id", "e1"}});
        const Json p = procedure == u"nouvelle_invitation" ? Json{{"p_id", "e1"}}
            : procedure == u"creer_invitation"
            ? Json{{"p_org", "o1"}, {"p_role", "tresorier"}, {"p_nom", "Furaha"}}
            : Json{{"p_bailleur", "b1"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}};
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = procedure;
        serveur.injecter(retenue);
        QVERIFY(attente::echec(Local::appeler(procedure, p, 1)));
        QTRY_COMPARE(serveur.retenues(), 1);
        serveur.relacher();
        serveur.retirerPannes();
        const Json premiere = serveur.lignes(QStringLiteral("invitations")).back();
        const QString acces = json::texte(premiere, "equipe_id");
        const size_t equipe = serveur.lignes(QStringLiteral("equipe_org")).size();
        const auto ligne = [&]() {
            return serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), u8(acces))[0];
        };
        if (utilise) {
            // The first code reached the person, who joined on her phone.
            Json lignes = serveur.lignes(QStringLiteral("equipe_org"));
            for (Json &l : lignes)
                if (json::texte(l, "id") == acces) {
                    l["statut"] = "actif";
                    l["user_id"] = "u-telephone";
                    l["appareil"] = "Téléphone";
                }
            serveur.vider(QStringLiteral("equipe_org"));
            serveur.semer(QStringLiteral("equipe_org"), lignes);
        }

        Horloge::avancer(8 * 86400);
        std::optional<Json> r;
        std::exception_ptr erreur;
        if (utilise)
            erreur = attente::echec(Local::appeler(procedure, p, 10));
        else
            r = attendre(Local::appeler(procedure, p, 10));
        QCOMPARE(serveur.lignes(QStringLiteral("equipe_org")).size(), equipe);
        const Json invitations =
            serveur.lignesOu(QStringLiteral("invitations"), QStringLiteral("equipe_id"), u8(acces));
        QCOMPARE(invitations.size(), size_t(1));
        if (utilise) {
            QVERIFY(erreur);
            try {
                std::rethrow_exception(erreur);
            } catch (const std::exception &e) {
                QCOMPARE(horsligne::lisible(e),
                    QStringLiteral(
                        "Cet accès est déjà utilisé : le code envoyé plus tôt a servi. Rien n'a été changé."));
            }
            QCOMPARE(json::texte(ligne(), "user_id"), QStringLiteral("u-telephone"));
            QCOMPARE(json::texte(ligne(), "statut"), QStringLiteral("actif"));
            QCOMPARE(invitations[0], premiere);
        } else {
            QVERIFY(r);
            QCOMPARE(json::texte(*r, "code"), json::texte(invitations[0], "code"));
            QVERIFY(json::texte(*r, "code") != json::texte(premiere, "code"));
            QCOMPARE(json::texte(ligne(), "statut"), QStringLiteral("invite"));
            if (procedure == u"creer_invitation")
                QCOMPARE(json::texte(*r, "id"), acces);
        }
        // The lost request sent again with its key, then a new one: for a
        // new team row, a new code for the row it made.
        const auto appels = serveur.journal(QStringLiteral("/rpc/") + procedure);
        QCOMPARE(appels.size(), procedure == u"creer_invitation" ? 2 : 3);
        const auto corps = [](const serveur_test::Journal &j) { return json::decoder(j.corps.toStdString()); };
        QCOMPARE(
            json::texte(corps(appels[1]), requetes::kParametre), json::texte(corps(appels[0]), requetes::kParametre));
        const auto relances = procedure == u"creer_invitation"
            ? serveur.journal(QStringLiteral("/rpc/nouvelle_invitation"))
            : QList<serveur_test::Journal>{appels[2]};
        QCOMPARE(relances.size(), 1);
        const Json relance = corps(relances[0]);
        QVERIFY(json::texte(relance, requetes::kParametre) != json::texte(corps(appels[0]), requetes::kParametre));
        QVERIFY(json::booleen(relance, requetes::kInviteSeulement));
        QVERIFY(!requetes::pour(procedure, p).renvoi);
    }

    // A donor's invitation whose answer is lost, then "Révoquer" (a call
    // without a key on that donor), then the same invitation: a new
    // request, whose code is the one the server keeps, not the lost
    // call's code dropped by the revocation.
    void invitationApresRevocation()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        cycleDeDeux(serveur);
        serveur.semer(QStringLiteral("bailleurs"),
            Json{{"id", "b1"}, {"organisation_id", "o1"}, {"nom", "Fondation"}, {"acces", "tableau"}});
        const Json p{{"p_bailleur", "b1"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}};
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("inviter_bailleur");
        serveur.injecter(retenue);
        QVERIFY(attente::echec(Local::appeler(QStringLiteral("inviter_bailleur"), p, 1)));
        QTRY_COMPARE(serveur.retenues(), 1);
        serveur.relacher();
        serveur.retirerPannes();
        QCOMPARE(serveur.lignes(QStringLiteral("invitations")).size(), size_t(1));

        attendre(
            Local::appeler(QStringLiteral("acces_bailleur"), Json{{"p_bailleur", "b1"}, {"p_action", "revoquer"}}, 10));
        QVERIFY(serveur.lignes(QStringLiteral("invitations")).empty());
        const Json r = attendre(Local::appeler(QStringLiteral("inviter_bailleur"), p, 10));
        const Json invitations = serveur.lignes(QStringLiteral("invitations"));
        QCOMPARE(invitations.size(), size_t(1));
        QCOMPARE(json::texte(r, "code"), json::texte(invitations[0], "code"));
        QCOMPARE(
            json::texte(serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), r.value("id", Json()))[0],
                "statut"),
            QStringLiteral("invite"));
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
