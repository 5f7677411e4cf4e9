// A loan's road through the real program, offscreen, against the local test
// server holding the demo group: granted from a member's sheet with its
// receipt and contract saved as PDF, held for a second person at the
// threshold, granted while the server cannot be reached and the program
// killed before it could send; then repaid, its schedule changed, settled,
// and an interest-only loan renewed. Each time the server is checked after
// the sync: every row once.
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Json ligneOu(const ServeurTest &s, const QString &table, const char *colonne, const QString &valeur)
{
    for (const Json &l : s.lignes(table))
        if (json::valeurTexte(l, colonne) == valeur)
            return l;
    return Json();
}

QString orgDemo(const ServeurTest &s)
{
    return json::texte(ligneOu(s, QStringLiteral("organisations"), "nom", QStringLiteral("AVEC Tujenge")), "id");
}

QString membreDemo(const ServeurTest &s, const QString &nom)
{
    return json::texte(ligneOu(s, QStringLiteral("membres"), "nom_complet", nom), "id");
}

// The loans of a member on the server.
QList<Json> creditsDe(const ServeurTest &s, const QString &membre)
{
    QList<Json> r;
    for (const Json &c : s.lignesOu(QStringLiteral("credits"), QStringLiteral("membre_id"), u8(membre)))
        r << c;
    return r;
}

// The member's loan of that capital, empty when the server has none.
Json creditDe(const ServeurTest &s, const QString &membre, double capital)
{
    const QList<Json> liste = creditsDe(s, membre);
    for (const Json &c : liste)
        if (json::nombre(c, "capital") == capital)
            return c;
    return Json();
}

// The movements of a loan, by type ("" = all).
QList<Json> mouvementsDe(const ServeurTest &s, const QString &credit, const QString &type = QString())
{
    QList<Json> r;
    for (const Json &m : s.lignesOu(QStringLiteral("mouvements"), QStringLiteral("credit_id"), u8(credit)))
        if (type.isEmpty() || json::texte(m, "type") == type)
            r << m;
    return r;
}

// The group's settings changed on the server (before the program downloads them).
void reglerOrg(ServeurTest &s, const QString &org, const Json &config)
{
    Json lignes = s.lignes(QStringLiteral("organisations"));
    for (Json &o : lignes)
        if (json::texte(o, "id") == org)
            for (auto it = config.begin(); it != config.end(); ++it)
                o["config"][it.key()] = it.value();
    s.vider(QStringLiteral("organisations"));
    s.semer(QStringLiteral("organisations"), lignes);
}

// A request to the server from another team member's device.
ServeurTest::Reponse appelerEnTantQue(
    ServeurTest &s, const QString &utilisateur, const QString &chemin, const Json &corps)
{
    QMap<QString, QString> entetes;
    entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
    entetes.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + s.jetonPour(utilisateur));
    entetes.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
    entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
    QString qui;
    return s.traiter("POST", chemin.toUtf8(), entetes, QByteArray::fromStdString(json::encoder(corps)), &qui);
}

// A picture of the window.
QString captureProgramme(const QString &nom)
{
    return QStringLiteral("capture ") + dossierCaptures() + u'/' + nom + QStringLiteral(".png");
}

// Signs the demo account in and opens the group's hub.
#define ENTRER_DANS_LE_GROUPE(p)                                                                                       \
    do {                                                                                                               \
        CONNECTER_DEMO(p);                                                                                             \
        PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));                                                           \
        PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));                                                            \
        PILOTER(p, QStringLiteral("attendre Rubriques"));                                                              \
    } while (false)

int nombrePdf(const QString &dossier)
{
    return int(QDir(dossier).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
}

} // namespace

// The document shown in the share sheet saved as PDF in the home folder
// (the save dialog proposes its name there), then the sheet closed.
#define ENREGISTRER_PDF(programme, dossier)                                                                            \
    do {                                                                                                               \
        const int avant_ = nombrePdf(dossier);                                                                         \
        PILOTER(programme, QStringLiteral("cliquer Partager en PDF"));                                                 \
        PILOTER(programme, QStringLiteral("attendre Enregistrer"));                                                    \
        PILOTER(programme, QStringLiteral("cliquer Enregistrer"));                                                     \
        QTRY_COMPARE_WITH_TIMEOUT(nombrePdf(dossier), avant_ + 1, NUVRA_ATTENTE_MS);                                   \
        PILOTER(programme, QStringLiteral("cliquer Terminer"));                                                        \
    } while (false)

class TestCreditsProgramme : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
    }

    // From a member's sheet a 6-instalment loan with a withheld fee, in
    // cash: its receipt and contract saved as PDF; after the sync the
    // server holds the loan with its schedule, the disbursement and the fee
    // once each. At the threshold the loan waits for a second person, who
    // approves it from her own device. Granted while the server cannot be
    // reached and the program killed before sending: started again, it
    // sends the loan once.
    void octroi()
    {
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        const QString maison = dossier.filePath(QStringLiteral("maison"));
        QVERIFY(QDir().mkpath(maison));
        stockSansAnimations(prefs);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const QString org = orgDemo(*serveur);
        // Schedules on, and a second person for loans from 50 000 CDF.
        reglerOrg(*serveur, org, Json{{"echeanciers", true}, {"validation", {{"seuils", {{"CDF", 50000}}}}}});
        // The second person of the team, who approves on her own device.
        const QString presidente = serveur->creerCompte(QStringLiteral("presidente@nuvra.test"),
            QStringLiteral("presidente-2024"), Json{{"nom", "Grace Presidente"}});
        serveur->semer(QStringLiteral("equipe_org"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"nom", "Grace Presidente"},
                {"role", "president"}, {"statut", "actif"}, {"user_id", u8(presidente)},
                {"cree_le", u8(ServeurTest::maintenantIso())}});
        const QString awa = membreDemo(*serveur, QStringLiteral("Awa Demo"));
        const QString chantal = membreDemo(*serveur, QStringLiteral("Chantal Mwamba"));
        const QString bahati = membreDemo(*serveur, QStringLiteral("Bahati Kasongo"));
        const qsizetype avantAwa = creditsDe(*serveur, awa).size();
        const qsizetype avantChantal = creditsDe(*serveur, chantal).size();
        const qsizetype avantBahati = creditsDe(*serveur, bahati).size();

        {
            ProgrammePilote p(*serveur, prefs, maison);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("taille 1280x800"));
            ENTRER_DANS_LE_GROUPE(p);

            // A schedule loan from Awa's sheet.
            PILOTER(p, QStringLiteral("cliquer Membres"));
            PILOTER(p, QStringLiteral("ligne Awa Demo"));
            PILOTER(p, QStringLiteral("attendre Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
            PILOTER(p, QStringLiteral("saisir Montant du crédit|30000"));
            PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|12"));
            PILOTER(p, QStringLiteral("cliquer Échéances constantes"));
            PILOTER(p, QStringLiteral("attendre Tableau d'amortissement"));
            PILOTER(p, QStringLiteral("saisir Frais de dossier (CDF, facultatif)|1000"));
            PILOTER(p, QStringLiteral("attendre Retenus à la remise"));
            PILOTER(p, QStringLiteral("cliquer Retenus à la remise"));
            PILOTER(p, QStringLiteral("cliquer Aucune"));
            PILOTER(p, captureProgramme(QStringLiteral("programme_nouveau_credit_echeancier")));
            PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
            PILOTER(p, QStringLiteral("attendre Crédit enregistré."));
            PILOTER(p, captureProgramme(QStringLiteral("programme_recu_credit")));
            ENREGISTRER_PDF(p, maison);
            PILOTER(p, QStringLiteral("attendre Partager le contrat"));
            PILOTER(p, QStringLiteral("cliquer Partager le contrat"));
            PILOTER(p, QStringLiteral("attendre Partager en PDF"));
            ENREGISTRER_PDF(p, maison);
            PILOTER(p, QStringLiteral("attendre Nouveau crédit pour ce membre"));
            QCOMPARE(QDir(maison).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);

            QTRY_VERIFY_WITH_TIMEOUT(!creditDe(*serveur, awa, 30000).is_null(), NUVRA_ATTENTE_MS);
            QCOMPARE(creditsDe(*serveur, awa).size(), avantAwa + 1);
            const Json credit = creditDe(*serveur, awa, 30000);
            const QString id = json::texte(credit, "id");
            QTRY_COMPARE_WITH_TIMEOUT(
                mouvementsDe(*serveur, id, QStringLiteral("frais_credit")).size(), 1, NUVRA_ATTENTE_MS);
            QCOMPARE(json::texte(credit, "statut"), QStringLiteral("en_cours"));
            QCOMPARE(json::nombre(credit, "capital"), 30000.0);
            QCOMPARE(json::nombre(json::carte(credit, "garantie"), "frais_decaissement"), 1000.0);
            QCOMPARE(json::liste(json::carte(credit, "echeancier"), "lignes").size(), size_t(6));
            const QList<Json> decaissements = mouvementsDe(*serveur, id, QStringLiteral("decaissement_credit"));
            QCOMPARE(decaissements.size(), 1);
            QCOMPARE(json::nombre(decaissements.first(), "montant"), 30000.0);
            QCOMPARE(
                json::nombre(mouvementsDe(*serveur, id, QStringLiteral("frais_credit")).first(), "montant"), 1000.0);
            QCOMPARE(mouvementsDe(*serveur, id).size(), 2);

            // At the threshold: held for a second person, no money out yet.
            PILOTER(p, QStringLiteral("cliquer Retour"));
            PILOTER(p, QStringLiteral("ligne Chantal Mwamba"));
            PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
            PILOTER(p, QStringLiteral("saisir Montant du crédit|50000"));
            PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|10"));
            PILOTER(p, QStringLiteral("cliquer Aucune"));
            PILOTER(p, captureProgramme(QStringLiteral("programme_nouveau_credit_unique")));
            PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
            // The box holds less than the loan: asked first, the late entry allowed.
            PILOTER(p, QStringLiteral("attendre continuer quand même"));
            PILOTER(p, QStringLiteral("cliquer Continuer"));
            PILOTER(p, QStringLiteral("attendre dépasse le seuil de validation du groupe"));
            PILOTER(p, QStringLiteral("cliquer Compris"));
            PILOTER(p, QStringLiteral("attendre Nouveau crédit pour ce membre"));
            QTRY_VERIFY_WITH_TIMEOUT(!creditDe(*serveur, chantal, 50000).is_null(), NUVRA_ATTENTE_MS);
            QCOMPARE(creditsDe(*serveur, chantal).size(), avantChantal + 1);
            const Json attente = creditDe(*serveur, chantal, 50000);
            QCOMPARE(json::texte(attente, "statut"), QStringLiteral("a_valider"));
            const QString idAttente = json::texte(attente, "id");
            QTRY_VERIFY_WITH_TIMEOUT(
                !ligneOu(*serveur, QStringLiteral("validations"), "credit_id", idAttente).is_null(), NUVRA_ATTENTE_MS);
            const Json demande = ligneOu(*serveur, QStringLiteral("validations"), "credit_id", idAttente);
            QCOMPARE(json::texte(demande, "nature"), QStringLiteral("credit"));
            QCOMPARE(json::texte(demande, "statut"), QStringLiteral("en_attente"));
            QVERIFY(mouvementsDe(*serveur, idAttente).isEmpty());
            const ServeurTest::Reponse r =
                appelerEnTantQue(*serveur, presidente, QStringLiteral("/rest/v1/rpc/decider_validation"),
                    Json{{"p_id", demande["id"]}, {"p_approuver", true}});
            QVERIFY2(r.statut < 300, r.corps.constData());
            QCOMPARE(json::texte(ligneOu(*serveur, QStringLiteral("credits"), "id", idAttente), "statut"),
                QStringLiteral("en_cours"));
            const QList<Json> sortie = mouvementsDe(*serveur, idAttente, QStringLiteral("decaissement_credit"));
            QCOMPARE(sortie.size(), 1);
            QCOMPARE(json::nombre(sortie.first(), "montant"), 50000.0);

            // The server out of reach: the loan is queued, then the program
            // is killed before any sync could send it.
            serveur->suspendre();
            PILOTER(p, QStringLiteral("cliquer Retour"));
            PILOTER(p, QStringLiteral("ligne Bahati Kasongo"));
            PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
            PILOTER(p, QStringLiteral("saisir Montant du crédit|8000"));
            PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|10"));
            PILOTER(p, QStringLiteral("cliquer Intérêt payé dès la remise du crédit"));
            PILOTER(p, QStringLiteral("cliquer Aucune"));
            PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
            PILOTER(p, QStringLiteral("attendre continuer quand même"));
            PILOTER(p, QStringLiteral("cliquer Continuer"));
            PILOTER(p, QStringLiteral("attendre Crédit enregistré."));
            p.tuer();
        }
        QCOMPARE(creditsDe(*serveur, bahati).size(), avantBahati);
        serveur->viderJournal();
        serveur->reprendre();
        {
            ProgrammePilote p(*serveur, prefs, maison);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
            QTRY_VERIFY_WITH_TIMEOUT(!creditDe(*serveur, bahati, 8000).is_null(), NUVRA_ATTENTE_MS);
            QCOMPARE(creditsDe(*serveur, bahati).size(), avantBahati + 1);
            const Json nouveau = creditDe(*serveur, bahati, 8000);
            const QString id = json::texte(nouveau, "id");
            QTRY_COMPARE_WITH_TIMEOUT(
                mouvementsDe(*serveur, id, QStringLiteral("remboursement_interet")).size(), 1, NUVRA_ATTENTE_MS);
            QCOMPARE(mouvementsDe(*serveur, id, QStringLiteral("decaissement_credit")).size(), 1);
            QCOMPARE(mouvementsDe(*serveur, id).size(), 2);
            // Sent once: one request carried the loan.
            int envois = 0;
            for (const serveur_test::Journal &j : serveur->journal(QStringLiteral("/rest/v1/credits")))
                if (j.methode == QLatin1String("POST") && j.corps.contains(id.toUtf8()))
                    ++envois;
            QCOMPARE(envois, 1);

            // The server takes the next loan but its answer never comes
            // back: the program is killed while it waits.
            serveur_test::Panne perdue;
            perdue.genre = serveur_test::Panne::Genre::Retenue;
            perdue.chemin = QStringLiteral("/rest/v1/credits");
            perdue.methode = QStringLiteral("POST");
            serveur->injecter(perdue);
            PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
            PILOTER(p, QStringLiteral("cliquer Membres"));
            PILOTER(p, QStringLiteral("ligne Bahati Kasongo"));
            PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
            PILOTER(p, QStringLiteral("saisir Montant du crédit|5000"));
            PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|10"));
            PILOTER(p, QStringLiteral("cliquer Aucune"));
            PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
            PILOTER(p, QStringLiteral("attendre continuer quand même"));
            PILOTER(p, QStringLiteral("cliquer Continuer"));
            PILOTER(p, QStringLiteral("attendre Crédit enregistré."));
            QTRY_VERIFY_WITH_TIMEOUT(serveur->retenues() == 1, NUVRA_ATTENTE_MS);
            QVERIFY(!creditDe(*serveur, bahati, 5000).is_null());
            p.tuer();
        }
        serveur->retirerPannes();
        serveur->relacher();
        {
            // Started again it sends the loan again: the server keeps one,
            // with its disbursement once.
            ProgrammePilote p(*serveur, prefs, maison);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
            const QString id = json::texte(creditDe(*serveur, bahati, 5000), "id");
            QTRY_COMPARE_WITH_TIMEOUT(
                mouvementsDe(*serveur, id, QStringLiteral("decaissement_credit")).size(), 1, NUVRA_ATTENTE_MS);
            QCOMPARE(creditsDe(*serveur, bahati).size(), avantBahati + 2);
            QCOMPARE(mouvementsDe(*serveur, id).size(), 1);
            QCOMPARE(p.finir(), 0);
        }
    }

    // Hub "Crédits", the demo's overdue loan with its banner: its arrears
    // repaid in cash (what falls due now also holds the instalment under
    // way, which would settle it), its receipt saved as PDF, the movements once on
    // the server; its schedule changed (version 2, listed with version 1 in
    // its history); settled early (the server's loan "solde", the list
    // showing it "Soldé"); and the interest-only loan renewed.
    void suiviPrets()
    {
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        const QString maison = dossier.filePath(QStringLiteral("maison"));
        QVERIFY(QDir().mkpath(maison));
        stockSansAnimations(prefs);
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const QString chantal = membreDemo(*serveur, QStringLiteral("Chantal Mwamba"));
        const QString deo = membreDemo(*serveur, QStringLiteral("Deo Ilunga"));
        const QString enRetard = json::texte(creditDe(*serveur, chantal, 30000), "id");
        const QString interetsSeuls = json::texte(creditDe(*serveur, deo, 40000), "id");
        QVERIFY(!enRetard.isEmpty() && !interetsSeuls.isEmpty());
        const qsizetype mouvementsAvant = mouvementsDe(*serveur, enRetard).size();
        const QString aujourdhui = QDate::currentDate().toString(Qt::ISODate);
        // The requests that carried movements of the loan.
        const auto envois = [&serveur, &enRetard]() {
            int n = 0;
            for (const serveur_test::Journal &j : serveur->journal(QStringLiteral("/rest/v1/mouvements")))
                if (j.methode == QLatin1String("POST") && j.corps.contains(enRetard.toUtf8()))
                    ++n;
            return n;
        };

        ProgrammePilote p(*serveur, prefs, maison);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        ENTRER_DANS_LE_GROUPE(p);
        PILOTER(p, QStringLiteral("toucher Crédits"));
        PILOTER(p, QStringLiteral("attendre En attente de validation"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_credits_liste")));

        // The overdue loan: its banner, then the amount due repaid.
        PILOTER(p, QStringLiteral("ligne Chantal Mwamba"));
        PILOTER(p, QStringLiteral("attendre depuis l'échéance n° 2"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_credit_detail_retard")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("attendre Le crédit sera soldé."));
        PILOTER(p, captureProgramme(QStringLiteral("programme_remboursement")));
        PILOTER(p, QStringLiteral("saisir Montant reçu (CDF)|11000"));
        PILOTER(p, QStringLiteral("attendre Il restera"));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Remboursement enregistré."));
        ENREGISTRER_PDF(p, maison);
        QTRY_VERIFY_WITH_TIMEOUT(mouvementsDe(*serveur, enRetard).size() > mouvementsAvant, NUVRA_ATTENTE_MS);
        QTest::qWait(500);
        QCOMPARE(envois(), 1);
        QStringList types;
        for (const Json &m : mouvementsDe(*serveur, enRetard))
            if (json::texte(m, "date_mouvement") == aujourdhui)
                types << json::texte(m, "type");
        QVERIFY2(types.count(QStringLiteral("remboursement_capital")) == 1, qPrintable(types.join(u',')));
        QVERIFY2(types.count(QStringLiteral("remboursement_interet")) == 1, qPrintable(types.join(u',')));
        QCOMPARE(types.removeDuplicates(), 0);
        double paye = 0;
        for (const Json &m : mouvementsDe(*serveur, enRetard))
            if (json::texte(m, "date_mouvement") == aujourdhui)
                paye += json::nombre(m, "montant");
        QCOMPARE(paye, 11000.0);

        // A schedule change with its reason: version 2 beside the first.
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Modifier l'échéancier (justifié)"));
        PILOTER(p, QStringLiteral("attendre Raison de la modification"));
        // Declining lines would count less interest than the loan has
        // already paid: refused with both figures. Its own lines, dated
        // again by the committee's reason, are saved.
        PILOTER(p, QStringLiteral("cliquer Dégressif régulier : capital égal, intérêts en baisse"));
        PILOTER(p, QStringLiteral("saisir Raison de la modification *|Récolte retardée, accord du comité"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Intérêts déjà payés"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("cliquer Quitter"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Modifier l'échéancier (justifié)"));
        PILOTER(p, QStringLiteral("attendre Raison de la modification"));
        PILOTER(p, QStringLiteral("saisir Raison de la modification *|Récolte retardée, accord du comité"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        QCOMPARE(
            serveur->lignesOu(QStringLiteral("credit_echeanciers"), QStringLiteral("credit_id"), u8(enRetard)).size(),
            size_t(2));
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Historique des échéanciers"));
        PILOTER(p, QStringLiteral("attendre v2"));
        PILOTER(p, QStringLiteral("attendre v1"));
        PILOTER(p, QStringLiteral("attendre Échéancier d'origine"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_versions_echeancier")));
        PILOTER(p, QStringLiteral("cliquer Retour"));

        // Settled early: the server's loan is "solde", the list says so.
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Remboursement anticipé (tout solder)"));
        PILOTER(p, QStringLiteral("attendre Le crédit sera soldé."));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Remboursement enregistré."));
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        QTRY_COMPARE_WITH_TIMEOUT(json::texte(ligneOu(*serveur, QStringLiteral("credits"), "id", enRetard), "statut"),
            QStringLiteral("solde"), NUVRA_ATTENTE_MS);
        QCOMPARE(envois(), 2);
        PILOTER(p, QStringLiteral("attendre Crédit soldé"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Soldé"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_credits_liste_solde")));

        // The interest-only loan renewed by one period: its new lines saved.
        const size_t lignesAvant = json::liste(
            json::carte(ligneOu(*serveur, QStringLiteral("credits"), "id", interetsSeuls), "echeancier"), "lignes")
                                       .size();
        PILOTER(p, QStringLiteral("ligne Deo Ilunga"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Renouveler (accord du débiteur)"));
        PILOTER(p, QStringLiteral("cliquer Préparer"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        const Json renouvele = ligneOu(*serveur, QStringLiteral("credits"), "id", interetsSeuls);
        QCOMPARE(json::liste(json::carte(renouvele, "echeancier"), "lignes").size(), lignesAvant + 1);
        QCOMPARE(serveur->lignesOu(QStringLiteral("credit_echeanciers"), QStringLiteral("credit_id"), u8(interetsSeuls))
                     .size(),
            size_t(2));

        // A narrow window: one column.
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("taille 400x600"));
        PILOTER(p, QStringLiteral("attendre Soldé"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_credits_liste_etroite")));
        PILOTER(p, QStringLiteral("ligne Deo Ilunga"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, captureProgramme(QStringLiteral("programme_credit_detail_etroit")));
        QCOMPARE(p.finir(), 0);
    }
};

QTEST_MAIN(TestCreditsProgramme)
#include "tst_credits_programme.moc"
