/*
 * Checks how stored loan products are read back: which ones a configuration offers, the one-line
 * summary of a product, and whether a loan's currency and amount fit it. The tables mostly start
 * from one complete product and change or remove a few keys, so each row isolates one rule. Values
 * may be missing, of the wrong type or numbers written as text, and the two small readers tested
 * last show how such values are taken.
 */
#include "credits/produits_credit.h"

#include <QtTest>

namespace {

Json scolaire()
{
    return {{"id", "p1"}, {"nom", "Crédit scolaire"}, {"devise", "USD"}, {"taux", 5}, {"mode", "degressif"},
        {"unite", "duree"}, {"methode", "fixe"}, {"frequence", "mensuelle"}, {"n", 6}, {"montant_min", 50},
        {"montant_max", 500}, {"penalite_mode", "aucune"}};
}

// A null in the changes removes the key, so {"unite", nullptr} gives a product without unite, not
// one holding null. The product is taken by value, which leaves the caller's map untouched.
Json avecChangements(Json p, const Json &changements)
{
    for (auto it = changements.begin(); it != changements.end(); ++it) {
        if (it.value().is_null())
            p.erase(it.key());
        else
            p[it.key()] = it.value();
    }
    return p;
}

} // namespace

class TestProduitsCredit : public QObject
{
    Q_OBJECT
private slots:
    void offerts_data()
    {
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<QStringList>("noms");
        QTest::newRow("absent") << Json::object() << QStringList{};
        QTest::newRow("pas une liste") << Json{{"produits_credit", {{"nom", "x"}}}} << QStringList{};
        QTest::newRow("pas des cartes") << Json{{"produits_credit", Json::array({1, "a", nullptr})}} << QStringList{};
        // A has no actif key and is kept, as is C with true. The blank name and the missing name
        // are dropped, and so is B. D stays because its "false" is text: only the boolean disables
        // a product.
        QTest::newRow("tri") << Json{{"produits_credit",
            Json::array({{{"nom", "A"}}, {{"nom", "  "}}, {{"id", "sans nom"}}, {{"nom", "B"}, {"actif", false}},
                {{"nom", "C"}, {"actif", true}}, {{"nom", "D"}, {"actif", "false"}}})}}
                             << QStringList{"A", "C", "D"};
    }
    void offerts()
    {
        QFETCH(Json, cfg);
        QFETCH(QStringList, noms);
        QStringList r;
        for (const Json &p : produits_credit::produitsCredit(cfg))
            r << json::texte(p, "nom");
        QCOMPARE(r, noms);
    }

    void resume_data()
    {
        QTest::addColumn<Json>("produit");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("exemple")
            << scolaire()
            << "5 % pour toute la durée du crédit · Dégressif régulier : capital égal, intérêts en baisse"
               " · 6 échéance(s) chaque mois · de 50 à 500 USD";
        // n is still 6 in this product, yet the single due date shows neither mode nor
        // instalments. Without unite the rate stands alone as "5 %".
        QTest::newRow("classique sans mode ni échéances")
            << avecChangements(scolaire(), {{"mode", "classique"}, {"unite", nullptr}}) << "5 % · de 50 à 500 USD";
        // One bound is enough to show the range: a missing maximum becomes an ellipsis, and in the
        // next row a minimum of 0 is written as 0.
        QTest::newRow("minimum seul") << avecChangements(
            scolaire(), {{"montant_max", nullptr}, {"taux", nullptr}, {"mode", nullptr}, {"n", nullptr}})
                                      << "de 50 à … USD";
        QTest::newRow("maximum seul") << avecChangements(
            scolaire(), {{"montant_min", 0}, {"taux", nullptr}, {"mode", nullptr}, {"n", nullptr}})
                                      << "de 0 à 500 USD";
        // Text numbers are read with a point and shown with a comma, so "2.5" gives "2,5 %". With
        // no frequence the instalment count stands without a period.
        QTest::newRow("nombres en texte et frais")
            << Json{{"taux", "2.5"}, {"unite", "mois"}, {"n", "6"}, {"frais_pct", 1.5}, {"mode", "interets_seuls"}}
            << "2,5 % par mois · Intérêts seuls, capital à la fin · 6 échéance(s) · frais 1,5 %";
        QTest::newRow("texte pas un nombre") << Json{{"taux", "cinq"}, {"n", "six"}} << "";
        // An unknown mode is shown by its raw code, and a count of 0 adds no instalment part.
        QTest::newRow("mode inconnu") << Json{{"mode", "special"}, {"n", 0}} << "special";
        QTest::newRow("vide") << Json::object() << "";
    }
    void resume()
    {
        QFETCH(Json, produit);
        QFETCH(QString, attendu);
        QCOMPARE(produits_credit::resumeProduit(produit), attendu);
    }

    void controle_data()
    {
        QTest::addColumn<Json>("produit");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("dans les bornes") << scolaire() << "USD" << 100.0 << "";
        QTest::newRow("autre devise") << scolaire() << "CDF" << 100.0
                                      << "Le produit « Crédit scolaire » se prête en USD.";
        QTest::newRow("devise vide : pas de contrôle")
            << avecChangements(scolaire(), {{"devise", ""}}) << "CDF" << 100.0 << "";
        // The amount is 0.0000005 short of 50 and passes, which absorbs rounding; 49.99 in the
        // next row is 0.01 short and is refused.
        QTest::newRow("tolérance au minimum") << scolaire() << "USD" << 49.9999995 << "";
        QTest::newRow("sous le minimum") << scolaire() << "USD" << 49.99
                                         << "Le produit « Crédit scolaire » commence à 50 USD.";
        QTest::newRow("au-dessus du maximum")
            << scolaire() << "USD" << 500.01 << "Le produit « Crédit scolaire » va jusqu'à 500 USD.";
        // A maximum of 0 means no limit, so even 1e9 passes.
        QTest::newRow("maximum 0 : sans borne")
            << avecChangements(scolaire(), {{"montant_max", 0}}) << "USD" << 1e9 << "";
        QTest::newRow("bornes en texte") << avecChangements(scolaire(), {{"montant_min", "12.5"}}) << "USD" << 12.0
                                         << "Le produit « Crédit scolaire » commence à 12,5 USD.";
    }
    void controle()
    {
        QFETCH(Json, produit);
        QFETCH(QString, devise);
        QFETCH(double, montant);
        QFETCH(QString, erreur);
        // No value means the loan fits; it is turned into an empty text so that it compares with
        // the empty erreur of the accepted rows.
        QCOMPARE(produits_credit::controleProduit(produit, devise, montant).value_or(QString()), erreur);
    }

    // _num takes a number or text with a decimal point; "2,5", null and a list give no value
    // instead of 0. _m returns a map as it is and an empty map for the number 1, so a lookup on
    // its result is always made on an object.
    void lecteurs()
    {
        QCOMPARE(produits_credit::_num(Json(3)), 3.0);
        QCOMPARE(produits_credit::_num(Json("2.5")), 2.5);
        QCOMPARE(produits_credit::_num(Json("2,5")), std::nullopt);
        QCOMPARE(produits_credit::_num(Json()), std::nullopt);
        QCOMPARE(produits_credit::_num(Json::array()), std::nullopt);
        QCOMPARE(produits_credit::_m(Json{{"a", 1}}), (Json{{"a", 1}}));
        QCOMPARE(produits_credit::_m(Json(1)), Json::object());
    }
};

QTEST_GUILESS_MAIN(TestProduitsCredit)
#include "tst_produits_credit.moc"
