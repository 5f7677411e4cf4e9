// Requests whose answer is lost, through the real program, offscreen,
// against the local test server holding the demo: the server does the work
// and its answer never comes back. Each request keeps its own key until its
// outcome is known, and only that request is sent again with it: the next
// tour's designation is designated, a join by code sent again gets the
// person in from the account that sent it, a month-end closing asked
// again after a reopening closes the books, and a restructure sent again
// writes one schedule version.
#include "core/requetes.h"
#include "platform/preferences.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"
#include "support/serveur_test_droits.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QString capture(const QString &nom)
{
    return QStringLiteral("capture ") + dossierCaptures() + u'/' + nom + QStringLiteral(".png");
}

QString stockDans(const QTemporaryDir &dossier)
{
    const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
    stockSansAnimations(prefs);
    return prefs;
}

Json premiere(const Json &lignes, const char *champ, const QString &valeur)
{
    for (const Json &l : lignes)
        if (json::valeurTexte(l, champ) == valeur)
            return l;
    return Json();
}

// The demo's group "Tontine des Mamans de Lemba", whose only cycle is over,
// given a new weekly cycle in fixed order without any tour yet: its id, and
// its members' ids in the order of the tours.
struct NouveauCycle
{
    QString org;
    QString id;
    QStringList membres;
};

NouveauCycle semerCycle(ServeurTest &s)
{
    NouveauCycle c;
    c.org = json::valeurTexte(
        premiere(s.lignes(QStringLiteral("organisations")), "nom", QStringLiteral("Tontine des Mamans de Lemba")),
        "id");
    std::vector<Json> membres;
    for (const Json &m : s.lignes(QStringLiteral("membres")))
        if (json::valeurTexte(m, "organisation_id") == c.org)
            membres.push_back(m);
    std::sort(membres.begin(), membres.end(),
        [](const Json &a, const Json &b) { return json::entier(a, "numero") < json::entier(b, "numero"); });
    Json participants = Json::array();
    for (const Json &m : membres) {
        c.membres << json::valeurTexte(m, "id");
        participants.push_back(u8(c.membres.last()));
    }
    c.id = ServeurTest::uuid();
    s.semer(QStringLiteral("tontines"),
        Json{{"id", u8(c.id)}, {"organisation_id", u8(c.org)}, {"nom", "Cycle 2"}, {"montant", 20},
            {"devise_code", "USD"}, {"frequence", "hebdomadaire"}, {"mode_ordre", "fixe"},
            {"participants", participants}, {"date_debut", u8(QDate::currentDate().toString(Qt::ISODate))},
            {"statut", "active"}, {"penalite_retard", 0}, {"frais", 0}, {"regles", Json::object()},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    return c;
}

// Tour n of the cycle collected and paid out to its beneficiary, as the
// treasurer records it on another device.
void verserTour(ServeurTest &s, const NouveauCycle &c, int n)
{
    const auto mouvement = [&](const char *type, const QString &membre, int montant) {
        s.semer(QStringLiteral("mouvements"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(c.org)}, {"membre_id", u8(membre)},
                {"type", type}, {"devise_code", "USD"}, {"montant", montant},
                {"date_mouvement", u8(QDate::currentDate().toString(Qt::ISODate))},
                {"details", {{"tontine_id", u8(c.id)}, {"tour", n}, {"tontine", "Cycle 2"}}}});
    };
    for (const QString &m : c.membres)
        mouvement("cotisation_tontine", m, 20);
    mouvement("versement_tontine", c.membres.at(n - 1), 20 * int(c.membres.size()));
}

// The cycle's tours on the server: tour number → beneficiary.
QMap<int, QString> tours(const ServeurTest &s, const NouveauCycle &c)
{
    QMap<int, QString> r;
    for (const Json &t : s.lignes(QStringLiteral("tontine_tours")))
        if (json::valeurTexte(t, "tontine_id") == c.id)
            r.insert(int(json::entier(t, "numero")), json::valeurTexte(t, "beneficiaire_id"));
    return r;
}

} // namespace

#define OUVRIR_CYCLE(p)                                                                                                \
    do {                                                                                                               \
        PILOTER(p, QStringLiteral("toucher Tontine des Mamans de Lemba"));                                             \
        PILOTER(p, QStringLiteral("cliquer Cotisations et désignation"));                                              \
    } while (false)

class TestRequetesProgramme : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
    }

    // Tour 1's designation done by the server, its answer lost, the program
    // closed. Started again, the refresh shows tour 1 designated, which
    // tells the lost request's outcome; once tour 1 is paid out, tour 2's
    // designation (the same parameters) is a new request: two tours on the
    // server, each with its own beneficiary.
    void designationSuivante()
    {
        QTemporaryDir dossier;
        const QString prefs = stockDans(dossier);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const NouveauCycle cycle = semerCycle(*serveur);
        retenirReponse(*serveur, QStringLiteral("designer_beneficiaire"));
        {
            ProgrammePilote p(*serveur, prefs);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("taille 1280x800"));
            CONNECTER_DEMO(p);
            OUVRIR_CYCLE(p);
            PILOTER(p, QStringLiteral("cliquer Désigner"));
            PILOTER(p, QStringLiteral("attendre Le serveur n'a pas répondu à temps."));
            PILOTER(p, capture(QStringLiteral("programme_designation_sans_reponse")));
            QTRY_COMPARE(serveur->retenues(), 1);
            QCOMPARE(p.finir(), 0);
        }
        serveur->relacher();
        serveur->retirerPannes();
        QCOMPARE(tours(*serveur, cycle).value(1), cycle.membres.at(0));
        verserTour(*serveur, cycle, 1);

        ProgrammePilote p(*serveur, prefs);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        OUVRIR_CYCLE(p);
        PILOTER(p, QStringLiteral("attendre Tour 2 sur 4"));
        PILOTER(p, QStringLiteral("absent n'a pas eu de réponse du serveur"));
        PILOTER(p, QStringLiteral("cliquer Désigner"));
        PILOTER(p, QStringLiteral("attendre Tour 2 : Jeanne Mbala."));
        PILOTER(p, QStringLiteral("attendre Bénéficiaire : 2. Jeanne Mbala"));
        PILOTER(p, capture(QStringLiteral("programme_designation_suivante")));
        const QMap<int, QString> faits = tours(*serveur, cycle);
        QCOMPARE(faits.size(), 2);
        QCOMPARE(faits.value(1), cycle.membres.at(0));
        QCOMPARE(faits.value(2), cycle.membres.at(1));
        const auto appels = serveur->journal(QStringLiteral("/rpc/designer_beneficiaire"));
        QCOMPARE(appels.size(), 2);
        QVERIFY(json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre)
            != json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre));
        QCOMPARE(p.finir(), 0);
    }

    // A month-end closing whose answer is lost, then "Rouvrir" with
    // everything reopened ("Tout rouvrir"), then the same closing again:
    // it is a new request, not the lost one's kept answer; the books are
    // closed on the server, and the page says so and shows it, after a
    // refresh too.
    void clotureApresReouverture()
    {
        QTemporaryDir dossier;
        const QString prefs = stockDans(dossier);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const QString org = json::valeurTexte(
            premiere(serveur->lignes(QStringLiteral("organisations")), "nom", QStringLiteral("AVEC Tujenge")), "id");
        const QDate fin = QDate::currentDate().addDays(-QDate::currentDate().day());
        const QString jour = fin.toString(QStringLiteral("dd/MM/yyyy"));
        const auto cloturerFinDuMois = [&](ProgrammePilote &p) {
            PILOTER(p, QStringLiteral("cliquer Clôturer une période"));
            PILOTER(p, QStringLiteral("attendre Clôturer jusqu'au (inclus)"));
            PILOTER(p, QStringLiteral("cliquer Choisir"));
            PILOTER(p, QStringLiteral("attendre Conseil : exporte d'abord les états"));
            PILOTER(p, QStringLiteral("cliquer Clôturer"));
        };

        ProgrammePilote p(*serveur, prefs);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        CONNECTER_DEMO(p);
        PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
        PILOTER(p, QStringLiteral("toucher Comptabilité"));
        PILOTER(p, QStringLiteral("onglet Clôture"));
        PILOTER(p, QStringLiteral("attendre Rouvrir (propriétaire)"));
        retenirReponse(*serveur, QStringLiteral("cloturer_periode"));
        cloturerFinDuMois(p);
        PILOTER(p, QStringLiteral("attendre Le serveur n'a pas répondu à temps."));
        QTRY_COMPARE(serveur->retenues(), 1);
        serveur->relacher();
        serveur->retirerPannes();
        QCOMPARE(serveur_test::dateCloture(*serveur, u8(org)), std::optional<QDate>(fin));

        PILOTER(p, QStringLiteral("cliquer Rouvrir (propriétaire)"));
        PILOTER(p, QStringLiteral("attendre Rouvrir une période"));
        PILOTER(p, QStringLiteral("attendre Tout rouvrir"));
        PILOTER(p, QStringLiteral("saisir Motif (obligatoire)|Erreur de date"));
        PILOTER(p, QStringLiteral("cliquer Rouvrir"));
        PILOTER(p, QStringLiteral("attendre Période rouverte."));
        PILOTER(p, QStringLiteral("attendre Aucune période clôturée"));
        QVERIFY(!serveur_test::dateCloture(*serveur, u8(org)));

        cloturerFinDuMois(p);
        PILOTER(p, QStringLiteral("attendre Période clôturée jusqu'au %1.").arg(jour));
        PILOTER(p, QStringLiteral("attendre Clôturé jusqu'au %1 inclus").arg(jour));
        PILOTER(p, capture(QStringLiteral("programme_cloture_apres_reouverture")));
        QCOMPARE(serveur_test::dateCloture(*serveur, u8(org)), std::optional<QDate>(fin));
        const auto appels = serveur->journal(QStringLiteral("/rpc/cloturer_periode"));
        QCOMPARE(appels.size(), 2);
        QVERIFY(json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre)
            != json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre));

        // The page's own refresh shows the same.
        PILOTER(p, QStringLiteral("cliquer Actualiser"));
        PILOTER(p, QStringLiteral("attendre Clôturé jusqu'au %1 inclus").arg(jour));
        PILOTER(p, QStringLiteral("absent Aucune période clôturée"));
        QCOMPARE(p.finir(), 0);
    }

    // A restructure whose answer is lost: the server wrote the new version
    // of the schedule; "Enregistrer le nouvel échéancier" clicked again
    // sends the same request with its key and gets that version back. The
    // loan has one restructure, not two.
    void restructurationApresReponsePerdue()
    {
        QTemporaryDir dossier;
        const QString prefs = stockDans(dossier);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        QString membre, credit;
        for (const Json &m : serveur->lignes(QStringLiteral("membres")))
            if (json::texte(m, "nom_complet") == u"Deo Ilunga")
                membre = json::texte(m, "id");
        for (const Json &c : serveur->lignes(QStringLiteral("credits")))
            if (json::texte(c, "membre_id") == membre && json::texte(c, "statut") == u"en_cours")
                credit = json::texte(c, "id");
        QVERIFY(!credit.isEmpty());
        const auto versions = [&]() {
            return serveur->lignesOu(QStringLiteral("credit_echeanciers"), QStringLiteral("credit_id"), u8(credit));
        };
        QVERIFY(versions().empty());

        ProgrammePilote p(*serveur, prefs);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        CONNECTER_DEMO(p);
        PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
        PILOTER(p, QStringLiteral("toucher Crédits"));
        PILOTER(p, QStringLiteral("ligne Deo Ilunga"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Modifier l'échéancier (justifié)"));
        PILOTER(p, QStringLiteral("attendre Raison de la modification *"));
        PILOTER(p, QStringLiteral("cliquer Restructuration (difficulté du débiteur)"));
        PILOTER(p, QStringLiteral("saisir Raison de la modification *|Récolte perdue, accord du comité"));
        // Its lines kept, nothing due goes: no question before it is sent.
        retenirReponse(*serveur, QStringLiteral("modifier_echeancier"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Le serveur n'a pas répondu à temps."));
        PILOTER(p, capture(QStringLiteral("programme_restructuration_sans_reponse")));
        QTRY_COMPARE(serveur->retenues(), 1);
        serveur->relacher();
        serveur->retirerPannes();
        QCOMPARE(versions().size(), size_t(2));

        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Échéancier enregistré (version 2)."));
        PILOTER(p, QStringLiteral("attendre Échéancier (version 2)"));
        PILOTER(p, capture(QStringLiteral("programme_restructuration_reprise")));
        const Json faites = versions();
        QCOMPARE(faites.size(), size_t(2));
        QCOMPARE(std::count_if(faites.begin(), faites.end(),
                     [](const Json &v) { return json::texte(v, "nature") == u"restructuration"; }),
            1);
        const auto appels = serveur->journal(QStringLiteral("/rpc/modifier_echeancier"));
        QCOMPARE(appels.size(), 2);
        QCOMPARE(json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre),
            json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre));
        QCOMPARE(p.finir(), 0);
    }

    // A join by code whose answer is lost: the anonymous account that sent
    // the code stays signed in, and the retry from it, with the same key,
    // gets the person in: one team row, the one code used once.
    void rejoindreApresReponsePerdue()
    {
        QTemporaryDir dossier;
        const QString prefs = stockDans(dossier);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const QString code = json::valeurTexte(
            premiere(serveur->lignes(QStringLiteral("invitations")), "utilisee", QStringLiteral("false")), "code");
        QVERIFY(!code.isEmpty());
        const size_t equipe = serveur->lignes(QStringLiteral("equipe_org")).size();
        const size_t invitations = serveur->lignes(QStringLiteral("invitations")).size();
        retenirReponse(*serveur, QStringLiteral("utiliser_invitation"));

        ProgrammePilote p(*serveur, prefs);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        PILOTER(p, QStringLiteral("cliquer J'ai un code d'invitation"));
        PILOTER(p, QStringLiteral("saisir Ton nom complet|Grâce Nsimba"));
        PILOTER(p, QStringLiteral("saisir Code d'invitation|") + code);
        PILOTER(p, QStringLiteral("cliquer Rejoindre"));
        PILOTER(p, QStringLiteral("attendre Le serveur n'a pas répondu à temps."));
        QTRY_COMPARE(serveur->retenues(), 1);
        serveur->relacher();
        serveur->retirerPannes();

        // Still signed in on the account that sent the code: its home.
        PILOTER(p, QStringLiteral("cliquer Plus d'actions"));
        PILOTER(p, QStringLiteral("cliquer Code d'invitation"));
        PILOTER(p, QStringLiteral("attendre n'a pas eu de réponse du serveur : envoie le même code"));
        PILOTER(p, capture(QStringLiteral("programme_rejoindre_sans_reponse")));
        PILOTER(p, QStringLiteral("cliquer Rejoindre"));
        PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
        PILOTER(p, capture(QStringLiteral("programme_rejoindre_reprise")));

        QCOMPARE(serveur->lignes(QStringLiteral("equipe_org")).size(), equipe + 1);
        QCOMPARE(serveur->lignes(QStringLiteral("invitations")).size(), invitations);
        const auto appels = serveur->journal(QStringLiteral("/rpc/utiliser_invitation"));
        QCOMPARE(appels.size(), 2);
        QCOMPARE(appels[0].utilisateur, appels[1].utilisateur);
        QCOMPARE(premiere(serveur->lignes(QStringLiteral("equipe_org")), "user_id", appels[0].utilisateur)
                     .value("statut", Json()),
            Json("actif"));
        QCOMPARE(json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre),
            json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre));
        QCOMPARE(p.finir(), 0);
    }
};

QTEST_MAIN(TestRequetesProgramme)
#include "tst_requetes_programme.moc"
