#include "credits/credits.h"
#include "core/donnees_org.h"
#include "support/numerote.h"

#include <QtTest>

namespace {

const QDateTime maintenant(QDate(2024, 5, 10), QTime(12, 0));

Json pret(const char *id, const char *membre, const char *devise, double capital, const char *echeance = "2024-06-01",
    const char *statut = "en_cours")
{
    return {{"id", id}, {"membre_id", membre}, {"devise_code", devise}, {"capital", capital}, {"taux", 10},
        {"date_octroi", "2024-03-01"}, {"echeance", echeance}, {"statut", statut}};
}

Json paiement(const char *credit, const char *type, double montant)
{
    return {{"credit_id", credit}, {"type", type}, {"montant", montant}, {"date_mouvement", "2024-04-01"}};
}

} // namespace

class TestCredits : public QObject
{
    Q_OBJECT
private slots:
    void resteDuMembre_data()
    {
        QTest::addColumn<Json>("prets");
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<Json>("attendu");
        QTest::newRow("aucun prêt") << Json::array() << Json::array() << Json::object();
        QTest::newRow("capital et intérêt")
            << Json::array({pret("c1", "m1", "CDF", 1000)}) << Json::array() << Json{{"CDF", 1100.0}};
        QTest::newRow("autre membre, soldé, tout payé : rien")
            << Json::array({pret("c1", "m2", "CDF", 1000), pret("c2", "m1", "CDF", 1000, "2024-06-01", "solde"),
                   pret("c3", "m1", "CDF", 100)})
            << Json::array({paiement("c3", "remboursement_capital", 100), paiement("c3", "remboursement_interet", 10)})
            << Json::object();
        QTest::newRow("deux devises dans l'ordre d'apparition")
            << Json::array({pret("c1", "m1", "USD", 10), pret("c2", "m1", "CDF", 1000), pret("c3", "m1", "USD", 20)})
            << Json::array() << Json{{"USD", 33.0}, {"CDF", 1100.0}};
        // 39 days after the due day: 2 late periods, late interest 2 × 10 %
        // of the capital still due, besides the capital and interest.
        QTest::newRow("les cinq soldes, retard compris")
            << Json::array({pret("c1", "m1", "CDF", 1000, "2024-04-01")})
            << Json::array({paiement("c1", "interet_retard", 50)}) << Json{{"CDF", 1250.0}};
        QTest::newRow("remboursements d'un autre prêt sans effet")
            << Json::array({pret("c1", "m1", "CDF", 1000), pret("c2", "m2", "CDF", 1000)})
            << Json::array(
                   {paiement("c2", "remboursement_capital", 1000), paiement("c1", "remboursement_capital", 400)})
            << Json{{"CDF", 700.0}};
        QTest::newRow("membre désigné par un nombre ou sans membre") << Json::array({pret("c1", "m1", "CDF", 1000),
            Json{{"id", "c2"}, {"membre_id", 1}, {"capital", 50}}, Json{{"id", "c3"}, {"capital", 70}}})
                                                                     << Json::array() << Json{{"CDF", 1100.0}};
        QTest::newRow("centimes exacts") << Json::array({pret("c1", "m1", "USD", 0.1), pret("c2", "m1", "USD", 0.2)})
                                         << Json::array() << Json{{"USD", 0.33}};
    }
    void resteDuMembre()
    {
        QFETCH(Json, prets);
        QFETCH(Json, mouvements);
        QFETCH(Json, attendu);
        const auto deux = [](const QString &) { return 2; };
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), prets, mouvements, deux, maintenant), attendu);
        // Through the bundle, whose grouping by loan is made once and kept:
        // the same debt on the first call and the next.
        const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, deux, maintenant), attendu);
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, deux, maintenant), attendu);
        QCOMPARE(credits::parCreditDe(d).get(), credits::parCreditDe(d).get());
        // The member's loans kept read at two decimals are read again when the
        // currencies' decimals change.
        const auto zero = [](const QString &) { return 0; };
        QCOMPARE(credits::resteDuMembre(QStringLiteral("m1"), d, zero, maintenant),
            credits::resteDuMembre(QStringLiteral("m1"), prets, mouvements, zero, maintenant));
    }

    void mouvementsParCredit()
    {
        const Json mv = Json::array({paiement("c1", "remboursement_capital", 1), {{"type", "epargne"}},
            paiement("c2", "remboursement_capital", 2), paiement("c1", "penalite", 3)});
        const auto g = credits::mouvementsParCredit(mv);
        QCOMPARE(g.size(), 2);
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c1"}}).copie(),
            Json::array({paiement("c1", "remboursement_capital", 1), paiement("c1", "penalite", 3)}));
        // Views of the rows given, not copies.
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c2"}})[0].json(), &mv[2]);
        QCOMPARE(credits::mouvementsDe(g, Json{{"id", "c9"}}).copie(), Json::array());
    }

    // More loans than the grouping's first table holds, their movements
    // interleaved, one id in ten a number (grouped by its text, as a loan id
    // read as a number finds them): every loan gets its own movements in
    // their order, whether all loans are grouped or only some.
    void mouvementsParCreditNombreux()
    {
        const auto id = [](int c) { return c % 10 == 0 ? Json(c) : Json(numerote("c", c)); };
        Json mv = Json::array();
        for (int tour = 0; tour < 3; ++tour)
            for (int c = 0; c < 300; ++c) {
                Json m = paiement("", "remboursement_capital", tour * 1000 + c);
                m["credit_id"] = id(c);
                mv.push_back(std::move(m));
            }
        Json prets = Json::array();
        for (int c = 0; c < 300; ++c)
            prets.push_back(Json{{"id", id(c)}});
        std::vector<const Json *> quelques;
        for (int c = 0; c < 300; c += 7)
            quelques.push_back(&prets[size_t(c)]);
        const auto tous = credits::mouvementsParCredit(mv);
        const auto restreint = credits::mouvementsParCredit(mv, quelques);
        QCOMPARE(tous.size(), 300);
        QCOMPARE(restreint.size(), quelques.size());
        for (int c = 0; c < 300; ++c) {
            const Json attendus = Json::array({mv[size_t(c)], mv[size_t(300 + c)], mv[size_t(600 + c)]});
            QCOMPARE(credits::mouvementsDe(tous, prets[size_t(c)]).copie(), attendus);
            QCOMPARE(credits::mouvementsDe(restreint, prets[size_t(c)]).copie(), c % 7 == 0 ? attendus : Json::array());
        }
    }
};

QTEST_GUILESS_MAIN(TestCredits)
#include "tst_credits.moc"
