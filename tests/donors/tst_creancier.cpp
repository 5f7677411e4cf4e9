// A private lender's indicators per currency and its loans to follow, the
// percentages written from them, the creditor's sheet, the checks of a
// capital movement and the dashboard document.

#include "base/horloge.h"
#include "base/lignes_compactes.h"
#include "core/donnees_org.h"
#include "donors/creancier.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "engine/echeancier_credit.h"
#include "support/principal.h"

#include <QtTest>

using namespace creancier;

namespace {

// The expected figures hang on this moment. The third line of L1 falls due on 20 May 2026, the
// same day, so it counts as not yet due; a later date would change the amounts due as well as the
// days late.
const QDateTime kMaintenant(QDate(2026, 5, 20), QTime(10, 0));

// Builds one movement with its amount in whole currency units, unlike the schedule lines below,
// which use minor units. Without a loan the credit_id key is left out entirely rather than set to
// null, so movements such as an apport or an expense look like rows tied to no loan.
Json mv(const char *type, double montant, const char *credit = nullptr, const char *devise = "USD")
{
    Json m{{"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", "2026-03-01"}};
    if (credit)
        m["credit_id"] = credit;
    return m;
}

// Capital and interest per line, in minor units at 2 decimals.
Json echeancier(QList<LigneEch> lignes)
{
    return echeancier_credit::echeancierJson(
        2, QStringLiteral("mensuelle"), lignes, QStringLiteral("fixe"), QStringLiteral("classique"));
}

// The three capital lines add up to the loan: 350 + 350 + 300 = 1000, with 50 of interest on each.
// At kMaintenant two lines are past due, which makes 800 due on this loan.
Json l1()
{
    return Json{{"id", "L1"}, {"membre_id", "m1"}, {"devise_code", "USD"}, {"capital", 1000},
        {"date_octroi", "2026-02-20"}, {"statut", "en_cours"},
        {"echeancier",
            echeancier({LigneEch{1, QDate(2026, 3, 20), 35000, 5000, 0},
                LigneEch{2, QDate(2026, 4, 20), 35000, 5000, 0}, LigneEch{3, QDate(2026, 5, 20), 30000, 5000, 0}})}};
}

// A loan with a single due date and no schedule, so what is due comes from its capital and its
// rate: 2000 at 10 gives the 2200 of arrears expected for L2. The grant date is fixed before the
// earliest due date used in these tests.
Json sansEcheancier(const char *id, const char *membre, double capital, double taux, const char *echeance,
    const char *statut = "en_cours", const char *devise = "USD")
{
    return Json{{"id", id}, {"membre_id", membre}, {"devise_code", devise}, {"capital", capital}, {"taux", taux},
        {"echeance", echeance}, {"statut", statut}, {"date_octroi", "2025-12-01"}};
}

// L3 has no disbursement among the movements of scenarioMouvements. It therefore adds nothing to
// the indicators, yet it still appears in the list of loans to follow. Adding a disbursement for
// it would change both.
Json scenarioPrets()
{
    return Json::array({l1(), sansEcheancier("L2", "m2", 2000, 10, "2026-01-10", "impaye"),
        sansEcheancier("L3", "m3", 500, 0, "2026-05-10")});
}

// Mixes movements that name a loan with others that do not, and adds two CDF transfers that cancel
// out. The two penalties, 20 on L2 and 5 on no loan, tell cash apart from the income of the loans.
Json scenarioMouvements()
{
    Json l = Json::array({mv("apport_capital", 5000), mv("retrait_capital", 500), mv("decaissement_credit", 1000, "L1"),
        mv("decaissement_credit", 2000, "L2"), mv("remboursement_capital", 300, "L1"),
        mv("remboursement_interet", 50, "L1"), mv("interet_retard", 10, "L1"), mv("frais_credit", 15, "L2"),
        mv("penalite", 20, "L2"), mv("penalite", 5), mv("depense", 40), mv("transfert_entree", 100, nullptr, "CDF"),
        mv("transfert_sortie", 100, nullptr, "CDF")});
    // A fine that is due but not paid is no cash: counting it would turn the expected 1860
    // available into 1867.
    Json amende = mv("amende_due", 7);
    amende["membre_id"] = "m1";
    l.push_back(amende);
    return l;
}

// Stands for the callback that gives the number of decimals of a currency; here the answer is 2
// whatever the code, CDF included.
int deux(const QString &)
{
    return 2;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// that shares the rest of its name. The columns are fetched by name, so a renamed column must be
// renamed in both slots.
class TestCreancier : public QObject
{
    Q_OBJECT

private slots:
    // Called before each test and each data row, so code that reads the clock by itself agrees
    // with the kMaintenant passed as an argument.
    void init() { Horloge::fixer(kMaintenant); }
    void cleanup() { Horloge::reel(); }

    void scenario()
    {
        const Json prets = scenarioPrets();
        const Json mouvements = scenarioMouvements();
        // Reference result from the plain rows. The other ways in are compared with it as whole
        // values, so the detailed checks below need to be made only once.
        const Indicateurs t = tableauCreancier(prets, mouvements, deux, kMaintenant);
        // Through a bundle, which reads its loans once: the same figures,
        // whether the states are kept or each dropped once added.
        const DonneesOrg bundle(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        QCOMPARE(tableauCreancier(bundle, deux, kMaintenant), t);
        QCOMPARE(tableauCreancier(portefeuille(bundle, deux, kMaintenant), mouvements, kMaintenant), t);
        QCOMPARE(t.size(), 1); // CDF nets to nothing
        const IndicCreancier &u = t[0];
        QCOMPARE(u.devise, QStringLiteral("USD"));
        // Cash in less cash out: 5000 - 500 - 1000 - 2000 leaves 1500, then 300 + 50 + 10 + 15 +
        // 20 + 5 comes back and the expense of 40 goes out, which gives 1860. The penalty without
        // a loan counts here.
        QCOMPARE(u.disponible, 1860.0);
        // 800 from the two past lines of L1 plus 2200 from L2. The 500 of L3, never disbursed, is
        // not in it.
        QCOMPARE(u.du, 3000.0);
        // 300 of capital and 50 of interest on L1, plus the fee of 15 on L2. The late interest of
        // 10 and the penalties stay out, as they answer to no scheduled amount. 365 / 3000 then
        // gives 12.2 %.
        QCOMPARE(u.payeSurDu, 365.0);
        QCOMPARE(pourcent(tauxRemboursement(u)), QStringLiteral("12.2 %"));
        // Capital alone, without interest: 1000 - 300 on L1 and the whole 2000 on L2.
        QCOMPARE(u.capitalRestant, 2700.0);
        // 450 on L1 and 2200 on L2. This is not du less payeSurDu, which would be 2635: the fee of
        // 15 counts as paid but does not lower the arrears of L2.
        QCOMPARE(u.impayes, 2650.0);
        // Both loans are more than 30 days late, at 61 and 130 days, so the whole remaining
        // capital of 2700 is at risk and not just the part in arrears.
        QCOMPARE(pourcent(risque30(u)), QStringLiteral("100.0 %"));
        QCOMPARE(u.douteux, 1);
        QCOMPARE(u.capitalDouteux, 2000.0);
        // Agrees with (60 of interest + 20 of penalties) / 4500 of own funds = 1.78 %, shown with
        // one decimal.
        QCOMPARE(pourcent(rentabilite(u)), QStringLiteral("1.8 %"));
        // Contributions less withdrawals, 5000 - 500; the result of the loans does not enter.
        QCOMPARE(fondsPropres(u), 4500.0);
        QCOMPARE(u.debiteurs, 2);
        QCOMPARE(u.enRetard, 2);
        // Equals the penalty that names L2; with the 5 that names no loan it would be 25. The
        // interest checked next is 50 of ordinary and 10 of late interest.
        QCOMPARE(u.penalites, 20.0);
        QCOMPARE(u.interets, 60.0);

        // The longest delay comes first. L1 counts from its oldest line not fully paid: 350
        // received against the 400 due on 20 March leaves that line open, hence 61 days and not
        // the 30 of the April line.
        const QList<Creance> c = creancesASuivre(prets, mouvements, deux, kMaintenant);
        QStringList ordre;
        for (const Creance &x : c)
            ordre << json::valeurTexte(x.credit, "id") + QLatin1Char(':') + QString::number(x.etat.joursRetard());
        QCOMPARE(ordre, (QStringList{"L2:130", "L1:61", "L3:10"}));
        // Field by field, the list read from the bundle must match the one from the rows, in the
        // same order.
        for (const QList<Creance> &parBundle :
            {creancesASuivre(bundle, deux, kMaintenant), creancesASuivre(portefeuille(bundle, deux, kMaintenant))}) {
            // Must stay before the loop: a failed QCOMPARE returns from the test, so the indexes
            // below cannot run past a shorter list.
            QCOMPARE(parBundle.size(), c.size());
            for (qsizetype i = 0; i < c.size(); ++i) {
                QCOMPARE(json::valeurTexte(parBundle[i].credit, "id"), json::valeurTexte(c[i].credit, "id"));
                QCOMPARE(parBundle[i].jours, c[i].jours);
                QCOMPARE(parBundle[i].etat.reste, c[i].etat.reste);
                QCOMPARE(parBundle[i].etat.exigible, c[i].etat.exigible);
                QCOMPARE(parBundle[i].etat.periodesRetard, c[i].etat.periodesRetard);
            }
        }
        // The arrears include interest, 2000 + 200. The doubtful mention appears for L2 but not
        // for L1, which is 61 days late and still en_cours.
        QCOMPARE(
            resumeCreance(c[0]), QStringLiteral("Arriéré 2 200,00 USD · 130 jour(s) de retard · créance douteuse"));
        QCOMPARE(resumeCreance(c[1]), QStringLiteral("Arriéré 450,00 USD · 61 jour(s) de retard"));

        // The member name given for m2 begins with an equals sign on purpose: the row must carry
        // it unchanged. L1 and L3 belong to members missing from this map, so the document has to
        // cope with unknown names.
        const DocNuvra doc = document(Json{{"nom", "Prêts Kivu"}}, t, c, {{"m2", "=Kasongo"}}, deux,
            Json{{"nom", "Jean Kasongo"}, {"statut", "entreprise"}}, kMaintenant.date());
        QCOMPARE(doc.titre, QStringLiteral("Tableau de bord du créancier"));
        QCOMPARE(doc.sousTitre, QStringLiteral("Situation au 20/05/2026"));
        QCOMPARE(doc.blocs[0].lignes[1].valeur, QStringLiteral("Entreprise"));
        QCOMPARE(doc.blocs[1].titre.value_or(QString()), QStringLiteral("En USD"));
        QVERIFY(doc.texte().contains(QStringLiteral("Débiteurs actifs")));
        // First row because L2 leads the list of loans to follow; its last cell holds the state in
        // words.
        QCOMPARE(doc.blocs[2].rangees[0], (QStringList{"=Kasongo", "2 200,00 USD", "130", "douteuse"}));
        QVERIFY(doc.avecExcel && !doc.estRecu);
    }

    // One loan at a time against a disbursement, the cash of an apport.
    void bords_data()
    {
        QTest::addColumn<Json>("pret");
        QTest::addColumn<Json>("mouvements"); // beside the disbursement of the loan
        QTest::addColumn<QString>("attendu"); // du/paye/soldes/par30/douteux/enRetard
        const Json l = Json::array();
        // A due date equal to today is neither due nor late, so all six figures stay at 0 even
        // though the loan is disbursed and unpaid.
        QTest::newRow("ligne due aujourd'hui hors du")
            << sansEcheancier("X", "m1", 100, 0, "2026-05-20") << l << "0/0/0/0/0/0";
        QTest::newRow("due hier comptée") << sansEcheancier("X", "m1", 100, 0, "2026-05-19") << l << "100/0/0/0/0/1";
        // Of the 150 received only the 100 due is counted. Without that cap the repayment rate
        // would reach 150 %.
        QTest::newRow("payé d'avance plafonné")
            << sansEcheancier("X", "m1", 100, 0, "2026-05-19") << Json::array({mv("remboursement_capital", 150, "X")})
            << "100/100/1/0/0/0";
        // A loan closed by its status with 40 received out of 100 keeps its whole due in the rate,
        // so closing it cannot improve the figure. It counts as settled and is no longer late.
        QTest::newRow("soldé compte son dû") << sansEcheancier("X", "m1", 100, 0, "2026-05-10", "solde")
                                             << Json::array({mv("remboursement_capital", 40, "X")}) << "100/40/1/0/0/0";
        // These two rows hold the limit of the 30-day risk: day 30 is still outside, day 31 brings
        // in the whole remaining capital.
        QTest::newRow("30 jours") << sansEcheancier("X", "m1", 100, 0, "2026-04-20") << l << "100/0/0/0/0/1";
        QTest::newRow("31 jours") << sansEcheancier("X", "m1", 100, 0, "2026-04-19") << l << "100/0/0/100/0/1";
        // At exactly 90 days the status decides: an en_cours loan is not doubtful, while the same
        // loan marked impaye in the next row is. From day 91 the delay is enough by itself.
        QTest::newRow("90 jours") << sansEcheancier("X", "m1", 100, 0, "2026-02-19") << l << "100/0/0/100/0/1";
        QTest::newRow("90 jours impayé") << sansEcheancier("X", "m1", 100, 0, "2026-02-19", "impaye") << l
                                         << "100/0/0/100/1/1";
        QTest::newRow("91 jours") << sansEcheancier("X", "m1", 100, 0, "2026-02-18") << l << "100/0/0/100/1/1";
    }
    void bords()
    {
        QFETCH(Json, pret);
        QFETCH(Json, mouvements);
        QFETCH(QString, attendu);
        // Needed in each row, because a loan that was never disbursed would leave the indicators
        // empty. It lands after the repayments in the list, so the result must not depend on the
        // order of the movements.
        mouvements.push_back(mv("decaissement_credit", 100, "X"));
        const Indicateurs t = tableauCreancier(Json::array({pret}), mouvements, deux, kMaintenant);
        QCOMPARE(tableauCreancier(DonneesOrg(Json{{"cr", Json::array({pret})}, {"mv", mouvements}}, Json::object()),
                     deux, kMaintenant),
            t);
        QCOMPARE(t.size(), 1);
        const IndicCreancier &i = t[0];
        // Joining the six figures into one text makes a failure show them together, in the order
        // announced by the column comment.
        const QString vu = QStringList{QString::number(i.du), QString::number(i.payeSurDu), QString::number(i.soldes),
            QString::number(i.par30), QString::number(i.douteux), QString::number(i.enRetard)}
                               .join(QLatin1Char('/'));
        QCOMPARE(vu, attendu);
        // A row with nothing due may have no rate at all; value_or(0) lets it through and leaves
        // the ceiling of 100 for the others.
        QVERIFY(tauxRemboursement(i).value_or(0) <= 100);
    }

    // The same figures from the rows and through a bundle, which reads the
    // movements as typed columns and each loan's own movements once: loans
    // named by numbers or texts, currencies interleaved, amounts that cannot
    // be read, and the movements as a block of rows.
    void memesChiffres_data()
    {
        QTest::addColumn<Json>("prets");
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<double>("payeSurDu"); // of the first currency (an amount as a text reads 0)

        // A movement naming its loan by the text of its id counts as paid,
        // as one naming it by the same value.
        Json sept = sansEcheancier("x", "m1", 100, 0, "2026-04-01");
        // This loan has a number as its id while the other has the text "8". The movements below
        // name each of them both ways, so number and text must meet in both directions.
        sept["id"] = 7;
        Json ids = Json::array({mv("decaissement_credit", 100), mv("decaissement_credit", 50, "8"),
            mv("remboursement_capital", 30, "7"), mv("remboursement_capital", 20), mv("remboursement_interet", 5),
            mv("frais_credit", 2, "8"), mv("penalite", 4)});
        // Replaced after the fact because mv takes the loan id as text only.
        ids[0]["credit_id"] = 7;
        ids[3]["credit_id"] = 7;
        ids[4]["credit_id"] = 8;
        ids[6]["credit_id"] = 7;
        // 30 + 20 paid on loan 7 and 5 + 2 on loan 8 make 57; the penalty of 4 is left out.
        // Matching by strict value would lose the 30 and the 5.
        QTest::newRow("ids nombres et textes")
            << Json::array({sept, sansEcheancier("8", "m2", 50, 0, "2026-04-01")}) << ids << 57.0;

        // Amounts in three scales, 0, 2 and 3 decimals, alternate so that a total kept in the
        // wrong currency or scale shows up. The first currency has 350 + 50 on L1 and 40 on the
        // settled loan S, which is 440; the late interest of 3 does not count.
        QTest::newRow("devises mêlées")
            << Json::array({l1(), sansEcheancier("C", "m2", 70000, 0, "2026-04-01", "en_cours", "XAF"),
                   sansEcheancier("T", "m3", 1.5, 0, "2026-05-01", "en_cours", "TND"),
                   sansEcheancier("S", "m1", 40, 0, "2026-03-01", "solde")})
            << Json::array({mv("apport_capital", 5000), mv("apport_capital", 90000, nullptr, "XAF"),
                   mv("decaissement_credit", 1000, "L1"), mv("decaissement_credit", 70000, "C", "XAF"),
                   mv("decaissement_credit", 1.5, "T", "TND"), mv("decaissement_credit", 40, "S"),
                   mv("remboursement_capital", 350, "L1"), mv("remboursement_capital", 20000, "C", "XAF"),
                   mv("remboursement_interet", 50, "L1"), mv("remboursement_capital", 0.75, "T", "TND"),
                   mv("interet_retard", 3, "L1"), mv("remboursement_capital", 40, "S"),
                   mv("penalite", 1000, "C", "XAF"), mv("retrait_capital", 100), mv("depense", 12, nullptr, "TND"),
                   mv("amende_due", 9, nullptr, "XAF"), mv("transfert_entree", 100, nullptr, "CDF")})
            << 440.0;

        // Damage on the loan side: the capital is a word and the second schedule line has its
        // capital as text. The list below also holds a loan with no id.
        Json abime = l1();
        abime["capital"] = "mille";
        abime["echeancier"]["lignes"][1]["capital"] = "350";
        Json sansMontant = mv("remboursement_capital", 0, "L1");
        sansMontant.erase("montant");
        Json texte = mv("remboursement_interet", 0, "L1");
        texte["montant"] = "50";
        Json typeNombre = mv("depense", 3);
        typeNombre["type"] = 4;
        Json deviseNombre = mv("apport_capital", 8);
        deviseNombre["devise_code"] = 5;
        // Of the payments on L1 only the 350 written as a number counts: the row without an amount
        // adds nothing and the text "50" reads 0. Rows with a numeric type or currency, a bare
        // string and a row without a type must be tolerated alike by each way of reading.
        QTest::newRow("montants abîmés") << Json::array({abime, Json{{"capital", 5}}})
                                         << Json::array({mv("decaissement_credit", 1000, "L1"),
                                                mv("remboursement_capital", 350, "L1"), sansMontant, texte, typeNombre,
                                                deviseNombre, Json("pas une ligne"), Json{{"montant", "x"}}})
                                         << 350.0;
    }
    void memesChiffres()
    {
        QFETCH(Json, prets);
        QFETCH(Json, mouvements);
        QFETCH(double, payeSurDu);
        // Decimals that differ by currency, unlike deux, so that a path applying a single scale to
        // the whole table would disagree.
        const auto selonDevise = [](const QString &c) { return c == u"XAF" ? 0 : c == u"TND" ? 3 : 2; };
        const Indicateurs t = tableauCreancier(prets, mouvements, selonDevise, kMaintenant);
        // Guards the t[0] read just after.
        QVERIFY(!t.isEmpty());
        QCOMPARE(t[0].payeSurDu, payeSurDu);
        // The same movements in block form, read through Lignes; the result must not depend on how
        // the rows are stored.
        const Json bloc = compact::enBloc(mouvements);
        QCOMPARE(tableauCreancier(prets, Lignes(bloc), selonDevise, kMaintenant), t);
        const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        QCOMPARE(tableauCreancier(d, selonDevise, kMaintenant), t);
        // Again from what the bundle kept.
        QCOMPARE(tableauCreancier(d, selonDevise, kMaintenant), t);
        QCOMPARE(tableauCreancier(portefeuille(d, selonDevise, kMaintenant), mouvements, kMaintenant), t);
    }

    // Debtors are people and not loans: m1 owes A and B in USD and counts once there, then once
    // more in CDF for C. The due dates lie ahead, so a debtor need not be late to be counted.
    void debiteursEtDevises()
    {
        const Json prets = Json::array(
            {sansEcheancier("A", "m1", 100, 0, "2026-06-20"), sansEcheancier("B", "m1", 50, 0, "2026-06-20"),
                sansEcheancier("C", "m1", 70, 0, "2026-06-20", "en_cours", "CDF")});
        const Json mouvements = Json::array({mv("decaissement_credit", 100, "A"), mv("decaissement_credit", 50, "B"),
            mv("decaissement_credit", 70, "C", "CDF")});
        const Indicateurs t = tableauCreancier(prets, mouvements, deux, kMaintenant);
        QCOMPARE(t.size(), 2);
        QCOMPARE(indicDe(t, "USD")->debiteurs, 1);
        QCOMPARE(indicDe(t, "CDF")->debiteurs, 1);

        // Only an expense: the currency shows, in the red.
        const Indicateurs d = tableauCreancier(
            Json::array(), Json::array({mv("depense", 12, nullptr, "EUR"), mv("amende_due", 3)}), deux, kMaintenant);
        // The unpaid fine is in USD and opens no line for that currency, so EUR stands alone.
        QCOMPARE(d.size(), 1);
        QCOMPARE(d[0].devise, QStringLiteral("EUR"));
        QCOMPARE(d[0].disponible, -12.0);
    }

    void pourcentages_data()
    {
        QTest::addColumn<double>("taux");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("signale");
        // The limit is 95: just below is flagged, 95.0 itself is not.
        QTest::newRow("94.9") << 94.9 << false << "94.9 %" << true;
        QTest::newRow("95.0") << 95.0 << false << "95.0 %" << false;
        QTest::newRow("97.5") << 97.5 << false << "97.5 %" << false;
        // The 0.0 is ignored because absent is true. A missing rate is written as a dash and not
        // flagged, whereas a real rate of 0 would fall below the limit.
        QTest::newRow("aucun") << 0.0 << true << "—" << false;
    }
    void pourcentages()
    {
        QFETCH(double, taux);
        QFETCH(bool, absent);
        QFETCH(QString, texte);
        QFETCH(bool, signale);
        const std::optional<double> t = absent ? std::nullopt : std::optional<double>(taux);
        QCOMPARE(pourcent(t), texte);
        QCOMPARE(tauxSignale(t), signale);
        // Independent of the row: for profitability a missing value is not flagged and a slightly
        // negative one is.
        QVERIFY(!rentabiliteSignalee(std::nullopt));
        QVERIFY(rentabiliteSignalee(-0.1));
    }

    void retrait_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("refus");
        QTest::newRow("exactement") << 1860.0 << "";
        // An excess of 0.000005 is far below one cent and is accepted, so rounding noise in a
        // double does not block the withdrawal of the full balance. One whole cent more is refused
        // in the next row.
        QTest::newRow("à un cent-millième près") << 1860.000005 << "";
        QTest::newRow("au-delà") << 1860.01 << "Retrait impossible : seulement 1 860,00 USD disponibles.";
    }
    void retrait()
    {
        QFETCH(double, montant);
        QFETCH(QString, refus);
        // An absent refusal means the withdrawal is allowed; it is mapped to an empty text to fit
        // the column.
        QCOMPARE(refusRetrait(montant, 1860, "USD", 2).value_or(QString()), refus);
    }

    // The donor loans still owed, per donor and currency: a loan less its
    // repayments, never below 0; a grant is owed to no one; a donor without
    // its id in the details is known by its fund; a creditor's capital is
    // no debt of the money expected.
    void dettesDesBailleurs()
    {
        const auto du = [](const char *type, double montant, const char *devise, Json details, const char *fonds) {
            Json m = mv(type, montant, nullptr, devise);
            m["details"] = std::move(details);
            m["fonds_id"] = fonds;
            return m;
        };
        const Json espoir{{"bailleur_id", "b1"}, {"bailleur", "Fondation Espoir"}};
        const Json kivu{{"bailleur_id", "b2"}, {"bailleur", "Banque Kivu"}};
        // Kivu ends with no debt: its grant of 9000 is no loan, and repayments of 500 + 300 exceed
        // the 300 borrowed, so it is missing from the result instead of showing -500.
        const Json mouvements{du("pret_recu", 50000, "CDF", espoir, "f1"),
            du("remboursement_bailleur", 4416.67, "CDF", espoir, "f1"), du("pret_recu", 100.5, "USD", espoir, "f1"),
            du("subvention_recue", 9000, "CDF", kivu, "f2"), du("remboursement_bailleur", 500, "CDF", kivu, "f2"),
            du("pret_recu", 1000, "CDF", Json::object(), "f3"),
            du("remboursement_bailleur", 400, "CDF", Json::object(), "f3"), du("pret_recu", 300, "CDF", kivu, "f2"),
            du("remboursement_bailleur", 300, "CDF", kivu, "f2"), mv("apport_capital", 7000, nullptr, "CDF"),
            mv("epargne", 800, nullptr, "CDF")};
        // USD gets 3 decimals here so that the callback is seen to be used: 100.5 must become
        // 100500 and not 10050.
        const auto decimales = [](const QString &c) { return c == u"USD" ? 3 : 2; };
        // Amounts come back in minor units: 50000 - 4416.67 = 45583.33 gives 4558333. The fund f3
        // carries no donor details, so its 1000 - 400 = 600 is listed under the general label. The
        // list comparison also checks the order.
        QCOMPARE(dettesPreteurs(VueDonnees(Json{{"mv", mouvements}}).mv, decimales),
            (QList<DettePreteur>{{QStringLiteral("CDF"), QStringLiteral("Fondation Espoir"), 4558333},
                {QStringLiteral("USD"), QStringLiteral("Fondation Espoir"), 100500},
                {QStringLiteral("CDF"), QStringLiteral("Bailleur"), 60000}}));
    }

    void fiche()
    {
        const Json org{{"nom", "Prêts Kivu"}, {"variante", "Entreprise"}, {"devise_reference", "CDF"}};
        // No sheet: the organisation's name, the status to set, the variante proposed.
        QCOMPARE(titreFiche(ficheDe(Json::object()), org), QStringLiteral("Prêts Kivu"));
        // A sheet that is text and not an object is treated as no sheet at all.
        QCOMPARE(sousTitreFiche(ficheDe(Json{{"creancier", "texte"}})), QStringLiteral("Statut à préciser"));
        SaisieFiche s = saisieInitiale(Json::object(), org);
        QCOMPARE(s.nom, QStringLiteral("Prêts Kivu"));
        // The variante is matched without regard to case, "Entreprise" giving "entreprise"; an
        // unrelated one such as "banque" falls back to "particulier".
        QCOMPARE(s.statut, QStringLiteral("entreprise"));
        QCOMPARE(statutInitial(Json::object(), Json{{"variante", "banque"}}), QStringLiteral("particulier"));

        s.nom = QStringLiteral("  Jean Kasongo ");
        s.telephone = QStringLiteral(" 0990 ");
        s.adresse = QStringLiteral(" Goma ");
        s.identifiant = QStringLiteral(" RCCM 12 ");
        // Writing the sheet replaces the old creancier entry, trims each typed text and leaves the
        // other settings, here devise, as they were.
        const Json cfg = cfgAvecFiche(Json{{"devise", "CDF"}, {"creancier", {{"nom", "ancien"}}}}, s);
        QCOMPARE(cfg["devise"], Json("CDF"));
        QCOMPARE(cfg["creancier"],
            (Json{{"nom", "Jean Kasongo"}, {"statut", "entreprise"}, {"telephone", "0990"}, {"adresse", "Goma"},
                {"identifiant", "RCCM 12"}}));
        // The address is stored but does not appear in this subtitle.
        QCOMPARE(sousTitreFiche(cfg["creancier"]), QStringLiteral("Entreprise · 0990 · RCCM 12"));
        QCOMPARE(titreFiche(cfg["creancier"], org), QStringLiteral("Jean Kasongo"));
    }

    void devisesEtLigne()
    {
        const Json org{{"devise_reference", "CDF"}};
        InfoDevises d(QStringList{"CDF", "USD"}, {}, {}, Json::array());
        // USD is chosen when it is among the currencies, even though the organisation's reference
        // is CDF.
        QCOMPARE(deviseInitiale(devisesCapital(&d, org)), QStringLiteral("USD"));
        // Without currency information the list shrinks to the reference currency, and to USD when
        // that is missing too.
        QCOMPARE(devisesCapital(nullptr, org), QStringList{"CDF"});
        QCOMPARE(devisesCapital(nullptr, Json::object()), QStringList{"USD"});

        // The false flag makes a withdrawal. The category is added beside the canal already in the
        // details, and the note is trimmed.
        const Json l = ligneCapital("i1", "o1", QStringLiteral("k1"), false, "USD", 500, "u1",
            Json{{"canal", "especes"}}, "  reprise  ", "2026-05-20");
        QCOMPARE(l["type"], Json("retrait_capital"));
        QCOMPARE(l["membre_id"], Json(nullptr));
        QCOMPARE(l["caisse_id"], Json("k1"));
        QCOMPARE(
            l["details"], (Json{{"canal", "especes"}, {"categorie", "Retrait du créancier"}, {"note", "reprise"}}));
        // With no cash box the key is absent rather than null, and a note of blanks is not written
        // at all.
        const Json a =
            ligneCapital("i2", "o1", std::nullopt, true, "USD", 5000, "u1", Json::object(), " ", "2026-05-20");
        QVERIFY(!a.contains("caisse_id"));
        QCOMPARE(a["details"], (Json{{"categorie", "Fonds propres du créancier"}}));
    }
};

NUVRA_TEST_MAIN(TestCreancier)
#include "tst_creancier.moc"
