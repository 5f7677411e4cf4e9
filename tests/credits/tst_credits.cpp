/*
 * Checks what members owe and the state of each loan, computed from JSON rows of loans and
 * movements. Much of it compares two routes to one answer: the direct one, which goes through the
 * raw rows, and the one through DonneesOrg, where the grouping of movements by loan and the loans
 * already read are kept for later calls. The direct result serves as the reference, so a fault in
 * the grouping or in what is kept shows as a difference. The small builders at the top make the
 * rows, and the table of pretsLus_data() feeds both the state test and the history test.
 */
#include "credits/credits.h"
#include "credits/suivi_credits.h"
#include "core/donnees_org.h"
#include "engine/credits_etat.h"
#include "support/numerote.h"

#include "support/resume_etat.h"

#include <QtTest>

namespace {

// Fixed so that results do not depend on the day of the run. It falls before the default due day
// of pret() and 39 days after the 2024-04-01 used for the late loan.
const QDateTime maintenant(QDate(2024, 5, 10), QTime(12, 0));

// A loan without a schedule, at a rate of 10: a capital of 1000 owes 1000 + 100 = 1100. With the
// default due day it is not late at the reference date.
Json pret(const char *id, const char *membre, const char *devise, double capital, const char *echeance = "2024-06-01",
    const char *statut = "en_cours")
{
    return {{"id", id}, {"membre_id", membre}, {"devise_code", devise}, {"capital", capital}, {"taux", 10},
        {"date_octroi", "2024-03-01"}, {"echeance", echeance}, {"statut", statut}};
}

// For tests where the day plays no part; mvt() is the same row with a chosen day.
Json paiement(const char *credit, const char *type, double montant)
{
    return {{"credit_id", credit}, {"type", type}, {"montant", montant}, {"date_mouvement", "2024-04-01"}};
}

Json mvt(const char *credit, const char *type, double montant, const char *jour)
{
    return {{"credit_id", credit}, {"type", type}, {"montant", montant}, {"date_mouvement", jour}};
}

// A loan with a monthly schedule from 2024-02-01, each line's capital,
// interest and fees in minor units at the currency's decimals.
Json echelonne(const char *id, const char *devise, double capital, int decimales, QList<qint64> capitaux,
    QList<qint64> interets, qint64 frais = 0)
{
    QList<LigneEch> l;
    // Lines are numbered from 1, one month apart, and the fees go on the first line alone.
    for (qsizetype i = 0; i < capitaux.size(); ++i)
        l.push_back(LigneEch{int(i) + 1, QDate(2024, 2, 1).addMonths(int(i)), capitaux[i], interets[i], i ? 0 : frais});
    return {{"id", id}, {"membre_id", "m1"}, {"devise_code", devise}, {"capital", capital}, {"taux", 5},
        {"date_octroi", "2024-01-01"}, {"statut", "en_cours"},
        {"echeancier",
            echeancier_credit::echeancierJson(
                decimales, QStringLiteral("mensuelle"), l, QStringLiteral("degressif"), QStringLiteral("classique"))},
        {"garantie", {{"taux_retard", 2}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 1.5}}}};
}

} // namespace

class TestCredits : public QObject
{
    Q_OBJECT
private slots:
    // Each row expects the debt of member m1, by currency. In the late loan's row this is 1000 of
    // capital, 100 of interest and 2 × 10 % × 1000 = 200 of late interest, less the 50 already
    // paid: 1250.
    void resteDuMembre_data()
    {
        QTest::addColumn<Json>("prets");
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<Json>("attendu");
        QTest::newRow("aucun prêt") << Json::array() << Json::array() << Json::object();
        QTest::newRow("capital et intérêt")
            << Json::array({pret("c1", "m1", "CDF", 1000)}) << Json::array() << Json{{"CDF", 1100.0}};
        // A currency with nothing left to pay is absent from the result, not present with 0: c3
        // owed 100 + 10 and received both.
        QTest::newRow("autre membre, soldé, tout payé : rien")
            << Json::array({pret("c1", "m2", "CDF", 1000), pret("c2", "m1", "CDF", 1000, "2024-06-01", "solde"),
                   pret("c3", "m1", "CDF", 100)})
            << Json::array({paiement("c3", "remboursement_capital", 100), paiement("c3", "remboursement_interet", 10)})
            << Json::object();
        // Loans in one currency add up: 10 + 20 of capital and 1 + 2 of interest make 33 USD.
        QTest::newRow("deux devises dans l'ordre d'apparition")
            << Json::array({pret("c1", "m1", "USD", 10), pret("c2", "m1", "CDF", 1000), pret("c3", "m1", "USD", 20)})
            << Json::array() << Json{{"USD", 33.0}, {"CDF", 1100.0}};
        // 39 days after the due day: 2 late periods, late interest 2 × 10 %
        // of the capital still due, besides the capital and interest.
        QTest::newRow("les cinq soldes, retard compris")
            << Json::array({pret("c1", "m1", "CDF", 1000, "2024-04-01")})
            << Json::array({paiement("c1", "interet_retard", 50)}) << Json{{"CDF", 1250.0}};
        // The payment on c2 must not lower the debt of c1. For c1, 1000 − 400 = 600 of capital
        // remain, and the interest stays at 10 % of the initial 1000, so 700 in all.
        QTest::newRow("remboursements d'un autre prêt sans effet")
            << Json::array({pret("c1", "m1", "CDF", 1000), pret("c2", "m2", "CDF", 1000)})
            << Json::array(
                   {paiement("c2", "remboursement_capital", 1000), paiement("c1", "remboursement_capital", 400)})
            << Json{{"CDF", 700.0}};
        // Neither a numeric membre_id nor a missing one matches m1, so c1 alone counts.
        QTest::newRow("membre désigné par un nombre ou sans membre") << Json::array({pret("c1", "m1", "CDF", 1000),
            Json{{"id", "c2"}, {"membre_id", 1}, {"capital", 50}}, Json{{"id", "c3"}, {"capital", 70}}})
                                                                     << Json::array() << Json{{"CDF", 1100.0}};
        // As binary doubles 0.1 + 0.2 is not 0.3. In minor units the loans owe 10 + 1 and 20 + 2,
        // which is 33, or 0.33 exactly.
        QTest::newRow("centimes exacts") << Json::array({pret("c1", "m1", "USD", 0.1), pret("c2", "m1", "USD", 0.2)})
                                         << Json::array() << Json{{"USD", 0.33}};
    }
    void resteDuMembre()
    {
        QFETCH(Json, prets);
        QFETCH(Json, mouvements);
        QFETCH(Json, attendu);
        // The number of decimals is given by the caller for each currency; here it is 2 for all of
        // them.
        const auto deux = [](const QString &) { return 2; };
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), prets, mouvements, deux, maintenant), attendu);
        // Through the bundle, whose grouping by loan is made once and kept:
        // the same debt on the first call and the next.
        const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, deux, maintenant), attendu);
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, deux, maintenant), attendu);
        // Compares addresses: the second call must hand back the same grouping, not an equal one
        // built again.
        QCOMPARE(credits::parCreditDe(d).get(), credits::parCreditDe(d).get());
        // The member's loans kept read at two decimals are read again when the
        // currencies' decimals change.
        const auto zero = [](const QString &) { return 0; };
        // Same bundle, other decimals: a debt kept from the calls at two decimals would differ
        // from the direct computation wherever rounding matters, as with 0.1 and 0.2.
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, zero, maintenant),
            credits::resteDuMembre(QStringLiteral("m1"), prets, mouvements, zero, maintenant));
    }

    // The bundle's loans read once, their own movements with them, give each
    // loan the state computed from its row and the movement rows, at every
    // date and at the decimals of each currency, and read again when those
    // decimals change.
    void pretsLus_data()
    {
        QTest::addColumn<Json>("prets");
        QTest::addColumn<Json>("mouvements");
        // Capital and interest of the first line, 40 and 5, paid nine days after its due day of 1
        // February, then a penalty of 0.5.
        const Json payeEnRetard = Json::array({mvt("e1", "remboursement_capital", 40, "2024-02-10"),
            mvt("e1", "remboursement_interet", 5, "2024-02-10"), mvt("e1", "penalite", 0.5, "2024-03-01")});
        QTest::newRow("en retard, pénalités")
            << Json::array({echelonne("e1", "USD", 120, 2, {4000, 4000, 4000}, {500, 300, 100}, 250)}) << payeEnRetard;
        // Everything is paid on 15 January, before the first line falls due: 120 of capital, and 9
        // of interest since 500 + 300 + 100 = 900 minor units.
        QTest::newRow("remboursé d'avance")
            << Json::array({echelonne("e1", "USD", 120, 2, {4000, 4000, 4000}, {500, 300, 100})})
            << Json::array({mvt("e1", "remboursement_capital", 120, "2024-01-15"),
                   mvt("e1", "remboursement_interet", 9, "2024-01-15")});
        // A new schedule after a first payment: smaller lines over a longer time.
        Json restructure = echelonne(
            "e1", "XAF", 90000, 0, {15000, 15000, 15000, 15000, 15000, 15000}, {900, 750, 600, 450, 300, 150});
        restructure["echeancier"]["version"] = 2;
        restructure["echeancier"]["nature"] = "restructuration";
        QTest::newRow("restructuré") << Json::array({restructure})
                                     << Json::array({mvt("e1", "remboursement_capital", 15000, "2024-02-20"),
                                            mvt("e1", "interet_retard", 300, "2024-03-01")});
        // Same lines as the loan repaid early, but marked as renewed and combined with the late
        // payments above.
        Json renouvele = echelonne("e1", "USD", 120, 2, {4000, 4000, 4000}, {500, 300, 100});
        renouvele["echeancier"]["renouvellement"] = true;
        // Replaces the whole garantie object, so the taux_retard and penalite_mode set by
        // echelonne() are gone and a plain penalite of 3, not repeated, remains.
        renouvele["garantie"] = {{"penalite", 3}, {"penalite_repetee", false}};
        QTest::newRow("renouvelé") << Json::array({renouvele}) << payeEnRetard;
        // Three currencies at 2, 0 and 3 decimals, one loan without a
        // schedule, one settled, their movements interleaved.
        QTest::newRow("plusieurs devises")
            << Json::array({echelonne("e1", "USD", 120, 2, {4000, 4000, 4000}, {500, 300, 100}),
                   pret("c2", "m1", "XAF", 50000, "2024-03-01"),
                   echelonne("e3", "TND", 1.2, 3, {400, 400, 400}, {5, 3, 1}),
                   pret("c4", "m1", "XAF", 700, "2024-03-01", "solde")})
            << Json::array({mvt("c2", "remboursement_capital", 20000, "2024-02-01"),
                   mvt("e1", "remboursement_capital", 40, "2024-02-01"),
                   mvt("e3", "remboursement_capital", 0.4, "2024-02-03"),
                   mvt("c2", "remboursement_interet", 5000, "2024-04-01"),
                   mvt("c4", "remboursement_capital", 700, "2024-02-01")});
        // Amounts and days that cannot be read, a loan named by a number,
        // movements of no loan.
        Json abime = echelonne("e1", "USD", 120, 2, {4000, 4000, 4000}, {500, 300, 100});
        // Text where a number is expected, once in the loan itself and once in the second line of
        // its schedule. The table expects no particular amount; both routes must read such values
        // alike.
        abime["capital"] = "cent vingt";
        abime["echeancier"]["lignes"][1]["capital"] = "40";
        Json numero = pret("c2", "m1", "CDF", 1000, "2024-03-01");
        // The loan's id is a number while its movements name it once as 7 and once as "7"; the
        // grouping has to find the same rows for it as the direct computation.
        numero["id"] = 7;
        QTest::newRow("montants abîmés")
            << Json::array({abime, numero, Json{{"capital", 5}}})
            << Json::array({mvt("e1", "remboursement_capital", 40, "le 1er"),
                   Json{{"credit_id", "e1"}, {"type", "remboursement_interet"}, {"montant", "5"}},
                   Json{{"credit_id", 7}, {"type", "remboursement_capital"}, {"montant", 300}},
                   Json{{"credit_id", "7"}, {"type", "remboursement_capital"}, {"montant", 200}},
                   Json{{"type", "epargne"}, {"montant", 10}}, Json("pas une ligne")});
    }
    void pretsLus()
    {
        QFETCH(Json, prets);
        QFETCH(Json, mouvements);
        const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        // Decimals as the rows need them: 0 for XAF, 3 for TND, where 1.2 is 1200 minor units or
        // three lines of 400, and 2 for the rest.
        const auto selonDevise = [](const QString &c) { return c == u"XAF" ? 0 : c == u"TND" ? 3 : 2; };
        const auto zero = [](const QString &) { return 0; };
        // The three passes share one bundle, so each change of decimals must make the loans be
        // read again. The last function is empty and has to behave as 2 decimals, as the expected
        // value below assumes.
        for (const std::function<int(const QString &)> &decimalesDe : {std::function<int(const QString &)>(selonDevise),
                 std::function<int(const QString &)>(zero), std::function<int(const QString &)>()}) {
            const auto lus = credits::pretsLusDe(d, decimalesDe);
            QCOMPARE(lus->size(), prets.size());
            // Kept with the bundle for the same decimals.
            QCOMPARE(credits::pretsLusDe(d, decimalesDe).get(), lus.get());
            // Before the first due day, between the second and third lines, after the last line of
            // the three-line schedules, and long after all of them. Loans kept with the bundle
            // must give a fresh state for each date.
            for (const QDateTime &reference :
                {QDateTime(QDate(2024, 1, 20), QTime(8, 0)), QDateTime(QDate(2024, 3, 15), QTime(12, 0)),
                    QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 1), QTime(23, 0))})
                for (size_t i = 0; i < prets.size(); ++i) {
                    const QString devise = json::valeurTexte(prets[i], "devise_code");
                    QCOMPARE(lus->deviseDe(i), devise);
                    const int dec = decimalesDe ? decimalesDe(devise) : 2;
                    // The reference: computed from the row and all the movements, with nothing
                    // kept. resumeEtat() turns a state into Json, so that states can be compared
                    // whole.
                    const Json attendu =
                        resumeEtat(credits::etatCredit(d.credit(qsizetype(i)), mouvements, dec, reference));
                    // No movements are passed here: pretsLusDe() has already attached them to the
                    // loan at index i. The index and the row from d.credit() must name the same
                    // loan.
                    QCOMPARE(resumeEtat(lus->etat(d.credit(qsizetype(i)), i, reference)), attendu);
                    // The loan page's path: the state from the loan's own
                    // movements in the bundle's grouping.
                    const Lignes siens = credits::mouvementsDe(*credits::parCreditDe(d), prets[i]);
                    QCOMPARE(resumeEtat(credits::etatCredit(d.credit(qsizetype(i)), siens, dec, reference)), attendu);
                }
        }
    }

    // The loan page's history from the loan's movements in the bundle's
    // grouping: the lines it gives from every movement.
    void historiqueParGroupe()
    {
        QFETCH(Json, prets);
        QFETCH(Json, mouvements);
        const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        // A visible change to the type's name, so that the label in each line shows the caller's
        // function at work.
        const auto libelle = [](const QString &t) { return t.toUpper(); };
        // Joins the fields of each line, with a minus for money going out and a plus otherwise, so
        // that both histories compare as plain string lists in their order.
        const auto texte = [](const QList<suivi_credits::LigneHistorique> &h) {
            QStringList r;
            for (const suivi_credits::LigneHistorique &l : h)
                r << l.libelle + u'|' + l.date + u'|' + l.montant + (l.sortie ? u'-' : u'+');
            return r;
        };
        int lignes = 0;
        for (size_t i = 0; i < prets.size(); ++i) {
            // Loans without an id are left out, as no movement can name them.
            if (json::valeurTexte(prets[i], "id").isEmpty())
                continue;
            // Two decimals whatever the currency. Both histories start from this same state, so
            // the movements given are the one difference between them.
            const EtatCredit e = credits::etatCredit(d.credit(qsizetype(i)), mouvements, 2, maintenant);
            const QStringList attendu = texte(suivi_credits::historique(e, mouvements, libelle));
            lignes += int(attendu.size());
            QCOMPARE(
                texte(suivi_credits::historique(e, credits::mouvementsDe(*credits::parCreditDe(d), prets[i]), libelle)),
                attendu);
        }
        // Two empty histories are equal too; this makes sure that each data row really compared
        // some lines.
        QVERIFY(lignes > 0);
    }
    // Qt Test looks for a function named after the test with _data added. Reusing the table means
    // that a new row there is also run here.
    void historiqueParGroupe_data() { pretsLus_data(); }

    void mouvementsParCredit()
    {
        const Json mv = Json::array({paiement("c1", "remboursement_capital", 1), {{"type", "epargne"}},
            paiement("c2", "remboursement_capital", 2), paiement("c1", "penalite", 3)});
        const auto g = credits::mouvementsParCredit(mv);
        // The savings row has no credit_id and forms no group, so two loans remain out of four
        // rows.
        QCOMPARE(g.size(), 2);
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c1"}}).copie(),
            Json::array({paiement("c1", "remboursement_capital", 1), paiement("c1", "penalite", 3)}));
        // Views of the rows given, not copies.
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c2"}})[0].json(), &mv[2]);
        // An unknown loan gives an empty list, with no need to test for it first.
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c9"}}).copie(), Json::array());
    }

    // More loans than the grouping's first table holds, their movements
    // interleaved, one id in ten a number (grouped by its text, as a loan id
    // read as a number finds them): every loan gets its own movements in
    // their order, whether all loans are grouped or only some.
    void mouvementsParCreditNombreux()
    {
        // The numbers 0, 10, 20 and so on cannot clash with the other ids, which are built from
        // the prefix "c".
        const auto id = [](int c) { return c % 10 == 0 ? Json(c) : Json(numerote("c", c)); };
        Json mv = Json::array();
        // The loan changes with every row, so the movements of one loan are 300 rows apart: those
        // of loan c stand at c, 300 + c and 600 + c. The amount tour × 1000 + c differs for each
        // row, so a swapped or misplaced one is noticed.
        for (int tour = 0; tour < 3; ++tour)
            for (int c = 0; c < 300; ++c) {
                Json m = paiement("", "remboursement_capital", tour * 1000 + c);
                m["credit_id"] = id(c);
                mv.push_back(std::move(m));
            }
        Json prets = Json::array();
        for (int c = 0; c < 300; ++c)
            prets.push_back(Json{{"id", id(c)}});
        // Holds addresses of rows in prets, so it is filled once prets is complete: a later
        // push_back could move the rows and leave the pointers dangling.
        std::vector<const Json *> quelques;
        // One loan in seven: 0, 7, up to 294, which makes 43. Among them 0, 70, 140, 210 and 280
        // have numeric ids, so both kinds are covered.
        for (int c = 0; c < 300; c += 7)
            quelques.push_back(&prets[size_t(c)]);
        const auto tous = credits::mouvementsParCredit(mv);
        const auto restreint = credits::mouvementsParCredit(mv, quelques);
        QCOMPARE(tous.size(), 300);
        QCOMPARE(restreint.size(), quelques.size());
        for (int c = 0; c < 300; ++c) {
            const Json attendus = Json::array({mv[size_t(c)], mv[size_t(300 + c)], mv[size_t(600 + c)]});
            QCOMPARE(credits::mouvementsDe(tous, prets[size_t(c)]).copie(), attendus);
            // A loan left out of the restricted grouping gets no movements, although mv has three
            // for it.
            QCOMPARE(credits::mouvementsDe(restreint, prets[size_t(c)]).copie(), c % 7 == 0 ? attendus : Json::array());
        }
    }
};

QTEST_GUILESS_MAIN(TestCredits)
#include "tst_credits.moc"
