/*
 * Checks how a loan's state is computed from its stored row, its movements and a reference moment:
 * what remains due, late periods, days late, penalties and the spread of payments over
 * instalments. Small builders make loan and movement rows in JSON; the tests alter them, call
 * credits::etatCredit and compare balances worked out by hand. Loans with a single due day and
 * loans with a schedule are both covered. The last tests compare ways of calling the same
 * computation: copied row, shared row, and row read once beforehand. A fixed clock and a fixed
 * time zone keep the day counts repeatable.
 */
#include "base/horloge.h"
#include "engine/credits_etat.h"
#include "engine/pret_lu.h"

#include "support/resume_etat.h"

#include <QtTest>

namespace {
QDateTime jourA(int a, int m, int j, int h = 12)
{
    // The value is in local time, so it depends on the zone set in initMain. Noon, the default
    // hour, stays far from midnight and from the night hour at which the clocks change.
    return QDateTime(QDate(a, m, j), QTime(h, 0));
}
// The default loan "c1" is the id used by both loan builders below, so a movement belongs to them
// unless another id is passed.
Json mvt(const char *type, double montant, const char *date, const char *credit = "c1")
{
    return Json{{"credit_id", credit}, {"type", type}, {"montant", montant}, {"date_mouvement", date}};
}
Json sansEcheancier()
{
    // There is no "echeancier" key, so the loan has one due day, 31 January. A flat 10 % of 100000
    // gives the 10000 of interest the tests expect, and taux_retard 2 adds 2000 for each late
    // period on the full capital.
    return Json{{"id", "c1"}, {"capital", 100000}, {"taux", 10}, {"periodicite", "mensuel"}, {"echeance", "2024-01-31"},
        {"date_octroi", "2024-01-01"}, {"statut", "en_cours"}, {"garantie", {{"taux_retard", 2}}}};
}
// Builds a loan of 1200 in three instalments of 400, due 1 February, 1 March and 1 April 2024. The
// list must hold at least three interest amounts, because it is read by index without a length
// check. The method chosen decides what an early repayment does to later interest.
Json troisLignes(const char *methode, QList<qint64> interets)
{
    QList<LigneEch> l;
    for (int i = 0; i < 3; ++i)
        l.push_back(LigneEch{i + 1, QDate(2024, 2 + i, 1), 400, interets[i], 0});
    return Json{{"id", "c1"}, {"capital", 1200}, {"taux", 3}, {"date_octroi", "2024-01-01"},
        {"echeancier",
            echeancier_credit::echeancierJson(
                0, QStringLiteral("mensuelle"), l, QString::fromLatin1(methode), QStringLiteral("degressif"))},
        {"garantie", {{"taux_retard", 3}}}};
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". init and cleanup surround every row, so a clock moved by one test does not leak
// into the next.
class TestEtatCredit : public QObject
{
    Q_OBJECT
public:
    // Days late must not depend on a change of clock time in between: the
    // tests run in a zone that has one (last Sunday of March). Set before the
    // application starts, and only for this test (its program runs others).
    static void initMain()
    {
        qputenv("TZ", "Europe/Paris");
        // Makes the C library read TZ again; changing the variable alone may leave an already
        // loaded zone in use.
        tzset();
    }

private slots:
    void init() { Horloge::fixer(jourA(2024, 3, 5)); }
    void cleanup() { Horloge::reel(); }

    void sansEcheancier_data()
    {
        QTest::addColumn<Json>("garantie");
        QTest::addColumn<Json>("mouvements");
        // A Soldes lists, in order, capital, interest, late interest, penalty and fees.
        QTest::addColumn<Soldes>("reste");
        const Json rien = Json::array();
        // Paid before the due day of 31 January, so 60000 of capital is what becomes late.
        const Json avant = Json::array({mvt("remboursement_capital", 40000, "2024-01-15")});
        // Two late periods at 2 % of 100000 make the 4000 of late interest.
        QTest::newRow("aucun mouvement") << Json{{"taux_retard", 2}} << rien << Soldes{100000, 10000, 4000, 0, 0};
        // Late interest rests on the capital unpaid at the due day: 2 % of 60000 over 2 periods is
        // 2400. The 30000 paid on 20 February lowers the capital to 30000 but not that base, and
        // the 999 of loan "autre" is left out.
        QTest::newRow("paiement apres l'echeance ne reduit pas le retard")
            << Json{{"taux_retard", 2}}
            << Json::array({mvt("remboursement_capital", 40000, "2024-01-15"),
                   mvt("remboursement_capital", 30000, "2024-02-20"),
                   mvt("remboursement_capital", 999, "2024-02-20", "autre")})
            << Soldes{30000, 10000, 2400, 0, 0};
        QTest::newRow("penalite fixe par periode")
            << Json{{"taux_retard", 2}, {"penalite", 500}} << rien << Soldes{100000, 10000, 4000, 1000, 0};
        // With penalite_repetee false the 500 is charged once; the row above, without that key,
        // charges it for both periods.
        QTest::newRow("penalite fixe une fois") << Json{{"taux_retard", 2}, {"penalite", 500},
            {"penalite_repetee", false}} << rien << Soldes{100000, 10000, 4000, 500, 0};
        // The "initial" base is the capital plus interest as granted, 110000, whatever was paid
        // since: 5 % over 2 periods gives 11000.
        QTest::newRow("pourcentage initial") << Json{{"taux_retard", 2}, {"penalite_mode", "pourcentage"},
            {"penalite_taux", 5}, {"penalite_base", "initial"}}
                                             << avant << Soldes{60000, 10000, 2400, 11000, 0};
        // Here the base is what was unpaid at the due day, 60000 plus 10000: 5 % over 2 periods
        // gives 7000.
        QTest::newRow("pourcentage du reste") << Json{{"taux_retard", 2}, {"penalite_mode", "pourcentage"},
            {"penalite_taux", 5}, {"penalite_base", "reste_echeance"}}
                                              << avant << Soldes{60000, 10000, 2400, 7000, 0};
        // An unknown mode charges no penalty, even with an amount of 500 set. The 100 paid for
        // penalty and the 100 for fees then leave 0, not a negative balance, while late interest
        // falls from 4000 to 2500. The disbursement does not count as a repayment.
        QTest::newRow("mode inconnu, retard et penalite payes")
            << Json{{"taux_retard", 2}, {"penalite", 500}, {"penalite_mode", "autre"}}
            << Json::array({mvt("interet_retard", 1500, "2024-03-01"), mvt("penalite", 100, "2024-03-01"),
                   mvt("frais_credit", 100, "2024-03-01"), mvt("decaissement_credit", 100000, "2024-01-01")})
            << Soldes{100000, 10000, 2500, 0, 0};
    }
    void sansEcheancier()
    {
        QFETCH(Json, garantie);
        QFETCH(Json, mouvements);
        QFETCH(Soldes, reste);
        // The leading :: is needed: inside the class, the plain name finds this test slot instead
        // of the builder.
        Json c = ::sansEcheancier();
        c["garantie"] = garantie;
        const EtatCredit e = credits::etatCredit(Json(c), mouvements, 0, jourA(2024, 3, 5));
        QCOMPARE(e.reste, reste);
        // A period that has begun counts whole: 5 March is one month and a few days after 31
        // January, hence 2.
        QCOMPARE(e.periodesRetard, 2);
        QCOMPARE(e.capital, 100000);
        QCOMPARE(e.interet, 10000);
        QVERIFY(!e.echeancier && !e.exigible);
        // From 31 January to 5 March: 29 days to the end of February, then 5.
        QCOMPARE(e.joursRetard(), 34);
        // A closed status overrides the figures: the same movements and dates now leave nothing
        // due and nothing late.
        c["statut"] = "solde";
        const EtatCredit s = credits::etatCredit(Json(c), mouvements, 0, jourA(2024, 3, 5));
        QCOMPARE(s.reste, Soldes::zero);
        QVERIFY(s.solde());
        QCOMPARE(s.joursRetard(), 0);
    }

    void hebdomadaire()
    {
        Json c = {{"id", 7}, {"capital", 50000}, {"taux", 5}, {"periodicite", "hebdomadaire"},
            {"echeance", "2024-05-10"}, {"date_octroi", "2024-04-10"},
            {"garantie", {{"penalite_mode", "pourcentage"}, {"penalite_taux", 2}, {"penalite_repetee", false}}}};
        // Ids are compared with their type: the last movement names the loan by the text "7" while
        // the id is the number 7, so its 20000 is not counted.
        Json m = Json::array({Json{{"credit_id", 7}, {"type", "remboursement_capital"}, {"montant", 20000},
                                  {"date_mouvement", "2024-05-10"}},
            Json{{"credit_id", 7}, {"type", "remboursement_interet"}, {"montant", 2500},
                {"date_mouvement", "2024-05-12"}},
            Json{{"credit_id", "7"}, {"type", "remboursement_capital"}, {"montant", 20000}}});
        const EtatCredit e = credits::etatCredit(Json(c), m, 0, jourA(2024, 5, 25));
        // 15 days late is two full weeks and a begun one, hence 3.
        QCOMPARE(e.periodesRetard, 3);
        // Without taux_retard the loan's own 5 % applies: 30000 × 5 % × 3 = 4500. The capital paid
        // on the due day itself lowers the late base; the interest paid two days later does not,
        // so the penalty is 2 % of 32500, once: 650.
        QCOMPARE(e.reste, (Soldes{30000, 0, 4500, 650, 0}));
        QCOMPARE(e.normal(30000), 30000.0);

        // An unreadable due day: nothing is late.
        c["echeance"] = "bientot";
        const EtatCredit f = credits::etatCredit(Json(c), m, 0, jourA(2024, 5, 25));
        QCOMPARE(f.periodesRetard, 0);
        QCOMPARE(f.reste, (Soldes{30000, 0, 0, 0, 0}));
        QCOMPARE(f.joursRetard(), 0);
    }

    void replayEcheancier()
    {
        // The 500 of capital fills the first instalment with 400 and puts the remaining 100 on the
        // second. Payments go to the oldest line first, capital and interest each on their own.
        const Json c = troisLignes("fixe", {40, 40, 40});
        const Json m = Json::array(
            {mvt("remboursement_capital", 500, "2024-02-10"), mvt("remboursement_interet", 40, "2024-02-10")});
        const EtatCredit e = credits::etatCredit(Json(c), m, 0, jourA(2024, 3, 15));
        QVERIFY(e.echeancier);
        const EtatEch &s = *e.echeancier;
        QCOMPARE(s.lignes[0].capitalPaye, 400);
        QCOMPARE(s.lignes[1].capitalPaye, 100);
        QCOMPARE(s.lignes[2].capitalPaye, 0);
        QCOMPARE(s.lignes[0].interetPaye, 40);
        QCOMPARE(s.lignes[1].interetPaye, 0);
        // The number n starts at 1 while the list index starts at 0, so n 2 is lignes[1]. The next
        // one, n 3, falls after the reference day.
        QCOMPARE(s.premiereEnRetard()->ligne.n, 2);
        QCOMPARE(s.prochaine()->ligne.n, 3);
        QCOMPARE(e.periodesRetard, 1);
        QCOMPARE(s.joursRetard(), 14);
        QCOMPARE(e.joursRetard(), 14);
        QCOMPARE(e.reste.interetRetard, 21); // 12 on the 400 paid 9 days late, 9 on the 300 unpaid
        // This amount includes the third instalment, not yet due on 15 March: 300 + 400 of capital
        // and 40 + 40 of interest. The arrears below hold the second line alone, 300 + 40.
        QCOMPARE(*e.exigible, (Soldes{700, 80, 21, 0, 0}));
        QCOMPARE(s.arriere(), 340);
        QCOMPARE(e.reste, (Soldes{700, 80, 21, 0, 0}));
    }

    void remboursementAnticipe_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("annule");
        QTest::addColumn<qint64>("restant");
        // All the capital is repaid on 15 February, during the second period. The declining method
        // drops the third line's 40, so 240 becomes 200, and with 120 paid 80 remains. The fixed
        // method keeps all 240 and leaves 120.
        QTest::newRow("degressif") << "degressif" << qint64(200) << qint64(40) << qint64(80);
        QTest::newRow("fixe") << "fixe" << qint64(240) << qint64(0) << qint64(120);
    }
    void remboursementAnticipe()
    {
        QFETCH(QString, methode);
        QFETCH(qint64, total);
        QFETCH(qint64, annule);
        QFETCH(qint64, restant);
        // The temporary byte array lives until the end of this statement, long enough because
        // troisLignes turns the text into a QString of its own.
        const Json c = troisLignes(methode.toLatin1().constData(), {120, 80, 40});
        const Json m = Json::array(
            {mvt("remboursement_capital", 1200, "2024-02-15"), mvt("remboursement_interet", 120, "2024-02-01")});
        // The schedule state is copied out, since the loan state holding it is a temporary that
        // ends with this line.
        const EtatEch s = *credits::etatCredit(Json(c), m, 0, jourA(2024, 2, 20)).echeancier;
        QCOMPARE(s.interetTotal(), total);
        QCOMPARE(s.interetAnnule(), annule);
        QCOMPARE(s.interetRestant(), restant);
        // The second period had begun by the repayment day, so its interest stays owed even under
        // the declining method.
        QVERIFY(!s.lignes[1].interetAnnule);
    }

    void surplusEtDefautDeDate()
    {
        // Interest beyond the schedule goes on the last line; a movement
        // without date takes the grant day.
        const Json c = troisLignes("fixe", {40, 40, 40});
        const Json m = Json::array({mvt("remboursement_interet", 200, "2024-02-01"),
            Json{{"credit_id", "c1"}, {"type", "frais_credit"}, {"montant", 10}}});
        const EtatEch s = *credits::etatCredit(Json(c), m, 0, jourA(2024, 2, 20)).echeancier;
        // Of the 200 paid, 40 goes to each of the first two lines and the last takes its own 40
        // plus the 80 beyond the schedule. What remains on it stops at 0.
        QCOMPARE(s.lignes[2].interetPaye, 120);
        QCOMPARE(s.lignes[2].resteInteret(), 0);
        // No line carries a fee, so the 10 paid lands on the last one too.
        QCOMPARE(s.lignes[2].fraisPaye, 10);
        QCOMPARE(s.interetRestant(), 0);
    }

    void echeancierAvecFrais()
    {
        // Three parts of 30000 with 2 % on the capital still out: 1800 on 90000, 1200 on 60000,
        // 600 on 30000. The fee is added to the first line alone.
        const QList<LigneEch> lignes = echeancier_credit::genererLignes(90000, QStringLiteral("mensuelle"),
            std::nullopt, QStringLiteral("degressif"), QStringLiteral("degressif"), 3, 2, QDate(2024, 2, 15),
            {.fraisPremiere = 1500});
        QCOMPARE(lignes[0], (LigneEch{1, QDate(2024, 2, 15), 30000, 1800, 1500}));
        QCOMPARE(lignes[2], (LigneEch{3, QDate(2024, 4, 15), 30000, 600, 0}));
        Json c = {{"id", "c1"}, {"capital", 90000}, {"taux", 2}, {"date_octroi", "2024-01-15"},
            {"echeancier",
                echeancier_credit::echeancierJson(
                    0, QStringLiteral("mensuelle"), lignes, QStringLiteral("degressif"), QStringLiteral("degressif"))},
            {"garantie", {{"taux_retard", 1}}}};
        const Json m = Json::array({mvt("frais_credit", 1500, "2024-02-15"),
            mvt("remboursement_interet", 1800, "2024-02-15"), mvt("remboursement_capital", 30000, "2024-02-20")});
        const EtatCredit e = credits::etatCredit(Json(c), m, 0, jourA(2024, 4, 20));
        // At 1 % per begun month: 300 on the first line, paid five days late, 600 on the second
        // over two periods, and 300 on the third over one.
        QCOMPARE(e.reste.interetRetard, 1200);
        QCOMPARE(e.echeancier->premiereEnRetard()->ligne.n, 2);
        QCOMPARE(e.joursRetard(), 36);
        // The two unpaid lines: 60000 of capital, 1200 and 600 of interest. Late interest is not
        // part of the arrears.
        QCOMPARE(e.echeancier->arriere(), 61800);
        QCOMPARE(e.periodesRetard, 2);
        // The payment covers the 1800 of interest, then 38200 of capital. Late interest comes
        // after the due capital, so its 1200 stays whole.
        const Imputation i = echeancier_credit::imputerEcheances(e.reste, *e.exigible, 40000);
        QCOMPARE(i.paye, (Soldes{38200, 1800, 0, 0, 0}));
        QCOMPARE(i.reste, (Soldes{21800, 0, 1200, 0, 0}));
        QCOMPARE(i.surplus, 0);

        // 2 % a period over the 2 late periods, of the arrears (61800) or of
        // the capital and the schedule's interest (93600).
        c["garantie"] = {{"taux_retard", 1}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 2}};
        QCOMPARE(credits::etatCredit(Json(c), m, 0, jourA(2024, 4, 20)).reste.penalite, 2472);
        c["garantie"]["penalite_base"] = "initial";
        QCOMPARE(credits::etatCredit(Json(c), m, 0, jourA(2024, 4, 20)).exigible->penalite, 3744);
    }

    void imputation_data()
    {
        QTest::addColumn<qint64>("paiement");
        QTest::addColumn<Soldes>("paye");
        QTest::addColumn<qint64>("surplus");
        // The due part takes 400: fees 30, interest 40, capital 300, late interest 20, penalty 10.
        // The other 100 goes to capital not yet due, not to future interest.
        QTest::newRow("500") << qint64(500) << Soldes{400, 40, 20, 10, 30} << qint64(0);
        // Once the due part is met, the rest pays capital and then interest until the whole 1160
        // is cleared, leaving 840 over.
        QTest::newRow("2000") << qint64(2000) << Soldes{1000, 100, 20, 10, 30} << qint64(840);
        QTest::newRow("frais d'abord") << qint64(50) << Soldes{0, 20, 0, 0, 30} << qint64(0);
    }
    void imputation()
    {
        QFETCH(qint64, paiement);
        QFETCH(Soldes, paye);
        QFETCH(qint64, surplus);
        const Soldes r{1000, 100, 20, 10, 30};
        const Imputation i = echeancier_credit::imputerEcheances(r, Soldes{300, 40, 20, 10, 30}, paiement);
        QCOMPARE(i.paye, paye);
        QCOMPARE(i.surplus, surplus);
        // Whatever the payment, paid and remaining must add up to the starting balance, so
        // spreading it neither creates nor loses money.
        QCOMPARE(i.paye.total() + i.reste.total(), r.total());
    }

    void changementDHeure()
    {
        // 30 March 00:00 to 1 April 00:30 spans 47.5 hours but two calendar days.
        const Json c = troisLignes("fixe", {40, 40, 40});
        Json e = c;
        e["echeancier"]["lignes"][0]["date"] = "2024-03-30";
        e["echeancier"]["lignes"][1]["date"] = "2024-04-30";
        e["echeancier"]["lignes"][2]["date"] = "2024-05-30";
        // The clocks go forward on 31 March 2024, inside this span. Dividing elapsed hours by 24
        // would give 1 day.
        const QDateTime reference(QDate(2024, 4, 1), QTime(0, 30));
        QCOMPARE(credits::etatCredit(Json(e), Json::array(), 0, reference).joursRetard(), 2);

        // The clock follows the reference here, because init left it on 5 March, before this
        // loan's due day, and joursRetard receives no moment of its own.
        Horloge::fixer(reference);
        Json s = ::sansEcheancier();
        s["echeance"] = "2024-03-30";
        QCOMPARE(credits::etatCredit(Json(s), Json::array(), 0, reference).joursRetard(), 2);
    }

    // A state computed on a shared row keeps that row, not a copy, and the
    // same figures as on a copied row; the row outlives its holder's list.
    void rangeePartagee()
    {
        const Json m = Json::array({mvt("remboursement_capital", 500, "2024-02-10"), mvt("penalite", 5, "2024-02-10")});
        // The list is const and shared, so the address of a row in it stays valid as long as
        // someone owns the list.
        auto liste = std::make_shared<const Json>(
            Json::array({::sansEcheancier(), troisLignes("degressif", QList<qint64>{40, 30, 20})}));
        // One loan without schedule and one with, so both ways of computing are compared.
        for (size_t i = 0; i < liste->size(); ++i) {
            const Json &ligne = (*liste)[i];
            const EtatCredit copie = credits::etatCredit(Json(ligne), m, 0, jourA(2024, 3, 15));
            const EtatCredit partage =
                credits::etatCredit(std::shared_ptr<const Json>(liste, &ligne), m, 0, jourA(2024, 3, 15));
            // Addresses are compared, not contents: an equal copy would pass a comparison by
            // value. The pointer passed in refers to the row but shares ownership of the whole
            // list.
            QCOMPARE(&partage.credit.valeur(), &ligne);
            // A row held by its list for the state's life: neither copied
            // nor counted.
            const EtatCredit tenu = credits::etatCredit(credits::tenue(ligne), m, 0, jourA(2024, 3, 15));
            QCOMPARE(&tenu.credit.valeur(), &ligne);
            QCOMPARE(tenu.reste, copie.reste);
            QVERIFY(&copie.credit.valeur() != &ligne);
            QCOMPARE(copie.credit.valeur(), ligne);
            QCOMPARE(partage.reste, copie.reste);
            QCOMPARE(partage.exigible, copie.exigible);
            QCOMPARE(partage.periodesRetard, copie.periodesRetard);
        }
        const EtatCredit garde =
            credits::etatCredit(std::shared_ptr<const Json>(liste, &(*liste)[0]), m, 0, jourA(2024, 3, 15));
        // From here garde alone keeps the list alive; the read that follows would fail if the
        // state had kept just the row's address.
        liste.reset();
        QCOMPARE(json::texte(garde.credit, "id"), QStringLiteral("c1"));
        // A null pointer is accepted and gives an empty object as the row.
        QCOMPARE(credits::etatCredit(std::shared_ptr<const Json>(), m, 0, jourA(2024, 3, 15)).credit.valeur(),
            Json::object());
    }
    // A loan read once then computed, from the movement rows or from its own
    // movements read once, gives the state computed from its row, whatever
    // the row and the movements hold.
    void pretLu_data()
    {
        // These rows carry no expected figures: the test compares the ways of computing with one
        // another, so a row needs only an unusual shape.
        QTest::addColumn<Json>("credit");
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<int>("decimales");
        const Json paye = Json::array(
            {mvt("remboursement_capital", 400, "2024-02-01"), mvt("remboursement_interet", 40, "2024-02-01"),
                mvt("penalite", 5, "2024-02-20"), mvt("interet_retard", 2, "2024-02-20")});
        const Json rien = Json::array();
        QTest::newRow("sans échéancier") << ::sansEcheancier()
                                         << Json::array({mvt("remboursement_capital", 40000, "2024-01-15"),
                                                mvt("remboursement_interet", 1000, "2024-02-15")})
                                         << 2;
        Json vide = ::sansEcheancier();
        // The schedule is present but empty, a case apart from a loan with no "echeancier" key.
        vide["echeancier"] = {{"lignes", Json::array()}, {"frequence", "hebdomadaire"}};
        vide["periodicite"] = "hebdomadaire";
        QTest::newRow("échéancier sans lignes") << vide << rien << 2;
        Json abime = troisLignes("degressif", QList<qint64>{40, 30, 20});
        abime["capital"] = "douze cents";
        // The text holds capital letters O, not zeros, so it is not a number.
        abime["echeancier"]["lignes"][0]["capital"] = "4OO";
        abime["echeancier"]["lignes"][1].erase("date");
        abime["echeancier"]["lignes"][2]["interet"] = nullptr;
        abime["garantie"] = {{"taux_retard", "3"}, {"penalite", 7}, {"penalite_mode", 4}};
        QTest::newRow("montants abîmés") << abime << paye << 2;
        Json devise = troisLignes("fixe", QList<qint64>{40, 40, 40});
        devise["devise_code"] = "TND";
        devise["garantie"] = {{"penalite_mode", "pourcentage"}, {"penalite_taux", 2.5}, {"penalite_base", "initial"}};
        QTest::newRow("trois décimales") << devise << paye << 3;
        // Reusing the variable is fine: the previous row already took its own copy.
        devise["devise_code"] = "XAF";
        QTest::newRow("sans décimales") << devise << paye << 0;
        // Renewed: the payments made before stay, spread on later lines.
        Json renouvele = troisLignes("degressif", QList<qint64>{40, 30, 20});
        renouvele["echeancier"]["renouvellement"] = true;
        for (int i = 0; i < 3; ++i)
            renouvele["echeancier"]["lignes"][size_t(i)]["date"] = u8(QDate(2024, 4 + i, 15).toString(Qt::ISODate));
        renouvele["garantie"] = {{"penalite", 3}, {"penalite_repetee", false}};
        QTest::newRow("renouvelé") << renouvele << paye << 2;
        // Payments without a day (the grant day counts), one naming the loan by
        // a number, which is not its id.
        Json sansJour = paye;
        sansJour.push_back(Json{{"credit_id", "c1"}, {"type", "remboursement_capital"}, {"montant", 400}});
        sansJour.push_back(Json{{"credit_id", 1}, {"type", "remboursement_capital"}, {"montant", 400}});
        QTest::newRow("paiement sans jour") << troisLignes("degressif", QList<qint64>{40, 30, 20}) << sansJour << 2;
        Json rembourse = troisLignes("fixe", QList<qint64>{10, 10, 10});
        Json tout = Json::array();
        for (const char *jour : {"2024-02-01", "2024-03-01", "2024-04-01"}) {
            tout.push_back(mvt("remboursement_capital", 400, jour));
            tout.push_back(mvt("remboursement_interet", 10, jour));
        }
        QTest::newRow("remboursé") << rembourse << tout << 2;
        // The same loan marked closed, though the payments given cover just part of it.
        rembourse["statut"] = "solde";
        QTest::newRow("soldé") << rembourse << paye << 2;
        Json sansId = ::sansEcheancier();
        sansId.erase("id");
        QTest::newRow("sans id") << sansId << paye << 2;
        // Paid off before its first instalment.
        Json avance = Json::array();
        // The full capital and the 90 of scheduled interest are paid on 10 January, while the
        // first line is due on 1 February.
        avance.push_back(mvt("remboursement_capital", 1200, "2024-01-10"));
        avance.push_back(mvt("remboursement_interet", 90, "2024-01-10"));
        QTest::newRow("remboursé d'avance") << troisLignes("degressif", QList<qint64>{40, 30, 20}) << avance << 2;
        // A penalty of a share of what is late, again each period, on a loan
        // without schedule paid in part before and after its due day.
        Json penalites = ::sansEcheancier();
        penalites["garantie"] = {{"taux_retard", 2}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 3}};
        QTest::newRow("pénalités répétées")
            << penalites
            << Json::array(
                   {mvt("remboursement_capital", 30000, "2024-01-30"), mvt("remboursement_interet", 2000, "2024-02-05"),
                       mvt("penalite", 100, "2024-03-01"), mvt("interet_retard", 400, "2024-03-01")})
            << 2;
        // Movements whose amount, day, type or loan cannot be read.
        Json illisibles = Json::array({mvt("remboursement_capital", 400, "hier"),
            Json{{"credit_id", "c1"}, {"type", "remboursement_interet"}, {"montant", "40"},
                {"date_mouvement", "2024-02-01"}},
            Json{{"credit_id", "c1"}, {"type", "frais_credit"}, {"montant", nullptr}, {"date_mouvement", 20240201}},
            Json{{"credit_id", nullptr}, {"type", "remboursement_capital"}, {"montant", 400}},
            Json{{"credit_id", "c1"}, {"type", 7}, {"montant", 400}}, Json("pas une ligne"),
            mvt("penalite", 1e300, "2024-02-01")});
        // The same list is used with and without a schedule, as each kind of loan spreads payments
        // in its own way. The 1e300 is far beyond what a 64-bit integer can hold.
        QTest::newRow("mouvements illisibles") << troisLignes("fixe", QList<qint64>{40, 40, 40}) << illisibles << 2;
        QTest::newRow("mouvements illisibles, sans échéancier") << ::sansEcheancier() << illisibles << 0;
    }
    void pretLu()
    {
        QFETCH(Json, credit);
        QFETCH(Json, mouvements);
        QFETCH(int, decimales);
        const auto ligne = std::make_shared<const Json>(credit);
        // The number of decimals is given at reading time, so the calls that take lu no longer
        // receive it.
        const credits::PretLu lu = credits::lirePret(*ligne, decimales);
        // Its own movements read once too, as a bundle keeps them.
        std::vector<credits::MouvementLu> siens;
        credits::lireMouvements(*ligne, lu, mouvements, siens);
        // Before the first due day, between two due days, and after all of them; late figures
        // differ at each, while lu and siens are reused unchanged.
        for (const QDateTime &reference : {jourA(2024, 1, 20), jourA(2024, 3, 15), jourA(2024, 9, 1)}) {
            const Json attendu = resumeEtat(credits::etatCredit(ligne, mouvements, decimales, reference));
            QCOMPARE(resumeEtat(credits::etatCredit(ligne, lu, mouvements, reference)), attendu);
            QCOMPARE(resumeEtat(credits::etatCredit(ligne, lu, siens, reference)), attendu);
        }
    }
};

// Runs without a graphical interface. The generated file included below is needed because a class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestEtatCredit)
#include "tst_credits_etat.moc"
