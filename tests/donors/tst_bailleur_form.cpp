// The donor form as values (the row it gives in the creation wizard and
// the checks that refuse it) and the donor's cash movement.
#include "cash/paiements.h"
#include "donors/bailleur_form.h"
#include "donors/bailleurs.h"
#include "support/environnement.h"

#include <QtTest>

using namespace bailleur_form;

// Checks the donor form as plain values. Each test fills a Saisie as a person would type it and
// hands it to enregistrer, whose result carries either a refusal in erreur or the row to store in
// ligne; that row is then compared, trimmed to what the person may change, or read back into a
// form. The cash side starts from a stored donor and builds the movement that brings its money in
// or pays it back. Tests with a data function run one body over many rows, where an empty message
// means an accepted form.
class TestBailleurForm : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row, not once per function, so a row starts
    // with its own environment even when the row before it failed.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    // A refused row breaks a single rule and leaves the other fields acceptable, so its message
    // can be tied to that rule. The accepted rows show what must still pass.
    void refus_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("recu");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("finMoinsOctroi"); // days; 99 for no dates
        QTest::addColumn<QString>("message");
        const QString recuTrop =
            QStringLiteral("L'argent reçu maintenant ne peut pas dépasser le montant de la convention.");
        QTest::newRow("nom d'une lettre") << "A"
                                          << ""
                                          << ""
                                          << "" << 99 << "Indique le nom du bailleur.";
        QTest::newRow("nom de deux lettres") << " AB "
                                             << ""
                                             << ""
                                             << "" << 99 << "";
        QTest::newRow("montant illisible") << "Caritas"
                                           << "mille"
                                           << ""
                                           << "" << 99 << "Montant incorrect (ou laisse la case vide).";
        // Zero is accepted for the convention's amount, as an empty box is.
        QTest::newRow("montant 0") << "Caritas"
                                   << "0"
                                   << ""
                                   << "" << 99 << "";
        // Both texts are read as numbers before they are compared: the space in 1 000 groups
        // thousands, so 1200 is above 1000 and is refused.
        QTest::newRow("reçu au-delà") << "Caritas"
                                      << "1 000"
                                      << "1200"
                                      << "" << 99 << recuTrop;
        QTest::newRow("reçu illisible") << "Caritas"
                                        << "1000"
                                        << "beaucoup"
                                        << "" << 99
                                        << "Reçu maintenant : indique un montant en chiffres (par exemple 1 500,50).";
        // The last three characters are capital letters O, not zeros. Keeping the leading 5 and
        // dropping the rest would record 5, so the whole text has to read.
        QTest::newRow("reçu 5OOO") << "Caritas"
                                   << "10000"
                                   << "5OOO"
                                   << "" << 99
                                   << "Reçu maintenant : indique un montant en chiffres (par exemple 1 500,50).";
        // The sign is the typographic minus, not the keyboard's hyphen. It is understood as a
        // minus, so the refusal asks for a positive amount and does not speak of digits.
        QTest::newRow("reçu négatif") << "Caritas"
                                      << "1000"
                                      << "−5"
                                      << "" << 99 << "Reçu maintenant : indique un montant positif.";
        QTest::newRow("montant 5OOO") << "Caritas"
                                      << "5OOO"
                                      << ""
                                      << "" << 99 << "Montant incorrect (ou laisse la case vide).";
        QTest::newRow("montant 5.000") << "Caritas"
                                       << "5.000"
                                       << ""
                                       << "" << 99
                                       << "« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de "
                                          "milliers (5000), les décimales après une virgule.";
        // With the money marked as received, an empty box here stands for the whole amount, as the
        // _recu of 1000 in ligneDuAssistant shows.
        QTest::newRow("reçu vide") << "Caritas"
                                   << "1000"
                                   << ""
                                   << "" << 99 << "";
        QTest::newRow("fin avant octroi")
            << "Caritas"
            << ""
            << ""
            << "" << -1 << "La fin de la convention ne peut pas être avant la date d'octroi.";
        // A convention that ends on its grant day is accepted: the end is refused when strictly
        // earlier.
        QTest::newRow("fin le jour de l'octroi") << "Caritas"
                                                 << ""
                                                 << ""
                                                 << "" << 0 << "";
        QTest::newRow("e-mail sans point") << "Caritas"
                                           << ""
                                           << ""
                                           << "a@b" << 99 << "Adresse e-mail incorrecte (ou laisse la case vide).";
        QTest::newRow("e-mail correct") << "Caritas"
                                        << ""
                                        << ""
                                        << " Info@Caritas.CD " << 99 << "";
    }
    void refus()
    {
        QFETCH(QString, nom);
        QFETCH(QString, montant);
        QFETCH(QString, recu);
        QFETCH(QString, email);
        QFETCH(int, finMoinsOctroi);
        QFETCH(QString, message);
        Saisie s;
        s.nom = nom;
        s.montant = montant;
        s.recuMaintenant = recu;
        s.email = email;
        // The two dates are set together or not at all. The end is counted from the grant, so -1
        // gives 9 January 2024 and 0 gives 10 January.
        if (finMoinsOctroi != 99) {
            s.dateOctroi = QDate(2024, 1, 10);
            s.dateFin = s.dateOctroi->addDays(finMoinsOctroi);
        }
        // The second argument is true for a new entry; ligneDuAssistant passes false for an edited
        // one.
        QCOMPARE(enregistrer(s, true).erreur, message);
    }

    // The loan terms: a rate or a duration that does not read is said,
    // never dropped from the convention unseen.
    void conditionsLues()
    {
        // The nature is left untouched, and an untouched form gives a gift, so the rate and the
        // duration are checked even when the convention is not a loan.
        Saisie s;
        s.nom = QStringLiteral("Caritas");
        s.taux = QStringLiteral("cinq");
        QCOMPARE(enregistrer(s, true).erreur,
            QStringLiteral("Taux : indique un nombre en chiffres (par exemple 12 ou 2,5)."));
        // The same form goes on from one check to the next: with the rate now readable, the
        // duration is the one text left to refuse.
        s.taux = QStringLiteral("5");
        s.duree = QStringLiteral("1.000");
        QCOMPARE(enregistrer(s, true).erreur,
            QStringLiteral("Durée : « 1.000 » est ambigu : écris 1000 sans séparateur de milliers."));
        s.duree = QStringLiteral("12");
        QCOMPARE(enregistrer(s, true).erreur, QString());
    }

    // Inside an organisation the capture of the money received now is
    // checked after the amounts and before the e-mail; no money, no check.
    void paiement_data()
    {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("preuve"); // the pasted message
        QTest::addColumn<bool>("dejaRecu");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        const QString sansPreuve =
            QStringLiteral("Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).");
        // Cash asks for neither a reference nor a proof.
        QTest::newRow("espèces") << "especes"
                                 << ""
                                 << "" << true << ""
                                 << "";
        // A reference does not stand in for the proof of a bank operation; the next row shows that
        // a pasted message does.
        QTest::newRow("banque sans preuve") << "banque"
                                            << "BQ-2026-77"
                                            << "" << true << "" << sansPreuve;
        QTest::newRow("banque avec preuve") << "banque"
                                            << "BQ-2026-77"
                                            << "Virement reçu de Caritas" << true << ""
                                            << "";
        QTest::newRow("mobile money sans référence")
            << "mobile_money"
            << "AB"
            << "" << true << ""
            << "Indique le numéro de la transaction Mobile Money (au moins 4 caractères).";
        // This capture has neither reference nor proof and passes because dejaRecu is false, not
        // because the bank channel accepts it.
        QTest::newRow("rien reçu maintenant : pas de contrôle") << "banque"
                                                                << ""
                                                                << "" << false << ""
                                                                << "";
        // The pasted message goes with the proof: past its bound the
        // server would refuse the proof queued with the money.
        QTest::newRow("message collé de 2000") << "mobile_money"
                                               << "MP-77" << QString(2000, QLatin1Char('m')) << true << ""
                                               << "";
        QTest::newRow("message collé de 2001") << "mobile_money"
                                               << "MP-77" << QString(2001, QLatin1Char('m')) << true << ""
                                               << "Texte trop long : 2000 caractères au plus.";
        // Two things are wrong, the missing proof and the address a@b. The proof's message has to
        // win, which settles the order of the checks.
        QTest::newRow("avant l'e-mail") << "banque"
                                        << "BQ-2026-77"
                                        << "" << true << "a@b" << sansPreuve;
    }
    void paiement()
    {
        QFETCH(QString, canal);
        QFETCH(QString, reference);
        QFETCH(QString, preuve);
        QFETCH(bool, dejaRecu);
        QFETCH(QString, email);
        QFETCH(QString, message);
        // recuMaintenant stays empty, so with dejaRecu true the whole 1000 counts as received and
        // the capture is looked at.
        Saisie s;
        s.nom = QStringLiteral("Caritas");
        s.montant = QStringLiteral("1000");
        s.dejaRecu = dejaRecu;
        s.email = email;
        InfoPaiement p = InfoPaiement::especes();
        p.canal = canal;
        p.reference = reference;
        p.message = preuve;
        // The capture is passed by address and may be left out. The call below leaves it out and
        // must accept the same form, whatever the capture held; the row with a wrong address skips
        // that call, since the e-mail would still be refused.
        QCOMPARE(enregistrer(s, true, &p).erreur, message);
        // The creation wizard has no capture: its money goes in as cash.
        if (email.isEmpty())
            QCOMPARE(enregistrer(s, true).erreur, QString());
    }

    // One form is changed step by step and its row is looked at after each change, so the order of
    // the statements counts.
    void ligneDuAssistant()
    {
        Saisie s;
        // CDF comes first in the list and becomes the form's currency, which shows once an amount
        // is typed.
        choisirDevises(s, {"CDF", "USD"});
        s.nom = QStringLiteral(" Caritas ");
        s.email = QStringLiteral(" Info@Caritas.CD ");
        // An empty amount: no currency either, and no money received.
        Json l = enregistrer(s, true).ligne;
        // The text of the whole row is compared, so a key added, renamed or moved fails here too.
        // Empty boxes go out as null and not as empty strings; the name is trimmed, and the
        // address is trimmed and put in lower case.
        QCOMPARE(qs(l.dump()),
            QStringLiteral(
                R"({"nom":"Caritas","type":"ong","contact_nom":null,"telephone":null,"email":"info@caritas.cd",)"
                R"("nature":"don","montant":null,"devise_code":null,"date_octroi":null,"date_fin":null,"objet":null,)"
                R"("conditions":{},"rapport_frequence":"trimestrielle","acces":"tableau","statut":"actif","notes":null})"));
        // A loan turned back into a gift keeps its rate, not its loan terms.
        s.montant = QStringLiteral("1000");
        s.nature = QStringLiteral("pret");
        s.taux = QStringLiteral("5");
        s.nature = QStringLiteral("don");
        l = enregistrer(s, true).ligne;
        QCOMPARE(json::nombre(l, "_recu"), 1000.0);
        QCOMPARE(json::texte(l, "devise_code"), QStringLiteral("CDF"));
        // The rate typed as 5 is stored as a number, hence 5.0, and the empty duration gives no
        // key at all.
        QCOMPARE(qs(l["conditions"].dump()), QStringLiteral(R"({"taux":5.0})"));
        // Switched off, or an edited entry: no money received.
        s.dejaRecu = false;
        // The key has to be absent; a _recu of zero would fail here.
        QVERIFY(!enregistrer(s, true).ligne.contains("_recu"));
        s.dejaRecu = true;
        QVERIFY(!enregistrer(s, false).ligne.contains("_recu"));
        // An edited entry comes back into the form as it was.
        const Saisie relue = depuisLigne(l);
        // A whole amount comes back without decimals, while the rate comes back as 5.0 although 5
        // was typed.
        QCOMPARE(relue.montant, QStringLiteral("1000"));
        QCOMPARE(relue.taux, QStringLiteral("5.0"));
        QCOMPARE(relue.devise, QStringLiteral("CDF"));
    }

    void mouvements_data()
    {
        QTest::addColumn<QString>("nature");
        QTest::addColumn<bool>("remboursement");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("motif");
        // The nature decides the type of money coming in: a loan has its own, while a gift and
        // material both count as a grant.
        QTest::newRow("prêt reçu") << "pret" << false << "pret_recu"
                                   << "Fonds reçus du bailleur";
        QTest::newRow("don reçu") << "don" << false << "subvention_recue"
                                  << "Fonds reçus du bailleur";
        QTest::newRow("matériel reçu") << "materiel" << false << "subvention_recue"
                                       << "Fonds reçus du bailleur";
        QTest::newRow("remboursement d'un prêt") << "pret" << true << "remboursement_bailleur"
                                                 << "Remboursement au bailleur";
    }
    void mouvements()
    {
        QFETCH(QString, nature);
        QFETCH(bool, remboursement);
        QFETCH(QString, type);
        QFETCH(QString, motif);
        const Json b = Json{{"id", "b-1"}, {"nom", "Caritas"}, {"nature", u8(nature)}, {"fonds_id", "f-1"}};
        const Json m = bailleurs::mouvementBailleur(b, QStringLiteral("USD"), QStringLiteral("   "),
            QStringLiteral("org-1"), InfoPaiement::especes(), remboursement, 250.5);
        // The keys are collected in the order the row gives them, so their order is checked as
        // well as their names. Keys such as membre_id and cree_par must be present although the
        // call gives no value for them.
        QStringList cles;
        for (auto it = m.begin(); it != m.end(); ++it)
            cles << qs(it.key());
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "membre_id", "type", "devise_code", "montant", "fonds_id", "cree_par",
                "details", "date_mouvement"}));
        QCOMPARE(json::texte(m, "type"), type);
        // The amount stays positive for a repayment too; the type tells which way the money goes.
        QCOMPARE(json::nombre(m, "montant"), 250.5);
        QCOMPARE(json::texte(m, "fonds_id"), QStringLiteral("f-1"));
        // A note of blanks is left out.
        QCOMPARE(qs(m["details"].dump()),
            QStringLiteral(R"({"canal":"especes","bailleur_id":"b-1","bailleur":"Caritas","motif":"%1"})").arg(motif));
    }

    void montants()
    {
        QCOMPARE(bailleurs::_montant(Json(1500), QStringLiteral("USD")), QStringLiteral("1 500 USD"));
        QCOMPARE(bailleurs::_montant(Json(1500.5), QStringLiteral("USD")), QStringLiteral("1 500,50 USD"));
        QCOMPARE(bailleurs::_n(Json("12.5")), 12.5);
        QCOMPARE(bailleurs::_n(Json("12,5")), 0.0);
        QCOMPARE(bailleurs::_n(Json()), 0.0);
    }

    // Inside an organisation: the currencies offered, the boxes, the
    // confirmation (with the money that could not go in for want of a fund).
    void dansUneOrganisation()
    {
        Saisie s;
        // A list that is given comes back as it is, and the form takes the organisation's
        // reference currency.
        QCOMPARE(
            devisesOrg(QStringList{"CDF", "USD"}, Json{{"devise_reference", "CDF"}}, s), (QStringList{"CDF", "USD"}));
        QCOMPARE(s.devise, QStringLiteral("CDF"));
        s.devise = QStringLiteral("EUR");
        // Without a list, the reference currency is offered together with the one the form already
        // holds, so EUR is neither lost from the choice nor replaced.
        QCOMPARE(devisesOrg(std::nullopt, Json{{"devise_reference", "CDF"}}, s), (QStringList{"CDF", "EUR"}));
        QCOMPARE(s.devise, QStringLiteral("EUR"));
        Saisie t;
        // With neither a list nor a reference currency, USD is the last resort.
        QCOMPARE(devisesOrg(std::nullopt, Json::object(), t), QStringList{"USD"});
        QCOMPARE(t.devise, QStringLiteral("USD"));

        const Json caisses = Json::array(
            {Json{{"id", "c1"}}, Json{{"id", "c2"}, {"actif", false}}, Json{{"id", "c3"}, {"actif", true}}});
        // A box without the actif key counts as active: c1 and c3 stay, c2 goes.
        QCOMPARE(caissesActives(caisses).size(), size_t(2));

        // The last argument says that the fund is missing. With 0 received nothing is said of the
        // cash, whatever the currency passed.
        QCOMPARE(messageEnregistre(QStringLiteral("Caritas"), 0, QStringLiteral("USD"), false),
            QStringLiteral("Bailleur « Caritas » enregistré."));
        QCOMPARE(messageEnregistre(QStringLiteral("Caritas"), 1000, QStringLiteral("USD"), false),
            QStringLiteral("Bailleur « Caritas » enregistré ; 1 000,00 USD entrent dans la caisse."));
        QCOMPARE(messageEnregistre(QStringLiteral("Caritas"), 1000, QStringLiteral("USD"), true),
            QStringLiteral(
                "Bailleur « Caritas » enregistré. L'argent reçu n'est pas dans la caisse : le fonds de ce "
                "bailleur n'existe pas encore (script SQL v0.18). Enregistre-le ensuite avec « Fonds reçus »."));
        // The money on the saved row's fund, with the form's note.
        const Json op = operationArgent(Json{{"id", "b1"}, {"nom", "Caritas"}, {"nature", "don"}, {"fonds_id", "f1"}},
            QStringLiteral("USD"), QStringLiteral("o1"), InfoPaiement::especes(), 1000);
        QCOMPARE(json::texte(op, "type"), QStringLiteral("mouvements"));
        QCOMPARE(op.at("mouvements").size(), size_t(1));
        QCOMPARE(json::texte(op.at("mouvements")[0], "fonds_id"), QStringLiteral("f1"));
        QCOMPARE(
            json::texte(op.at("mouvements")[0].at("details"), "note"), QStringLiteral("Enregistré avec le bailleur"));
    }

    // What a person may change of a stored donor: the access, a closed
    // donor set back, an end of access moved later, only with the team
    // right; a new donor, or anyone with that right, everything.
    void modifiables_data()
    {
        // The donor travels as JSON text, so that the word null can stand for a donor not stored
        // yet.
        QTest::addColumn<QString>("bailleur");
        QTest::addColumn<bool>("droitEquipe");
        QTest::addColumn<bool>("acces");
        QTest::addColumn<bool>("rouvrir");
        QTest::addColumn<QDate>("finAuPlusTard"); // null: any end
        const QString clos = R"({"id":"b","acces":"lecture","statut":"clos","equipe_id":"e9","date_fin":"2026-06-30"})";
        QTest::newRow("nouveau bailleur, trésorier") << "null" << false << true << true << QDate();
        QTest::newRow("bailleur clos, propriétaire") << clos << true << true << true << QDate();
        // Without the team right, the access and the closing stay as they are, and the end may go
        // no later than the stored 30 June 2026.
        QTest::newRow("bailleur clos avec accès, trésorier") << clos << false << false << false << QDate(2026, 6, 30);
        // No access has been given, so a later end would prolong nothing and stays free.
        QTest::newRow("bailleur actif sans accès, trésorier")
            << R"({"id":"b","acces":"aucun","statut":"actif","date_fin":"2026-06-30"})" << false << false << true
            << QDate();
        // The month has one digit, so 2026-6-30 does not read as a date. With no stored end to
        // compare with, no latest date is set, although the donor has an access.
        QTest::newRow("accès sans fin lisible, trésorier")
            << R"({"id":"b","acces":"tableau","statut":"actif","equipe_id":"e9","date_fin":"2026-6-30"})" << false
            << false << true << QDate();
    }
    void modifiables()
    {
        QFETCH(QString, bailleur);
        QFETCH(bool, droitEquipe);
        QFETCH(bool, acces);
        QFETCH(bool, rouvrir);
        QFETCH(QDate, finAuPlusTard);
        // The namespace is written out because this test method has the same name and would be
        // found first.
        const Modifiables m = bailleur_form::modifiables(json::decoder(bailleur), droitEquipe);
        QCOMPARE(m.acces, acces);
        QCOMPARE(m.rouvrir, rouvrir);
        QCOMPARE(m.finAuPlusTard.value_or(QDate()), finAuPlusTard);
        // The row sent leaves the access as stored when it is not the
        // person's to change (a level the form does not know included).
        Saisie s;
        s.nom = QStringLiteral("Caritas");
        // An untouched form carries the access tableau, so sending the key could replace a stored
        // lecture. The key is taken out of the row, not sent as null.
        const Json ligne = ligneModifiable(enregistrer(s, false).ligne, m);
        QCOMPARE(ligne.contains("acces"), acces);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// The class is declared in this source file, so the moc output is included after it to give it its
// meta-object.
QTEST_MAIN(TestBailleurForm)
#include "tst_bailleur_form.moc"
