/*
 * Checks the credit simulator from the typed texts to the screen result and the printable
 * document. lire turns a Saisie of texts into numbers with a validity flag, resultat gives the
 * lines and schedule rows for the screen, and document builds the titled blocks and the file name.
 * Two kinds of credit go through the same calls: the group rule, with a flat interest paid once,
 * and a loan by instalments whose schedule comes from simulerEcheances. The last slots cover the
 * bailleurs functions for month arithmetic and for the schedule of a stored convention. Start
 * dates are passed in, so the expected dates do not move with the day of the run.
 */
#include "base/horloge.h"
#include "credits/simulateur.h"
#include "engine/credits.h"

#include <QtTest>

namespace {

// The defaults describe a group credit, for which the tests give only the three texts. Periodicity
// and mode are still filled in, so lecture can switch the kind to "echeances" without touching the
// rest.
simulateur::Saisie saisieSim(const QString &montant, const QString &taux, const QString &duree,
    const QString &genre = QStringLiteral("groupe"), const QString &periodicite = QStringLiteral("mensuelle"),
    const QString &mode = QStringLiteral("annuite"))
{
    simulateur::Saisie s;
    s.montant = montant;
    s.taux = taux;
    s.duree = duree;
    s.genre = genre;
    s.periodicite = periodicite;
    s.mode = mode;
    return s;
}

QString valeurDe(const simulateur::Resultat &r, const QString &libelle)
{
    // The first line with the label wins. A missing label gives a marker rather than an empty
    // string, so a failed comparison shows that the line is absent and not that its value is
    // blank.
    for (const auto &l : r.lignes)
        if (l.libelle == libelle)
            return l.valeur;
    return QStringLiteral("<absente>");
}

// The 15th exists in every month, so due dates counted from this day never need to be pulled back
// to a month end. The cases about month ends bring their own start date.
const QDate jourSim(2026, 3, 15);

} // namespace

class TestSimulateur : public QObject
{
    Q_OBJECT
private slots:
    void lecture_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("taux");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<bool>("valide");
        QTest::addColumn<double>("lu");
        QTest::addColumn<double>("tauxLu");
        // A bad duration makes the input invalid but leaves amount and rate as read, hence 1000
        // and 10 in these rows. Durations must be whole months: 120 is the last one accepted, and
        // 0, 121 and 2.5 are refused.
        QTest::newRow("durée 0") << "1000"
                                 << "10"
                                 << "0" << false << 1000.0 << 10.0;
        QTest::newRow("durée 121") << "1000"
                                   << "10"
                                   << "121" << false << 1000.0 << 10.0;
        QTest::newRow("durée 2.5") << "1000"
                                   << "10"
                                   << "2.5" << false << 1000.0 << 10.0;
        QTest::newRow("durée en lettres") << "1000"
                                          << "10"
                                          << "trois" << false << 1000.0 << 10.0;
        // This number is beyond a 32-bit int, so it has to be refused for its size before it can
        // wrap round to a plausible duration.
        QTest::newRow("durée énorme") << "1000"
                                      << "10"
                                      << "99999999999999" << false << 1000.0 << 10.0;
        QTest::newRow("durée 120") << "1000"
                                   << "10"
                                   << "120" << true << 1000.0 << 10.0;
        // An empty rate means 0 and stays valid, unlike an empty amount. The blanks around the 3
        // are ignored.
        QTest::newRow("taux vide : 0, valide") << "1000"
                                               << ""
                                               << " 3 " << true << 1000.0 << 0.0;
        QTest::newRow("milliers et virgule") << "1 000,50"
                                             << "2,5"
                                             << "3" << true << 1000.5 << 2.5;
        QTest::newRow("sans montant") << ""
                                      << "10"
                                      << "3" << false << 0.0 << 10.0;
        // A negative amount is not passed on: it reads as 0 and makes the input invalid.
        QTest::newRow("montant négatif") << "-5"
                                         << "10"
                                         << "3" << false << 0.0 << 10.0;
        // 1e400 exceeds the largest double, about 1.8e308, and must not get through as infinity:
        // it reads as 0, like a missing amount.
        QTest::newRow("montant infini refusé") << "1e400"
                                               << "10"
                                               << "3" << false << 0.0 << 10.0;
    }
    void lecture()
    {
        QFETCH(QString, montant);
        QFETCH(QString, taux);
        QFETCH(QString, duree);
        QFETCH(bool, valide);
        QFETCH(double, lu);
        QFETCH(double, tauxLu);
        const auto s = saisieSim(montant, taux, duree);
        const simulateur::Entrees e = simulateur::lire(s);
        QCOMPARE(e.valide, valide);
        QCOMPARE(e.montant, lu);
        QCOMPARE(e.taux, tauxLu);
        // Neither kind shows a card (nor the share button, which follows valide) on invalid inputs.
        for (const QString &genre : {QStringLiteral("groupe"), QStringLiteral("echeances")}) {
            // lire does not depend on the kind here, so one expected flag serves both. A valid
            // input must also give at least one line, since emptiness is compared with the
            // opposite of valide.
            auto g = s;
            g.genre = genre;
            const simulateur::Resultat r = simulateur::resultat(g, QStringLiteral("CDF"), jourSim);
            QCOMPARE(r.valide, valide);
            QCOMPARE(r.lignes.isEmpty(), !valide);
        }
    }

    void regleDuGroupe_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("taux");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QString>("interet");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("echeance");
        // The rate applies once to the amount: 10 % of 100 000 is 10 000, for 110 000 to repay in
        // a single payment three months after 15 March.
        QTest::newRow("100 000 à 10 % sur 3 mois") << "100000"
                                                   << "10"
                                                   << "3" << jourSim << "10 000,00 CDF"
                                                   << "110 000,00 CDF"
                                                   << "15/06/2026";
        QTest::newRow("1 000 à 2,5") << "1000"
                                     << "2,5"
                                     << "3" << jourSim << "25,00 CDF"
                                     << "1 025,00 CDF"
                                     << "15/06/2026";
        // 333,33 × 1,5 % is 4,99995, shown as 5,00. The total adds the rounded interest: 333,33 +
        // 5,00 = 338,33.
        QTest::newRow("333,33 à 1,5 : 499,995 centimes arrondis au-dessus") << "333,33"
                                                                            << "1,5"
                                                                            << "3" << jourSim << "5,00 CDF"
                                                                            << "338,33 CDF"
                                                                            << "15/06/2026";
        // February has no 31st, so the due date falls back to the last day of the month: the 28th
        // in 2026, and the 29th in 2028 in the next row.
        QTest::newRow("31 janvier + 1 mois : fin février") << "1000"
                                                           << "10"
                                                           << "1" << QDate(2026, 1, 31) << "100,00 CDF"
                                                           << "1 100,00 CDF"
                                                           << "28/02/2026";
        QTest::newRow("31 janvier bissextile") << "1000"
                                               << "10"
                                               << "1" << QDate(2028, 1, 31) << "100,00 CDF"
                                               << "1 100,00 CDF"
                                               << "29/02/2028";
        // Twelve months cost the same 100,00 as one month; only the due date moves.
        QTest::newRow("l'intérêt ne dépend pas de la durée") << "1000"
                                                             << "10"
                                                             << "12" << jourSim << "100,00 CDF"
                                                             << "1 100,00 CDF"
                                                             << "15/03/2027";
    }
    void regleDuGroupe()
    {
        QFETCH(QString, montant);
        QFETCH(QString, taux);
        QFETCH(QString, duree);
        QFETCH(QDate, debut);
        QFETCH(QString, interet);
        QFETCH(QString, total);
        QFETCH(QString, echeance);
        const simulateur::Resultat r =
            simulateur::resultat(saisieSim(montant, taux, duree), QStringLiteral("CDF"), debut);
        QVERIFY(r.valide);
        QCOMPARE(valeurDe(r, QStringLiteral("Intérêt")), interet);
        QCOMPARE(valeurDe(r, QStringLiteral("Total à rembourser")), total);
        QCOMPARE(valeurDe(r, QStringLiteral("Échéance")), echeance);
        // The late interest quoted as an estimate per period is the same figure as the credit's
        // own interest, so the note has to follow that value.
        QCOMPARE(r.note,
            QStringLiteral("En cas de retard, le règlement du groupe peut ajouter un intérêt de retard "
                           "(environ ")
                + interet + QStringLiteral(" par période) et une pénalité."));
        // The group rule has a single payment, given by the lines, and so no schedule rows.
        QVERIFY(r.rangees.isEmpty());
    }

    void echeances_data()
    {
        QTest::addColumn<QString>("periodicite");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("taux");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<QStringList>("capitaux");
        QTest::addColumn<QStringList>("interets");
        QTest::addColumn<QStringList>("aPayer");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("totalInterets");
        QTest::addColumn<QString>("totalPaye");
        QTest::addColumn<QString>("cout");
        // 12 % a year is 1 % a month. The first payment of 340,02 holds 10,00 of interest and
        // 330,02 of capital; the 669,98 left bears 6,70, then 336,66 bears 3,37. The last
        // instalment takes all the capital left, which makes it 340,03, one cent more than the
        // others.
        QTest::newRow("échéances égales")
            << "mensuelle"
            << "annuite"
            << "1000"
            << "12"
            << "3" << QStringList{"330,02", "333,32", "336,66"} << QStringList{"10,00", "6,70", "3,37"}
            << QStringList{"340,02", "340,02", "340,03"} << QStringList{"15/04/2026", "15/05/2026", "15/06/2026"}
            << "20,07"
            << "1 020,07"
            << "2,0 % du montant";
        // 1000 / 3 is cut to 333,33 and the last line takes the odd cent, 333,34. Interest follows
        // the falling balance: 1 % of 1000, of 666,67, then of 333,34.
        QTest::newRow("capital égal") << "mensuelle"
                                      << "constant"
                                      << "1000"
                                      << "12"
                                      << "3" << QStringList{"333,33", "333,33", "333,34"}
                                      << QStringList{"10,00", "6,67", "3,33"}
                                      << QStringList{"343,33", "340,00", "336,67"}
                                      << QStringList{"15/04/2026", "15/05/2026", "15/06/2026"} << "20,00"
                                      << "1 020,00"
                                      << "2,0 % du montant";
        // One line at the end of the term, with simple interest: 1000 × 12 % × 6 / 12 = 60. The
        // periodicity decides this, and the mode "annuite" has no effect on it.
        QTest::newRow("en une fois, à la fin, 6 mois")
            << "in_fine"
            << "annuite"
            << "1000"
            << "12"
            << "6" << QStringList{"1 000,00"} << QStringList{"60,00"} << QStringList{"1 060,00"}
            << QStringList{"15/09/2026"} << "60,00"
            << "1 060,00"
            << "6,0 % du montant";
        // Periods are never split: 3 months at a yearly rhythm count as one full year, so the
        // interest is 100 and the due date is twelve months away, after the end of the requested
        // term.
        QTest::newRow("chaque année sur 3 mois : une année d'intérêts")
            << "annuelle"
            << "annuite"
            << "1000"
            << "10"
            << "3" << QStringList{"1 000,00"} << QStringList{"100,00"} << QStringList{"1 100,00"}
            << QStringList{"15/03/2027"} << "100,00"
            << "1 100,00"
            << "10,0 % du montant";
        // The usual formula for equal payments divides by zero at a rate of 0, so this case has to
        // come out as equal capital, with the last line taking the odd cent.
        QTest::newRow("échéances égales à taux 0 : capital égal")
            << "mensuelle"
            << "annuite"
            << "1000"
            << ""
            << "3" << QStringList{"333,33", "333,33", "333,34"} << QStringList{"0,00", "0,00", "0,00"}
            << QStringList{"333,33", "333,33", "333,34"} << QStringList{"15/04/2026", "15/05/2026", "15/06/2026"}
            << "0,00"
            << "1 000,00"
            << "0,0 % du montant";
        // 10 months make 3,33 quarters, rounded up to 4. The last due date is therefore 12 months
        // after the start, not 10.
        QTest::newRow("trimestriel, 10 mois : 4 échéances")
            << "trimestrielle"
            << "constant"
            << "1000"
            << "0"
            << "10" << QStringList{"250,00", "250,00", "250,00", "250,00"}
            << QStringList{"0,00", "0,00", "0,00", "0,00"} << QStringList{"250,00", "250,00", "250,00", "250,00"}
            << QStringList{"15/06/2026", "15/09/2026", "15/12/2026", "15/03/2027"} << "0,00"
            << "1 000,00"
            << "0,0 % du montant";
    }
    void echeances()
    {
        QFETCH(QString, periodicite);
        QFETCH(QString, mode);
        QFETCH(QString, montant);
        QFETCH(QString, taux);
        QFETCH(QString, duree);
        QFETCH(QStringList, capitaux);
        QFETCH(QStringList, interets);
        QFETCH(QStringList, aPayer);
        QFETCH(QStringList, dates);
        QFETCH(QString, totalInterets);
        QFETCH(QString, totalPaye);
        QFETCH(QString, cout);
        const auto s = saisieSim(montant, taux, duree, QStringLiteral("echeances"), periodicite, mode);
        const simulateur::Entrees e = simulateur::lire(s);
        // The schedule is called directly because the capital and interest columns are checked on
        // it, while the screen rows below are checked for the payment and the date. Both start
        // from the same texts, so they must describe one schedule.
        const auto liste = simulateur::simulerEcheances(e.mois, periodicite, mode, jourSim, e.montant, e.taux);
        QStringList c, i;
        for (const auto &x : liste) {
            // Compared as two-decimal texts, so the expected columns are written to the cent and
            // no double has to match exactly.
            c << credits::fmtd(x.capital, 2);
            i << credits::fmtd(x.interet, 2);
        }
        QCOMPARE(c, capitaux);
        QCOMPARE(i, interets);

        // No currency is given, so the expected amounts carry no code after them.
        const simulateur::Resultat r = simulateur::resultat(s, QString(), jourSim);
        QStringList p, d;
        for (const auto &x : r.rangees) {
            p << x.montant;
            d << x.date;
        }
        QCOMPARE(p, aPayer);
        QCOMPARE(d, dates);
        // The count is taken from the expected column, so a row added to the data needs no
        // separate number.
        QCOMPARE(valeurDe(r, QStringLiteral("Nombre d'échéances")), QString::number(capitaux.size()));
        QCOMPARE(
            valeurDe(r, QStringLiteral("Première échéance")), dates.first() + QStringLiteral(" · ") + aPayer.first());
        QCOMPARE(valeurDe(r, QStringLiteral("Total des intérêts")), totalInterets);
        QCOMPARE(valeurDe(r, QStringLiteral("Total payé")), totalPaye);
        QCOMPARE(valeurDe(r, QStringLiteral("Coût du crédit")), cout);
        // At most four instalments here, so nothing is cut from the list. The late-interest note
        // belongs to the group rule and must stay empty.
        QVERIFY(r.suite.isEmpty());
        QVERIFY(r.note.isEmpty());
    }

    // 30 monthly instalments: the screen lists 24 then says how many more;
    // the document lists all 30.
    void trenteEcheances()
    {
        // The fixed clock goes with the reel() call at the end of the slot. It is set to the same
        // day as the start date passed below.
        Horloge::fixer(QDateTime(jourSim, QTime(9, 0)));
        const auto s =
            saisieSim(QStringLiteral("30000"), QStringLiteral("12"), QStringLiteral("30"), QStringLiteral("echeances"));
        const simulateur::Resultat r = simulateur::resultat(s, QStringLiteral("USD"), jourSim);
        // nombreEcheances counts the full schedule, not the rows kept: 30 in all, 24 listed, and 6
        // announced in the suite text.
        QCOMPARE(r.nombreEcheances, 30);
        QCOMPARE(r.rangees.size(), 24);
        QCOMPARE(r.rangees.last().numero, 24);
        QCOMPARE(r.suite, QStringLiteral("… et 6 autres échéances (voir le PDF)."));
        const Json org = {{"nom", "AVEC Tujenge"}, {"devise_reference", "USD"}};
        // The document takes its currency from devise_reference of the organisation and not from
        // an argument, which is why the amount below ends in USD.
        const DocNuvra doc = simulateur::document(org, s, jourSim);
        QCOMPARE(doc.titre, QStringLiteral("Simulation de crédit"));
        QCOMPARE(doc.sousTitre, QStringLiteral("Prêt à échéances : taux annuel de 12,00 %"));
        QCOMPARE(doc.fichier, QStringLiteral("SIMULATION DE CREDIT - AVEC Tujenge - 2026-03-15"));
        QVERIFY(doc.avecExcel);
        QVERIFY(!doc.estRecu);
        QCOMPARE(doc.blocs.size(), 3);
        QCOMPARE(doc.blocs[0].titre, QStringLiteral("Demande"));
        QCOMPARE(doc.blocs[0].lignes[0].valeur, QStringLiteral("30 000,00 USD"));
        QVERIFY(doc.blocs[0].lignes[0].gras);
        QCOMPARE(doc.blocs[0].lignes[1].valeur, QStringLiteral("30 mois"));
        QCOMPARE(doc.blocs[1].titre, QStringLiteral("Échéancier"));
        // The added parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas of the list would otherwise be taken as separate arguments of QCOMPARE.
        QCOMPARE(doc.blocs[1].entetes, (QStringList{"N°", "Date", "Capital", "Intérêt", "À payer"}));
        QCOMPARE(doc.blocs[1].rangees.size(), 30);
        QCOMPARE(doc.blocs[1].rangees.last().first(), QStringLiteral("30"));
        // The closing block carries only the notes, without a title.
        QVERIFY(!doc.blocs[2].titre);
        QCOMPARE(doc.blocs[2].notes,
            QStringList{QStringLiteral("Simulation indicative. Les conditions réelles sont "
                                       "celles du règlement du groupe ou du contrat du prêteur.")});
        // The capital of the schedule adds up to the amount, to the cent.
        double capital = 0;
        for (const auto &e : simulateur::simulerEcheances(
                 30, QStringLiteral("mensuelle"), QStringLiteral("annuite"), jourSim, 30000, 12))
            capital += e.capital;
        // Thirty cent amounts held as doubles do not add up exactly in binary, so the sum is
        // rounded by _arr before it is compared.
        QCOMPARE(bailleurs::_arr(capital), 30000.0);
        Horloge::reel();
    }

    void documentGroupe()
    {
        Horloge::fixer(QDateTime(jourSim, QTime(9, 0)));
        // This name holds a colon and a slash, which are unfit for a file name; each becomes a
        // hyphen below. There is no devise_reference either, so the amounts are expected without a
        // currency.
        const Json org = {{"nom", "AVEC: Tujenge/2"}};
        const auto s = saisieSim(QStringLiteral("100 000"), QStringLiteral("10"), QStringLiteral("3"));
        const DocNuvra doc = simulateur::document(org, s, jourSim);
        QCOMPARE(doc.sousTitre, QStringLiteral("Règle du groupe : intérêt fixe payé une fois"));
        QCOMPARE(doc.fichier, QStringLiteral("SIMULATION DE CREDIT - AVEC- Tujenge-2 - 2026-03-15"));
        QCOMPARE(doc.blocs.size(), 3);
        QCOMPARE(doc.blocs[0].lignes[0].valeur, QStringLiteral("100 000,00"));
        QCOMPARE(doc.blocs[1].titre, QStringLiteral("Résultat"));
        // The document puts the rate in the label, where the screen line is just "Intérêt". A
        // lookup by label written for one does not work on the other.
        QCOMPARE(doc.blocs[1].lignes[0].libelle, QStringLiteral("Intérêt (10,00 %)"));
        QCOMPARE(doc.blocs[1].lignes[1].valeur, QStringLiteral("110 000,00"));
        QVERIFY(doc.blocs[1].lignes[1].gras);
        QCOMPARE(doc.blocs[1].lignes[2].valeur, QStringLiteral("15/06/2026"));
        // The late-payment note of the screen is not in the document.
        QVERIFY(!doc.texte().contains(QStringLiteral("En cas de retard")));
        Horloge::reel();
    }

    void libelles()
    {
        // Without a currency the parentheses, or the space before the code, must go as well,
        // leaving no stray characters.
        QCOMPARE(simulateur::libelleMontant(QString()), QStringLiteral("Montant du crédit"));
        QCOMPARE(simulateur::libelleMontant(QStringLiteral("CDF")), QStringLiteral("Montant du crédit (CDF)"));
        QCOMPARE(simulateur::argent(1234.5, QString()), QStringLiteral("1 234,50"));
        QCOMPARE(simulateur::argent(1234.5, QStringLiteral("CDF")), QStringLiteral("1 234,50 CDF"));
    }

    void ajouterMois_data()
    {
        QTest::addColumn<QDate>("depart");
        QTest::addColumn<int>("mois");
        QTest::addColumn<QDate>("attendu");
        // The day is pulled back only when the target month is too short. Two months from 31
        // January give 31 March, not 28 March, so a schedule has to count from its start date
        // rather than step from one due date to the next.
        QTest::newRow("31 janvier + 1") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 28);
        QTest::newRow("31 janvier + 2") << QDate(2026, 1, 31) << 2 << QDate(2026, 3, 31);
        QTest::newRow("+ 0") << QDate(2026, 5, 15) << 0 << QDate(2026, 5, 15);
        QTest::newRow("décembre + 1") << QDate(2026, 12, 10) << 1 << QDate(2027, 1, 10);
        QTest::newRow("mars − 1, bissextile") << QDate(2028, 3, 31) << -1 << QDate(2028, 2, 29);
        // Going back 13 months crosses two year ends: twelve months lead to January 2025 and one
        // more to December 2024. A plain remainder on a negative month number would not be enough.
        QTest::newRow("janvier − 13") << QDate(2026, 1, 5) << -13 << QDate(2024, 12, 5);
    }
    void ajouterMois()
    {
        QFETCH(QDate, depart);
        QFETCH(int, mois);
        QFETCH(QDate, attendu);
        QCOMPARE(bailleurs::ajouterMois(depart, mois), attendu);
    }

    // The convention as stored on a donor row: numbers or texts, a given
    // first due date, and what gives no schedule.
    void convention_data()
    {
        QTest::addColumn<Json>("convention");
        QTest::addColumn<int>("nombre");
        QTest::addColumn<QDate>("premiere");
        // Amount and duration are texts while the rate is a number, and both forms must be read.
        // No periodicity is given, so the schedule is monthly, and 31 January plus one month gives
        // 28 February.
        const Json base = {{"nature", "pret"}, {"montant", "1200"}, {"date_octroi", "2026-01-31"},
            {"conditions", {{"taux", 0}, {"duree_mois", "4"}}}};
        QTest::newRow("textes lus, mensuel par défaut, 31 → fin février") << base << 4 << QDate(2026, 2, 28);
        // Each case changes its own copy, so base stays intact for the rows that follow.
        Json p = base;
        // A given first due date replaces the one worked out from date_octroi; the number of
        // instalments stays 4.
        p["conditions"]["premiere_echeance"] = "2026-05-10";
        QTest::newRow("première échéance donnée") << p << 4 << QDate(2026, 5, 10);
        Json d = base;
        d["conditions"]["duree_mois"] = 6.9;
        QTest::newRow("durée décimale : partie entière") << d << 6 << QDate(2026, 2, 28);
        Json autre = base;
        autre["nature"] = "don";
        QTest::newRow("autre nature") << autre << 0 << QDate();
        Json zero = base;
        zero["montant"] = 0;
        QTest::newRow("montant nul") << zero << 0 << QDate();
        Json illisible = base;
        illisible["conditions"]["duree_mois"] = "quatre";
        QTest::newRow("durée illisible") << illisible << 0 << QDate();
        Json enorme = base;
        // Converting a double that is out of range to an integer is undefined in C++, so a value
        // like this must be turned away before the conversion. The result is an empty schedule, as
        // for an unreadable duration.
        enorme["conditions"]["duree_mois"] = 1e300;
        QTest::newRow("durée démesurée : rien") << enorme << 0 << QDate();
        Json sansConditions = base;
        // A text where an object is expected must give an empty schedule, not an exception from a
        // key lookup.
        sansConditions["conditions"] = "x";
        QTest::newRow("conditions illisibles") << sansConditions << 0 << QDate();
    }
    void convention()
    {
        QFETCH(Json, convention);
        QFETCH(int, nombre);
        QFETCH(QDate, premiere);
        const auto liste = bailleurs::echeancier(convention);
        QCOMPARE(liste.size(), nombre);
        // The rows without a schedule stop here, since first() must not be called on an empty
        // list; their empty date is only a filler.
        if (nombre > 0) {
            QCOMPARE(liste.first().date, premiere);
            QCOMPARE(liste.first().numero, 1);
            double capital = 0;
            for (const auto &e : liste)
                capital += e.capital;
            // The capital must add up to the amount whatever the number of lines: four of 300 or
            // six of 200.
            QCOMPARE(bailleurs::_arr(capital), 1200.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestSimulateur)
#include "tst_simulateur.moc"
