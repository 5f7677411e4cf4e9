// Payment reminders: which members are reminded of what, in which words,
// in which order; the dialling prefixes; calendar days across a change of
// clock time; and the committee's list.

#include "base/horloge.h"
#include "core/donnees_org.h"
#include "donors/rappels.h"
#include "engine/echeancier_credit.h"
#include "support/principal.h"

#include <QTimeZone>
#include <QtTest>

using rappels::indicatif;
using rappels::liste;
using rappels::rappelsMembres;
using rappels::sousTitre;
using rappels::titre;

namespace {

// The day counts expected below are taken from this date: a loan due 17 May is 3 days late, one
// due 27 May is 7 days off.
const QDateTime kMaintenantRappels(QDate(2026, 5, 20), QTime(9, 0));
// Passed in scenario(), where the loan messages carry it and the fine's message does not.
const QString kInstructions = QStringLiteral("Pour payer à distance : Orange Money 77 000 00 00.");

// Same precision whatever the currency, so an amount such as 0.00005 rounds to 0.00.
int deuxDecimales(const QString &)
{
    return 2;
}

// Binta's entry has no telephone key, which brings out the missing-number line in sousTitre() and
// the empty cell in liste().
Json membres()
{
    return Json::array({Json{{"id", "A"}, {"numero", 1}, {"nom_complet", "Awa & Fils"}, {"telephone", "770000001"}},
        Json{{"id", "B"}, {"numero", 2}, {"nom_complet", "Binta Sow"}}});
}

// Loan with a single due date and no schedule. taux is a percentage: 100 at 10 leaves 110,00 to
// pay.
Json simple(
    const char *id, const char *membre, double capital, double taux, const char *echeance, Json garantie = nullptr)
{
    Json c{{"id", id}, {"membre_id", membre}, {"devise_code", "USD"}, {"capital", capital}, {"taux", taux},
        {"echeance", echeance}, {"statut", "en_cours"}, {"date_octroi", "2026-04-01"}};
    // A null guarantee leaves the key out altogether instead of storing a null under it.
    if (!garantie.is_null())
        c["garantie"] = garantie;
    return c;
}

// Loan paid in instalments. The lines' amounts are whole cents, and the loan's capital is their
// sum turned back into units: 10000 + 10000 gives 200.0.
Json echelonne(const char *id, const char *membre, QList<LigneEch> lignes, Json garantie = Json::object())
{
    qint64 capital = 0;
    for (const LigneEch &l : lignes)
        capital += l.capital;
    return Json{{"id", id}, {"membre_id", membre}, {"devise_code", "USD"}, {"capital", double(capital) / 100},
        {"statut", "en_cours"}, {"date_octroi", "2026-04-01"}, {"garantie", garantie},
        {"echeancier",
            echeancier_credit::echeancierJson(
                2, QStringLiteral("mensuelle"), lignes, QStringLiteral("fixe"), QStringLiteral("classique"))}};
}

Json amende(const char *membre, double montant, const char *devise)
{
    return Json{{"type", "amende_due"}, {"membre_id", membre}, {"montant", montant}, {"devise_code", devise}};
}

// Flattens the list into "member type days", so that one comparison checks who is reminded, why,
// and in which order.
QStringList sommaire(const QList<rappels::Rappel> &l)
{
    QStringList r;
    for (const rappels::Rappel &x : l)
        r << json::valeurTexte(x.membre, "id") + QLatin1Char(' ') + x.type + QLatin1Char(' ')
                + QString::number(x.jours);
    return r;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a clock set
// inside a test does not leak into the next one.
class TestRappels : public QObject
{
    Q_OBJECT

private slots:
    void init() { Horloge::fixer(kMaintenantRappels); }
    void cleanup() { Horloge::reel(); }

    void scenario()
    {
        const Json prets = Json::array({
            // 500 + 50 interest, 3 late interest and a penalty of 7 left.
            simple("A1", "A", 500, 10, "2026-05-17", Json{{"taux_retard", 0.6}, {"penalite", 7}}),
            // 150 in arrears since 10 May, 2 late interest, 5 penalty; a line due 23 May.
            echelonne("A2", "A",
                {LigneEch{1, QDate(2026, 5, 10), 10000, 5000, 0}, LigneEch{2, QDate(2026, 5, 23), 10000, 0, 0}},
                Json{{"taux_retard", 2}, {"penalite", 5}}),
            simple("B1", "B", 100, 10, "2026-05-27"),
            simple("B2", "B", 100, 10, "2026-05-28"),
            simple("X1", "inconnu", 100, 0, "2026-05-01"),
        });
        // The second fine is below half a cent and rounds to zero, so B's summary names the CDF
        // amount alone.
        const Json mv = Json::array({amende("B", 2500, "CDF"), amende("B", 0.00005, "USD")});
        const QList<rappels::Rappel> r = rappelsMembres(
            kMaintenantRappels, prets, deuxDecimales, membres(), mv, QStringLiteral("Groupe Espoir"), kInstructions);
        // Late loans come first, longest overdue ahead, then the fine, then the loan falling due.
        // X1 is dropped because its member is not in the list, B2 because 28 May is 8 days off,
        // one past the last day announced.
        QCOMPARE(sommaire(r), (QStringList{"A retard 10", "A retard 3", "B amende 0", "B bientot 7"}));
        // Through a bundle, which reads its loans once: the same reminders.
        const QList<rappels::Rappel> parBundle = rappelsMembres(kMaintenantRappels,
            DonneesOrg(Json{{"cr", prets}, {"mv", mv}, {"m", membres()}}, Json::object()), deuxDecimales,
            QStringLiteral("Groupe Espoir"), kInstructions);
        // Must stay ahead of the loop: equal summaries mean equal lengths, and QCOMPARE leaves the
        // function on a mismatch, so parBundle[i] is in range.
        QCOMPARE(sommaire(parBundle), sommaire(r));
        for (qsizetype i = 0; i < r.size(); ++i) {
            QCOMPARE(parBundle[i].resume, r[i].resume);
            QCOMPARE(parBundle[i].message, r[i].message);
        }
        QCOMPARE(r[1].resume, QStringLiteral("Échéance du 17/05/2026 dépassée de 3 jour(s) · reste 560,00 USD"));
        QCOMPARE(r[1].message,
            QStringLiteral(
                "Bonjour Awa & Fils, Groupe Espoir vous rappelle que votre crédit est arrivé à échéance le "
                "17/05/2026 (3 jour(s) de retard). Reste à payer : 560,00 USD. Merci de passer régulariser au plus "
                "vite. ")
                + kInstructions + QStringLiteral(" — Groupe Espoir"));
        // 100 capital + 50 interest + 2 late interest + 5 penalty = 157. The 100 due on 23 May is
        // not owed yet and stays out.
        QCOMPARE(r[0].resume, QStringLiteral("Échéance du 10/05/2026 dépassée de 10 jour(s) · reste 157,00 USD"));
        QCOMPARE(r[2].resume, QStringLiteral("Amende(s) à payer : 2 500,00 CDF"));
        QCOMPARE(r[2].message,
            QStringLiteral("Bonjour Binta Sow, Groupe Espoir vous rappelle une amende à régler : 2 500,00 CDF. "
                           "Merci de la régler à la prochaine réunion. — Groupe Espoir"));
        QCOMPARE(r[3].resume, QStringLiteral("Échéance le 27/05/2026 · reste 110,00 USD"));
        QCOMPARE(r[3].message,
            QStringLiteral("Bonjour Binta Sow, Groupe Espoir vous rappelle que votre crédit arrive à échéance le "
                           "27/05/2026. Reste à payer : 110,00 USD. ")
                + kInstructions + QStringLiteral(" Merci. — Groupe Espoir"));
        QCOMPARE(titre(r[0]), QStringLiteral("1. Awa & Fils"));
        QCOMPARE(sousTitre(r[3]), r[3].resume + QStringLiteral("\nPas de numéro : ajoute-le sur sa fiche."));

        const DocNuvra doc = liste(r, QStringLiteral("Groupe Espoir"), kMaintenantRappels.date());
        QCOMPARE(doc.sousTitre, QStringLiteral("Liste du 20/05/2026"));
        QCOMPARE(doc.blocs[0].entetes, (QStringList{"N°", "Membre", "Motif", "Téléphone"}));
        QCOMPARE(doc.blocs[0].rangees.size(), 4);
        // Column 2 is the reason: red for a late loan, plain for one still to fall due.
        QVERIFY(recu::_estRouge(doc.blocs[0].rangees[0][2]));
        QVERIFY(!recu::_estRouge(doc.blocs[0].rangees[3][2]));
        QCOMPARE(doc.blocs[0].rangees[3][3], QString());
        QVERIFY(doc.fichier.startsWith(QStringLiteral("RAPPELS - Groupe Espoir - ")));
    }

    void bords_data()
    {
        QTest::addColumn<Json>("pret");
        QTest::addColumn<QString>("attendu"); // "" for no reminder
        QTest::addColumn<QString>("resume");
        // The due day itself still counts as upcoming, with 0 days; lateness starts the day after.
        QTest::newRow("aujourd'hui") << simple("X", "A", 100, 0, "2026-05-20") << "A bientot 0"
                                     << "Échéance le 20/05/2026 (aujourd'hui) · reste 100,00 USD";
        QTest::newRow("hier") << simple("X", "A", 100, 0, "2026-05-19") << "A retard 1"
                              << "";
        QTest::newRow("dans 8 jours") << simple("X", "A", 100, 0, "2026-05-28") << ""
                                      << "";
        Json solde = simple("X", "A", 100, 0, "2026-05-19");
        // The date is past, so the status alone keeps this loan out.
        solde["statut"] = "solde";
        QTest::newRow("soldé") << solde << ""
                               << "";
        QTest::newRow("membre absent") << simple("X", "Z", 100, 0, "2026-05-19") << ""
                                       << "";
        // 40 + 10 + 5 = 55,00: the three amounts of the first line are added, and the June line is
        // left out.
        QTest::newRow("rien d'échu : la ligne à venir seule") << echelonne(
            "X", "A", {LigneEch{1, QDate(2026, 5, 25), 4000, 1000, 500}, LigneEch{2, QDate(2026, 6, 25), 9000, 0, 0}})
                                                              << "A bientot 5"
                                                              << "Échéance le 25/05/2026 · reste 55,00 USD";
    }
    void bords()
    {
        QFETCH(Json, pret);
        QFETCH(QString, attendu);
        QFETCH(QString, resume);
        const QList<rappels::Rappel> r = rappelsMembres(
            kMaintenantRappels, Json::array({pret}), deuxDecimales, membres(), Json::array(), "G", QString());
        QCOMPARE(sommaire(r).join(QLatin1Char('|')), attendu);
        if (!resume.isEmpty())
            QCOMPARE(r[0].resume, resume);
        // No payment instructions were passed here, so the opening words of kInstructions must not
        // show up.
        if (!r.isEmpty())
            QVERIFY(!r[0].message.contains(QStringLiteral("Pour payer")));
    }

    void indicatifs_data()
    {
        QTest::addColumn<QString>("pays");
        QTest::addColumn<QString>("prefixe");
        QTest::newRow("SN") << "SN"
                            << "221";
        // No country and an unknown one both fall back to 243.
        QTest::newRow("aucun") << ""
                               << "243";
        QTest::newRow("inconnu") << "ZZ"
                                 << "243";
        QTest::newRow("CA") << "CA"
                            << "1";
        QTest::newRow("BE") << "BE"
                            << "32";
    }
    void indicatifs()
    {
        QFETCH(QString, pays);
        QFETCH(QString, prefixe);
        QCOMPARE(indicatif(pays), prefixe);
    }

    // Calendar days: a week before a change to summer time, a loan due
    // eight days later is not announced.
    void heureEte()
    {
        const QTimeZone paris("Europe/Paris");
        QVERIFY(paris.isValid());
        // 1 April is 8 calendar days away, yet the clocks go forward on 29 March, so just 7 days
        // and 22 and a half hours pass until that midnight. Dividing elapsed time into days would
        // give 7 and announce the loan.
        const QDateTime vu(QDate(2026, 3, 24), QTime(0, 30), paris);
        Horloge::fixer(vu);
        QVERIFY(rappelsMembres(vu, Json::array({simple("X", "A", 100, 0, "2026-04-01")}), deuxDecimales, membres(),
            Json::array(), "G", QString())
                    .isEmpty());
        // The fixed clock still stands at the 24th, 8 days ahead of the due date, so the 7 is
        // counted from the moment passed in.
        const QDateTime veille(QDate(2026, 3, 25), QTime(0, 30), paris);
        QCOMPARE(sommaire(rappelsMembres(veille, Json::array({simple("X", "A", 100, 0, "2026-04-01")}), deuxDecimales,
                     membres(), Json::array(), "G", QString())),
            QStringList{"A bientot 7"});
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
NUVRA_TEST_MAIN(TestRappels)
#include "tst_rappels.moc"
