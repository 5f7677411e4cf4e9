/*
 * Pins down how a recruitment network is judged from its figures: its class, its ratios, its
 * warnings and a cash simulation of 36 months. Most tests fill an AnalyseReseau with periods, pass
 * it to risques::analyserReseau and compare the ResultatRisque exactly, including the wording and
 * order of the French warnings. The other tests follow the same data through JSON, the texts typed
 * in the editor, the stored list and the final report. Two example schemes are shared between
 * tests, which take fresh copies and may change them. The report test fixes the clock because its
 * texts carry the date, and sets it back at the end.
 */
#include "base/horloge.h"
#include "closing/risques.h"

#include <QtTest>

#include <cmath>

namespace {

// The amounts are positional doubles, so a swap compiles silently: after adhesions come ventes,
// commissions, paiements, then charges. Those left out are zero.
PeriodeReseau periodeR(qint64 nouveaux, qint64 participants, double adhesions, double ventes = 0,
    double commissions = 0, double paiements = 0, double charges = 0)
{
    PeriodeReseau p;
    p.libelle = QStringLiteral("Mois");
    p.nouveaux = nouveaux;
    p.participants = participants;
    p.adhesions = adhesions;
    p.ventes = ventes;
    p.commissions = commissions;
    p.paiements = paiements;
    p.charges = charges;
    return p;
}

// The worked example of a scheme that pays old participants with new money.
AnalyseReseau exemplePonzi()
{
    AnalyseReseau a;
    a.nom = QStringLiteral("Gains rapides");
    a.recrutementRemunere = true;
    a.rendementPromisMois = 10;
    a.engagements = 5000;
    a.populationCible = 30;
    // The two periods bring in 2000 and pay out 200, so the simulation starts from 1800. Twenty
    // people have joined out of a target of 30, which leaves room for ten more.
    a.periodes = {periodeR(10, 10, 1000), periodeR(10, 20, 1000, 0, 0, 200)};
    return a;
}

AnalyseReseau exempleVente()
{
    AnalyseReseau a;
    a.nom = QStringLiteral("Cosmétiques");
    a.produitReel = true;
    a.recrutementRemunere = true;
    // Entries of 950 and sales of 12 000 make 12 950 in; commissions of 2400 and costs of 1500 go
    // out, leaving 9050. Entrants grow by half each time, 4 to 6 to 9, and 950 over 19 people is
    // 50 each.
    a.periodes = {periodeR(4, 4, 200, 3000, 600, 0, 500), periodeR(6, 10, 300, 4000, 800, 0, 500),
        periodeR(9, 19, 450, 5000, 1000, 0, 500)};
    return a;
}

const QString sansProduit = QStringLiteral("Aucun produit ni service réel vendu à des clients extérieurs.");
const QString recrutementPaye = QStringLiteral("Les participants sont payés pour faire entrer d'autres personnes.");

} // namespace

// QFETCH and addColumn carry these types through QVariant. The declarations have to stand at
// global scope, outside the anonymous namespace, and before the test class that uses them.
Q_DECLARE_METATYPE(AnalyseReseau)
Q_DECLARE_METATYPE(std::optional<int>)

class TestRisques : public QObject
{
    Q_OBJECT
private slots:
    // With no periods the ratios have nothing to divide by and must come out as 0, not as NaN.
    // Declaring a real product removes the only warning but is not enough to leave the
    // undetermined class.
    void vide()
    {
        AnalyseReseau a;
        ResultatRisque r = risques::analyserReseau(a);
        QCOMPARE(r.classe, QStringLiteral("indetermine"));
        QVERIFY(!r.frauduleux);
        QCOMPARE(r.partAdhesions, 0.0);
        QCOMPARE(r.couverture, 0.0);
        QCOMPARE(r.financeParEntrants, 0.0);
        // The simulation has its full length of 36 months even without data, so callers can index
        // it without checking the periods first.
        QCOMPARE(r.caisseMois, QList<double>(36, 0.0));
        QVERIFY(!r.moisCessation);
        QCOMPARE(r.avertissements, QStringList{sansProduit});
        a.produitReel = true;
        r = risques::analyserReseau(a);
        QCOMPARE(r.classe, QStringLiteral("indetermine"));
        QVERIFY(r.avertissements.isEmpty());
    }

    // A promised return is enough for the Ponzi class with no period entered. The yearly figure is
    // compounded: 1.1 to the power 12 is about 3.138, a gain of 214 %, where simple addition would
    // give 120 %.
    void rendementSeul()
    {
        AnalyseReseau a;
        a.rendementPromisMois = 10;
        const ResultatRisque r = risques::analyserReseau(a);
        QCOMPARE(r.classe, QStringLiteral("ponzi"));
        QVERIFY(r.frauduleux);
        QCOMPARE(r.avertissements,
            (QStringList{QStringLiteral("Rendement promis de 10.0 % par mois, soit 214 % par an : aucune activité "
                                        "ordinaire ne garantit cela."),
                sansProduit}));
    }

    void exempleDuRecrutementPaye()
    {
        const ResultatRisque r = risques::analyserReseau(exemplePonzi());
        QCOMPARE(r.classe, QStringLiteral("ponzi"));
        QCOMPARE(risques::libelleClasse(r.classe), QStringLiteral("B · Système de Ponzi"));
        QVERIFY(r.frauduleux);
        QCOMPARE(r.partAdhesions, 1.0);
        QCOMPARE(r.couverture, 0.0);
        // Sales are zero, so the whole 200 paid to participants is counted as coming from
        // entrants.
        QCOMPARE(r.financeParEntrants, 200.0);
        QCOMPARE(r.caisseMois.size(), 36);
        // Month one adds the last ten possible entrants at 100 each to the 1800, then takes 300,
        // which is 10 % of the 3000 paid in by then: 1800 + 1000 - 300 = 2500.
        QCOMPARE(r.caisseMois[0], 2500.0);
        // The target population is now used up, so nothing comes in and the cash falls by 300 a
        // month: 2200 here, 100 at index 8, -200 at index 9 and -8000 at index 35.
        QCOMPARE(r.caisseMois[1], 2200.0);
        QCOMPARE(r.caisseMois[8], 100.0);
        QCOMPARE(r.caisseMois[9], -200.0);
        QCOMPARE(r.caisseMois[35], -8000.0);
        // Months are numbered from 1 while caisseMois is indexed from 0, so the first negative
        // balance, at index 9, is month 10.
        QCOMPARE(r.moisCessation, std::optional<int>(10));
        // The comparison covers the order as well as the wording, so a new warning or a moved one
        // has to be reflected here.
        QCOMPARE(r.avertissements,
            (QStringList{QStringLiteral(
                             "Les engagements promis aux participants (5 000) dépassent ce que la caisse peut payer."),
                QStringLiteral("100 % de l'argent qui entre vient des nouvelles adhésions, pas de ventes réelles."),
                QStringLiteral("Les ventes réelles ne couvrent pas les paiements aux participants : 200 payés avec "
                               "l'argent des entrants."),
                QStringLiteral("Rendement promis de 10.0 % par mois, soit 214 % par an : aucune activité ordinaire "
                               "ne garantit cela."),
                recrutementPaye,
                QStringLiteral("Pour tenir ses promesses, l'argent des nouveaux entrants doit augmenter d'au moins "
                               "10.0 % chaque mois, sans fin."),
                QStringLiteral("Simulation : la caisse ne peut plus payer après 10 mois (population cible épuisée "
                               "ou croissance insuffisante)."),
                sansProduit}));
    }

    void exempleDeVenteMultiniveau()
    {
        const ResultatRisque r = risques::analyserReseau(exempleVente());
        QCOMPARE(r.classe, QStringLiteral("mlm"));
        QVERIFY(!r.frauduleux);
        // The share is compared within a tolerance because 950 / 12 950 has no exact binary form;
        // coverage is 12 000 / 2400, exactly 5, and can be compared directly.
        QVERIFY(std::fabs(r.partAdhesions - 950.0 / 12950.0) < 1e-12);
        QCOMPARE(risques::_pct(r.partAdhesions), QStringLiteral("7 %"));
        QCOMPARE(r.couverture, 5.0);
        QCOMPARE(r.avertissements, QStringList{recrutementPaye});
        QVERIFY(!r.moisCessation);
        // Growth 0.5: the month after the last period brings 9 × 1.5 entrants
        // paying 50 each, with the average sales, minus commissions on the
        // inflow and the average running costs.
        const double k = 2400.0 / 12950.0;
        const double h = 13.5 * 50 + 4000;
        // In numbers: 13.5 entrants at 50 plus 4000 of sales make 4675, commissions take about
        // 866.41 of it and costs 500, so 9050 becomes about 12 358.59.
        QVERIFY(std::fabs(r.caisseMois[0] - (9050 + h - (k * h + 500))) < 1e-6);
    }

    void bornes()
    {
        // One period, paid recruitment, no product, no promised return.
        AnalyseReseau a;
        a.recrutementRemunere = true;
        // With 1000 in and 600 out in commissions, 400 is left. A single period means no growth,
        // so each month repeats it: 400 + 36 × 400 = 14 800 at the end. The missing promise is
        // what separates this pyramid from the Ponzi example.
        a.periodes = {periodeR(10, 10, 1000, 0, 600)};
        ResultatRisque r = risques::analyserReseau(a);
        QCOMPARE(r.classe, QStringLiteral("pyramide"));
        QCOMPARE(risques::libelleClasse(r.classe), QStringLiteral("A · Système pyramidal de recrutement"));
        QCOMPARE(r.caisseMois[0], 800.0); // 400 to start, + 400 a month
        QCOMPARE(r.caisseMois[35], 14800.0);
        QVERIFY(!r.moisCessation);
        QCOMPARE(r.avertissements.size(), 4);
        QCOMPARE(r.avertissements[0],
            QStringLiteral("100 % de l'argent qui entre vient des nouvelles adhésions, pas "
                           "de ventes réelles."));
        QCOMPARE(r.avertissements[1],
            QStringLiteral("Les ventes réelles ne couvrent pas les paiements aux "
                           "participants : 600 payés avec l'argent des entrants."));
        QCOMPARE(r.avertissements[2], recrutementPaye);
        QCOMPARE(r.avertissements[3], sansProduit);
    }

    void classement_data()
    {
        QTest::addColumn<bool>("produit");
        QTest::addColumn<bool>("recrutement");
        QTest::addColumn<double>("rendement");
        QTest::addColumn<double>("adhesions");
        QTest::addColumn<double>("ventes");
        QTest::addColumn<double>("paye");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<bool>("alerteAdhesions");
        // A share of exactly 0.5 is no majority; a coverage of exactly 1 or
        // 0.5 meets the "at least".
        QTest::newRow("moitié des entrées, couverture 1")
            << true << true << 0.0 << 500.0 << 500.0 << 500.0 << "mlm" << false;
        // The share is 500 / 1000, not above one half, so sales below payments do not make a
        // pyramid of it by themselves.
        QTest::newRow("moitié, sans produit, sans recrutement, ventes < paiements")
            << false << false << 0.0 << 500.0 << 500.0 << 600.0 << "indetermine" << false;
        // One more unit gives 501 / 1001, just over one half, which brings both the pyramid class
        // and the warning although recruitment is not paid.
        QTest::newRow("juste au-dessus de la moitié")
            << false << false << 0.0 << 501.0 << 500.0 << 600.0 << "pyramide" << true;
        // Coverage is 500 / 1000, exactly 0.5, and the promise of 5 % alone does not tip the
        // scheme into Ponzi when a product exists.
        QTest::newRow("couverture 0,5 avec produit : pas Ponzi")
            << true << false << 5.0 << 500.0 << 500.0 << 1000.0 << "indetermine" << false;
        // Coverage drops to 499 / 1000 while the share of entries stays at exactly one half, so
        // the class changes without the warning about new members.
        QTest::newRow("couverture sous 0,5 : Ponzi")
            << true << false << 5.0 << 499.0 << 499.0 << 1000.0 << "ponzi" << false;
        // Coverage is 100 / 150, above 0.5, so this Ponzi verdict comes by another path: entries
        // are 90 % of the inflow, a return is promised and sales fall short of payments.
        QTest::newRow("majorité, promesse, ventes < paiements, produit")
            << true << false << 5.0 << 900.0 << 100.0 << 150.0 << "ponzi" << true;
        // Sales are 90 % of the inflow but cover only 900 / 950 of the payments, under 1, so the
        // multilevel sales class of the first row is not reached.
        QTest::newRow("recrutement payé mais ventes réelles majoritaires")
            << true << true << 0.0 << 100.0 << 900.0 << 950.0 << "indetermine" << false;
    }
    void classement()
    {
        QFETCH(bool, produit);
        QFETCH(bool, recrutement);
        QFETCH(double, rendement);
        QFETCH(double, adhesions);
        QFETCH(double, ventes);
        QFETCH(double, paye);
        QFETCH(QString, classe);
        QFETCH(bool, alerteAdhesions);
        AnalyseReseau a;
        a.produitReel = produit;
        a.recrutementRemunere = recrutement;
        a.rendementPromisMois = rendement;
        a.periodes = {periodeR(5, 5, adhesions, ventes, 0, paye)};
        const ResultatRisque r = risques::analyserReseau(a);
        QCOMPARE(r.classe, classe);
        QCOMPARE(r.frauduleux, classe == "ponzi" || classe == "pyramide");
        bool vue = false;
        // The warning starts with a percentage that differs between rows, so it is recognised by a
        // fixed fragment instead of the full text.
        for (const QString &t : r.avertissements)
            vue = vue || t.contains(QStringLiteral("vient des nouvelles adhésions"));
        QCOMPARE(vue, alerteAdhesions);
    }

    // Growth of entries, seen through the first simulated month: with no
    // sales, costs, commissions or promise, the cash moves only by the
    // entrants of that month (F × f, f = 1 here).
    void croissance_data()
    {
        QTest::addColumn<QList<qint64>>("nouveaux");
        QTest::addColumn<double>("entrants");
        QTest::newRow("une période : croissance nulle") << QList<qint64>{7} << 7.0;
        // Growth from 0 to 10 has no finite rate, so only 10 to 20 counts: a rate of 1 doubles the
        // last 20 to 40.
        QTest::newRow("paire au départ nul ignorée") << QList<qint64>{0, 10, 20} << 40.0;
        // No pair has a starting value above zero, so growth falls back to 0 and the last 5
        // entrants simply repeat.
        QTest::newRow("toutes ignorées") << QList<qint64>{0, 0, 5} << 5.0;
        // The last four periods give three rates, -0.9, 1 and 1, averaging about 0.367, so 40
        // becomes about 54.67. The jump from 1 to 100 would add a rate of 99 if it were let in.
        QTest::newRow("les quatre dernières seulement")
            << QList<qint64>{1, 100, 10, 20, 40} << 40 * (1 + (-0.9 + 1 + 1) / 3);
        QTest::newRow("dernière période sans entrant") << QList<qint64>{10, 0} << 0.0;
    }
    void croissance()
    {
        QFETCH(QList<qint64>, nouveaux);
        QFETCH(double, entrants);
        AnalyseReseau a;
        a.produitReel = true;
        qint64 total = 0;
        for (qint64 n : nouveaux) {
            // The running total keeps participants consistent with the entrants so far. Past
            // payments only lower the starting cash: the simulated month does not repeat them,
            // otherwise the expected balance would not equal the entrants.
            total += n;
            // Membership money of one per entrant, paid out again at once:
            // the starting cash is 0.
            a.periodes.append(periodeR(n, total, double(n), 0, 0, double(n)));
        }
        const ResultatRisque r = risques::analyserReseau(a);
        QVERIFY2(std::fabs(r.caisseMois[0] - entrants) < 1e-9, qPrintable(QString::number(r.caisseMois[0])));
    }

    void cessation_data()
    {
        QTest::addColumn<AnalyseReseau>("analyse");
        QTest::addColumn<std::optional<int>>("mois");
        QTest::addColumn<QString>("alerte");
        AnalyseReseau negative;
        negative.produitReel = true;
        // The start is -1000 and nobody enters, so month 1 is already below zero. With no target
        // population, the warning ends without the parenthesis about an exhausted one.
        negative.periodes = {periodeR(0, 3, 0, 0, 0, 1000)};
        QTest::newRow("caisse de départ négative, sans population cible")
            << negative << std::optional<int>(1)
            << QStringLiteral("Simulation : la caisse ne peut plus payer après 1 mois.");
        AnalyseReseau nulle;
        nulle.produitReel = true;
        // Sales of 100 cancel costs of 100 in the past and in each simulated month, holding the
        // balance at 0. Cessation needs a balance strictly below zero.
        nulle.periodes = {periodeR(0, 3, 0, 100, 0, 0, 100)};
        QTest::newRow("solde exactement nul : pas de cessation") << nulle << std::optional<int>() << QString();
    }
    void cessation()
    {
        QFETCH(AnalyseReseau, analyse);
        QFETCH(std::optional<int>, mois);
        QFETCH(QString, alerte);
        const ResultatRisque r = risques::analyserReseau(analyse);
        QCOMPARE(r.moisCessation, mois);
        // A row without a month has to describe a cash balance that stays at 0 with no warnings at
        // all; its alerte column is not read.
        if (!mois) {
            QCOMPARE(r.caisseMois, QList<double>(36, 0.0));
            QVERIFY(r.avertissements.isEmpty());
        } else {
            QVERIFY(r.avertissements.contains(alerte));
        }
    }

    // A growth that overflows the simulation gives values that are no
    // numbers: the texts say "—", never "inf" or "nan".
    void debordement()
    {
        AnalyseReseau a;
        a.populationCible = 0;
        a.rendementPromisMois = 1e14;
        // Entrants go from 1 to 10^12, a growth of about 10^12 a month. Some 25 further steps pass
        // the largest double, about 1.8 × 10^308, well within the 36 months.
        a.periodes = {periodeR(1, 1, 1e12), periodeR(1000000000000, 1000000000001, 1e12)};
        const ResultatRisque r = risques::analyserReseau(a);
        // Confirms that the overflow really took place; without it, the text checks below could
        // pass on ordinary numbers and prove nothing.
        QVERIFY(!std::isfinite(r.caisseMois.last()));
        QStringList textes = r.avertissements;
        for (const BlocDoc &b : risques::rapportRisque(Json::object(), a, r).blocs)
            for (const LigneDoc &l : b.lignes)
                textes << l.valeur;
        for (const QString &t : textes)
            QVERIFY2(!t.contains(QStringLiteral("inf")) && !t.contains(QStringLiteral("nan")), qPrintable(t));
        QCOMPARE(risques::montant0(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
        QCOMPARE(risques::montant0(std::nan("")), QStringLiteral("—"));
        QCOMPARE(risques::_pct(std::nan("")), QStringLiteral("—"));
    }

    void textes()
    {
        QCOMPARE(risques::_pct(0.756), QStringLiteral("76 %"));
        // The half is rounded up: 0.005 is 0.5 %, shown as 1 %.
        QCOMPARE(risques::_pct(0.005), QStringLiteral("1 %"));
        QCOMPARE(risques::unDecimal(2.5), QStringLiteral("2.5"));
        QCOMPARE(risques::unDecimal(10), QStringLiteral("10.0"));
        QCOMPARE(risques::montant0(1234567.4), QStringLiteral("1 234 567"));
        QCOMPARE(risques::libelleClasse(QStringLiteral("mlm")),
            QStringLiteral("C · Vente multiniveau avec activité commerciale réelle"));
        // An unknown class code comes back unchanged, so a label is never empty for a code the
        // function does not know.
        QCOMPARE(risques::libelleClasse(QStringLiteral("autre")), QStringLiteral("autre"));
    }

    void lectureJson_data()
    {
        QTest::addColumn<Json>("stocke");
        QTest::addColumn<AnalyseReseau>("attendu");
        QTest::newRow("vide") << Json::object() << AnalyseReseau();
        AnalyseReseau tolere;
        // Reading never fails on a wrong type: 30.9 and 2.7 are cut to 30 and 2, while numbers or
        // booleans written as text, and a 1 given for a boolean, leave the default. List items
        // that are not objects, such as "x" and 7, are dropped without a period.
        tolere.populationCible = 30;
        PeriodeReseau p;
        p.nouveaux = 2;
        p.ventes = 50;
        tolere.periodes = {p};
        QTest::newRow("types erronés") << Json{{"nom", 5}, {"produit_reel", "true"}, {"recrutement_remunere", 1},
            {"rendement_promis_mois", "10"}, {"engagements", nullptr}, {"population_cible", 30.9},
            {"periodes",
                Json::array({"x",
                    {{"libelle", 3}, {"nouveaux", 2.7}, {"participants", "4"}, {"adhesions", "100"}, {"ventes", 50}},
                    7})}} << tolere;
        QTest::newRow("périodes qui ne sont pas une liste") << Json{{"nom", "X"}, {"produit_reel", true},
            {"periodes", Json::object()}} << AnalyseReseau{.nom = QStringLiteral("X"), .produitReel = true};
        // 1e300 does not fit in a qint64, where the conversion would be undefined behaviour in
        // C++, so the field keeps its default.
        QTest::newRow("population démesurée") << Json{{"population_cible", 1e300}} << AnalyseReseau();
        QTest::newRow("pas une carte") << Json::array({1, 2}) << AnalyseReseau();
    }
    void lectureJson()
    {
        QFETCH(Json, stocke);
        QFETCH(AnalyseReseau, attendu);
        QCOMPARE(AnalyseReseau::de(stocke), attendu);
    }

    void allerRetour()
    {
        // Each analysis is taken by value because the elements of a braced list are const and the
        // loop changes two fields.
        for (AnalyseReseau a : {exemplePonzi(), exempleVente(), AnalyseReseau()}) {
            a.engagements = 1500;
            a.rendementPromisMois = 2.5;
            const Json j = a.versJson();
            QCOMPARE(AnalyseReseau::de(j), a);
            // Through the stored text too, and with the keys in their order.
            QCOMPARE(AnalyseReseau::de(json::decoder(json::encoder(j))), a);
            std::vector<std::string> cles;
            for (auto it = j.begin(); it != j.end(); ++it)
                cles.push_back(it.key());
            // These keys are not in alphabetical order, so the check also requires a Json type
            // that keeps insertion order.
            QCOMPARE(cles,
                (std::vector<std::string>{"nom", "produit_reel", "recrutement_remunere", "rendement_promis_mois",
                    "engagements", "population_cible", "periodes"}));
            QVERIFY(j["population_cible"].is_number_integer());
        }
        QVERIFY(exemplePonzi().versJson()["periodes"][0]["nouveaux"].is_number_integer());
        // Amounts stay floating point in JSON even when whole, such as 1000.0, while head counts
        // are stored as integers.
        QVERIFY(exemplePonzi().versJson()["periodes"][0]["adhesions"].is_number_float());
    }

    void periodeSaisie_data()
    {
        QTest::addColumn<QStringList>("textes");
        QTest::addColumn<qint64>("nouveaux");
        QTest::addColumn<qint64>("participants");
        QTest::addColumn<double>("adhesions");
        QTest::addColumn<QString>("erreur");
        // A refused field reads as 0 but does not stop the others: adhesions is still 1500.5. Only
        // the first error is kept, so the "x" in the commissions field goes unmentioned.
        QTest::newRow("2.5 nouveaux → 3, −4 refusé")
            << QStringList{" Mois 1 ", "2.5", "-4", "1 500,5", "", "x", "", ""} << qint64(3) << qint64(0) << 1500.5
            << QStringLiteral("Participants en tout : indique un nombre positif.");
        QTest::newRow("lettres refusées, jamais lues 0")
            << QStringList{"M", "1", "2", "", "", "x", "", ""} << qint64(1) << qint64(2) << 0.0
            << QStringLiteral("Commissions et bonus payés : indique un nombre en chiffres (par exemple 12 ou 2,5).");
        // Both a comma and a point are accepted as decimal mark, and blank fields count as 0
        // without an error.
        QTest::newRow("moitié arrondie loin de zéro")
            << QStringList{"", "0,5", "1.49", "", "", "", "", ""} << qint64(1) << qint64(1) << 0.0 << QString();
        QTest::newRow("au-delà de 10^12 : refusé")
            << QStringList{"M", "1", "2", "", "", "2000000000000", "", ""} << qint64(1) << qint64(2) << 0.0
            << QStringLiteral("Commissions et bonus payés : nombre trop grand (au plus 1 000 000 000 000).");
        // 1e400 is beyond the range of a double, so it is refused with the same message as
        // letters, not with the one about size.
        QTest::newRow("infini : pas un nombre")
            << QStringList{"M", "1e400", "", "", "", "", "", ""} << qint64(0) << qint64(0) << 0.0
            << QStringLiteral("Nouveaux participants : indique un nombre en chiffres (par exemple 12 ou 2,5).");
    }
    void periodeSaisie()
    {
        QFETCH(QStringList, textes);
        QFETCH(qint64, nouveaux);
        QFETCH(qint64, participants);
        QFETCH(double, adhesions);
        QFETCH(QString, erreur);
        const risques::LecturePeriode l = risques::periodeDe(textes);
        QCOMPARE(l.periode.libelle, textes[0].trimmed());
        QCOMPARE(l.periode.nouveaux, nouveaux);
        QCOMPARE(l.periode.participants, participants);
        QCOMPARE(l.periode.adhesions, adhesions);
        QCOMPARE(l.erreur, erreur);
    }

    void etatEditeur()
    {
        // A new analysis with nothing typed.
        risques::EtatAnalyse e = risques::etatInitial(std::nullopt);
        AnalyseReseau a = risques::analyseDe(e);
        // A blank name is replaced by this default when the state is read, so an unnamed analysis
        // still has a title.
        QCOMPARE(a.nom, QStringLiteral("Système analysé"));
        QVERIFY(!a.produitReel && !a.recrutementRemunere && a.periodes.isEmpty());
        QCOMPARE(risques::libelleClasse(risques::analyserReseau(a).classe),
            QStringLiteral("Indéterminé : données insuffisantes"));
        // A stored one: 1500 shows as 1500.0, 0 and no population as blanks.
        AnalyseReseau stockee = exemplePonzi();
        stockee.engagements = 1500;
        stockee.rendementPromisMois = 0;
        e = risques::etatInitial(stockee);
        QCOMPARE(e.engagements, QStringLiteral("1500.0"));
        QCOMPARE(e.rendement, QString());
        QCOMPARE(e.population, QStringLiteral("30"));
        QCOMPARE(risques::analyseDe(e),
            (AnalyseReseau{.nom = stockee.nom,
                .recrutementRemunere = true,
                .engagements = 1500,
                .populationCible = 30,
                .periodes = stockee.periodes}));
        QCOMPARE(risques::textesPeriode(stockee.periodes[1], 2),
            (QStringList{"Mois", "10", "20", "1000.0", "0.0", "0.0", "200.0", "0.0"}));
        // The second argument is a position counted from 0, so 1 suggests "Mois 2". It only
        // matters for a new period: the stored one above keeps its own label "Mois" despite
        // position 2.
        QCOMPARE(risques::textesPeriode(std::nullopt, 1).first(), QStringLiteral("Mois 2"));
        // A population typed with a space reads as typed; letters or an
        // ambiguous "5.000" are said; a huge one is refused.
        e.population = QStringLiteral("1 000");
        QCOMPARE(risques::analyseDe(e).populationCible, qint64(1000));
        QVERIFY(risques::erreursDe(e).isEmpty());
        // A point followed by three digits could mean five or five thousand, so it is reported
        // instead of being guessed.
        e.population = QStringLiteral("5.000");
        QCOMPARE(risques::erreursDe(e),
            QStringList{risques::libellePopulation()
                + QStringLiteral(" : « 5.000 » est ambigu : écris 5000 sans séparateur de milliers.")});
        e.population = QStringLiteral("99999999999999999999");
        e.rendement = QStringLiteral("1e13");
        // The typed number is about 10^20, past the qint64 limit of about 9.2 × 10^18. Both
        // refused fields read as 0 and each adds its own error.
        QCOMPARE(risques::analyseDe(e).populationCible, qint64(0));
        QCOMPARE(risques::analyseDe(e).rendementPromisMois, 0.0);
        QCOMPARE(risques::erreursDe(e).size(), 2);
        QCOMPARE(risques::titrePeriode(stockee.periodes[1]), QStringLiteral("Mois · 10 nouveaux / 20"));
        // The amount shown as paid adds the commissions to the payments: 300 + 1200 = 1500.
        QCOMPARE(risques::sousTitrePeriode(periodeR(1, 1, 1500, 20000, 300, 1200)),
            QStringLiteral("Adhésions 1 500 · ventes 20 000 · payé 1 500"));
    }

    void listeStockee()
    {
        const Json liste = Json::array({Json{{"nom", "A"}}, Json{{"nom", "B"}}, Json{{"nom", "C"}}});
        // Without an index the new analysis goes to the front; with a valid one, as in the next
        // check, it replaces the entry at that place and the length stays 3.
        QCOMPARE(risques::listeApres(liste, std::nullopt, Json{{"nom", "N"}}),
            Json::array({Json{{"nom", "N"}}, Json{{"nom", "A"}}, Json{{"nom", "B"}}, Json{{"nom", "C"}}}));
        QCOMPARE(risques::listeApres(liste, 1, Json{{"nom", "B2"}}),
            Json::array({Json{{"nom", "A"}}, Json{{"nom", "B2"}}, Json{{"nom", "C"}}}));
        QCOMPARE(risques::listeApres(Json(), std::nullopt, Json{{"nom", "N"}}), Json::array({Json{{"nom", "N"}}}));
        // An index past the end must not lose the analysis: it is added and the list grows from 3
        // to 4.
        QCOMPARE(risques::listeApres(liste, 7, Json{{"nom", "N"}}).size(), size_t(4));
        QCOMPARE(risques::cle(QStringLiteral("o1")), QStringLiteral("analyses_reseau_o1"));
    }

    void rapport()
    {
        // The subtitle and the file name contain the current day, so the clock has to be fixed
        // before the report is built.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        const Json org = {{"nom", "AVEC Tujenge"}};
        AnalyseReseau a = exemplePonzi();
        DocNuvra d = risques::rapportRisque(org, a, risques::analyserReseau(a));
        QCOMPARE(d.titre, QStringLiteral("Analyse de risque économique"));
        QCOMPARE(d.sousTitre, QStringLiteral("Gains rapides · 15/03/2026"));
        QCOMPARE(d.orgNom, QStringLiteral("AVEC Tujenge"));
        QCOMPARE(d.fichier, QStringLiteral("Analyse de risque - Gains rapides - 2026-03-15"));
        QVERIFY(d.avecExcel);
        QVERIFY(!d.estRecu);
        QCOMPARE(d.blocs.size(), 4);
        // This reference points into d.blocs, so it must not be used once d is assigned the second
        // report below.
        const BlocDoc &c = d.blocs[0];
        QCOMPARE(c.titre, QStringLiteral("Conclusion"));
        QCOMPARE(c.lignes.size(), 5);
        QCOMPARE(c.lignes[0].valeur, QStringLiteral("B · Système de Ponzi"));
        QVERIFY(c.lignes[0].gras && c.lignes[0].enRouge);
        QCOMPARE(c.lignes[1].valeur, QStringLiteral("100 %"));
        QVERIFY(c.lignes[1].enRouge);
        QCOMPARE(c.lignes[2].valeur, QStringLiteral("0 %"));
        QVERIFY(c.lignes[2].enRouge);
        QCOMPARE(c.lignes[3].valeur, QStringLiteral("200"));
        QCOMPARE(c.lignes[4].valeur, QStringLiteral("cessation de paiement au mois 10"));
        QVERIFY(c.lignes[4].enRouge);
        // One note per warning: these are the eight that exempleDuRecrutementPaye() lists for the
        // same scheme.
        QCOMPARE(d.blocs[1].notes.size(), 8);
        QCOMPARE(d.blocs[2].rangees.size(), 2);
        QCOMPARE(d.blocs[2].rangees[1], (QStringList{"Mois", "10", "20", "1 000", "0", "0", "200"}));
        QCOMPARE(d.blocs[3].notes.size(), 3);
        QVERIFY(d.blocs[3].notes[0].startsWith(QStringLiteral("Mécanisme manifestement frauduleux : Nuvra refuse")));

        // No period and no alert: the table keeps its header, the alerts
        // block says there is none, and the fraud note is left out.
        AnalyseReseau vide;
        vide.nom = QStringLiteral("Système analysé");
        vide.produitReel = true;
        d = risques::rapportRisque(Json::object(), vide, risques::analyserReseau(vide));
        QCOMPARE(d.orgNom, QString());
        QCOMPARE(d.blocs[0].lignes[4].valeur, QStringLiteral("la caisse tient"));
        QVERIFY(!d.blocs[0].lignes[0].enRouge);
        QCOMPARE(d.blocs[1].notes, QStringList{QStringLiteral("Aucune alerte avec les données saisies.")});
        // The seven headings match the seven cells of the row checked above; a column added to one
        // must be added to the other.
        QCOMPARE(d.blocs[2].entetes.size(), 7);
        QVERIFY(d.blocs[2].rangees.isEmpty());
        QCOMPARE(d.blocs[3].notes.size(), 2);
        // Returns to real time so that the fixed date does not reach code that runs later in the
        // same process.
        Horloge::reel();
    }
};

// A core application is enough here, since the reports are only built as data and never rendered,
// so the tests need no display.
QTEST_GUILESS_MAIN(TestRisques)
#include "tst_risques.moc"
