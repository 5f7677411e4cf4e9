// The social-cases overview as values: the fund per currency, the aids and
// their totals, the beneficiary, the cases and their amounts, the rule off.
#include "meetings/cas_sociaux.h"

#include <QtTest>

namespace tst_cas {

// A null details leaves the key out altogether, so such a movement carries no "details" at all.
// The date is the same for each movement built here, so dates alone can't order them.
Json mvt(const char *id, const char *type, double montant, const char *devise = "CDF", Json details = Json())
{
    Json m = {
        {"id", id}, {"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", "2026-02-01"}};
    if (!details.is_null())
        m["details"] = details;
    return m;
}

// Stands in for the lookup of a currency's decimals: two, whichever code is asked for.
const auto deux = [](const QString &) { return 2; };

class TestCasSociaux : public QObject
{
    Q_OBJECT
private slots:
    void rien()
    {
        const auto v = cas_sociaux::vue(Json::object(), Json::array(), Json::array(), "CDF", deux);
        QVERIFY(v.fonds.isEmpty());
        QVERIFY(v.aides.isEmpty());
        QVERIFY(v.totalAides.isEmpty());
        QVERIFY(!v.actif);
    }

    void fondsEtAides()
    {
        const Json membres = Json::array({Json{{"id", "m1"}, {"numero", 4}, {"nom_complet", "Aline Kahindo"}}});
        // In CDF the fund is 5000 paid in, less the 2000 and 500 that the aids took through
        // sur_solidarite: 2500. The expense d1 has neither "cas" nor sur_solidarite, so its 100
        // lowers nothing and is no aid.
        const Json mv = Json::array({mvt("s1", "solidarite", 5000), mvt("e1", "epargne", 10, "USD"),
            mvt("a1", "depense", 2000, "CDF", {{"cas", "Décès"}, {"beneficiaire", "m1"}, {"sur_solidarite", 2000}}),
            mvt("a2", "depense", 500, "CDF",
                {{"cas", "Maladie"}, {"beneficiaire", "m-parti"}, {"note", "Ancien membre"}, {"sur_solidarite", 500}}),
            mvt("d1", "depense", 100, "CDF", {{"motif", "Cahiers"}})});
        const auto v = cas_sociaux::vue(Json::object(), mv, membres, "CDF", deux);
        QCOMPARE(v.fonds.size(), 2);
        QCOMPARE(v.fonds[0].libelle, QStringLiteral("Disponible en CDF"));
        QCOMPARE(v.fonds[0].valeur, QStringLiteral("2 500,00 CDF"));
        // The USD saving adds nothing to the fund, yet its currency still gets a line, at zero.
        QCOMPARE(v.fonds[1].valeur, QStringLiteral("0,00 USD"));
        QCOMPARE(v.aides.size(), 2);
        // Both aids bear the same day, so the one later in the input comes first.
        QCOMPARE(v.aides[0].cas, QStringLiteral("Maladie")); // newest first
        // "m-parti" isn't among the members, so the aid's note takes the place of the number and
        // name.
        QCOMPARE(v.aides[0].sousTitre, QStringLiteral("Ancien membre · 01/02/2026"));
        QCOMPARE(v.aides[1].sousTitre, QStringLiteral("4. Aline Kahindo · 01/02/2026"));
        QCOMPARE(v.aides[1].montant, QStringLiteral("− 2 000,00 CDF"));
        QCOMPARE(v.totalAides, QStringLiteral("Aides données depuis le début : 2 500,00 CDF"));

        // With a single aid and no beneficiary, the fund is 5000 - 2000 = 3000 and the total is
        // that aid alone.
        const Json un = Json::array({mvt("s1", "solidarite", 5000),
            mvt("a1", "depense", 2000, "CDF", {{"cas", "Décès"}, {"sur_solidarite", 2000}})});
        const auto v1 = cas_sociaux::vue(Json::object(), un, membres, "CDF", deux);
        QCOMPARE(v1.fonds[0].valeur, QStringLiteral("3 000,00 CDF"));
        QCOMPARE(v1.totalAides, QStringLiteral("Aides données depuis le début : 2 000,00 CDF"));
    }

    void cas_data()
    {
        QTest::addColumn<Json>("cas");
        QTest::addColumn<QString>("texte");
        QTest::newRow("2500 CDF") << Json{{"nom", "Décès"}, {"montant", 2500}, {"devise", "CDF"}} << "2500 CDF";
        QTest::newRow("7,5 USD") << Json{{"nom", "Naissance"}, {"montant", 7.5}, {"devise", "USD"}} << "7,5 USD";
        // A zero amount means no fixed sum, and the entry needs no currency.
        QTest::newRow("0") << Json{{"nom", "Maladie"}, {"montant", 0}} << "au cas par cas";
    }
    void cas()
    {
        QFETCH(Json, cas);
        QFETCH(QString, texte);
        // The rule off, its cases kept: they are listed all the same.
        const Json cfg = {{"cas_sociaux", {{"actif", false}, {"liste", Json::array({cas})}}}};
        const auto v = cas_sociaux::vue(cfg, Json::array(), Json::array(), "CDF", deux);
        QVERIFY(!v.actif);
        QCOMPARE(v.cas.size(), 1);
        QCOMPARE(v.cas[0].second, texte);
    }
};

} // namespace tst_cas

using tst_cas::TestCasSociaux;

// Q_OBJECT in a .cpp needs the generated .moc included after the class, or the meta-object is
// missing at link time.
QTEST_GUILESS_MAIN(TestCasSociaux)
#include "tst_cas_sociaux.moc"
