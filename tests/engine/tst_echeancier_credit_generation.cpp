/*
 * Checks the arithmetic that builds a repayment schedule: how capital and interest are split into
 * whole minor units without losing any. genererLignes is run over a table of modes and interest
 * methods, and repartirMontants starts from the payments instead. The helpers for annuities,
 * shares, rates and recalculated interest are then tested on their own with the same small
 * figures. Expected lists are written out in full, so a change in where a rounding remainder goes
 * shows up at once.
 */
#include "engine/echeancier_credit.h"

#include <QtTest>

using namespace echeancier_credit;

namespace {
// Takes one column out of the schedule, so that a single comparison with a list checks both the
// values and the number of lines.
QList<qint64> capitaux(const QList<LigneEch> &l)
{
    QList<qint64> r;
    for (const auto &x : l)
        r << x.capital;
    return r;
}
QList<qint64> interets(const QList<LigneEch> &l)
{
    QList<qint64> r;
    for (const auto &x : l)
        r << x.interet;
    return r;
}
using L = QList<qint64>;
} // namespace

class TestGeneration : public QObject
{
    Q_OBJECT
private slots:
    void generation_data()
    {
        QTest::addColumn<qint64>("capital");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("methode");
        QTest::addColumn<int>("nombre");
        QTest::addColumn<double>("taux");
        QTest::addColumn<qint64>("interetTotal"); // -1: none
        QTest::addColumn<int>("differe");
        QTest::addColumn<L>("capitalAttendu");
        QTest::addColumn<L>("interetAttendu");
        // The rounded instalment is 2820. Interest is 5 % of what is still owed: 500 on 10000,
        // leaving 2320 for capital, then 384 on 7680, and so on. The last line takes the remaining
        // 2686.
        QTest::newRow("annuite 5 %") << qint64(10000) << "constant"
                                     << "degressif" << 4 << 5.0 << qint64(-1) << 0 << L{2320, 2436, 2558, 2686}
                                     << L{500, 384, 262, 134};
        QTest::newRow("constant fixe") << qint64(1000) << "constant"
                                       << "fixe" << 3 << 5.0 << qint64(-1) << 0 << L{333, 333, 334} << L{50, 50, 50};
        // The total of 100 sets the interest although the rate is 0. Every line pays 275, a
        // quarter of 1100, while the interest part falls from 39 to 11.
        QTest::newRow("constant degressif avec total")
            << qint64(1000) << "constant"
            << "degressif" << 4 << 0.0 << qint64(100) << 0 << L{236, 245, 255, 264} << L{39, 30, 20, 11};
        // The deferred line repays no capital but still bears the 3 % interest. The 1000 is spread
        // over the four lines after it.
        QTest::newRow("differe et frais")
            << qint64(1000) << "constant"
            << "fixe" << 5 << 3.0 << qint64(-1) << 1 << L{0, 250, 250, 250, 250} << L{30, 30, 30, 30, 30};
        QTest::newRow("degressif regulier")
            << qint64(1200) << "degressif"
            << "degressif" << 3 << 10.0 << qint64(-1) << 0 << L{400, 400, 400} << L{120, 80, 40};
        QTest::newRow("interets seuls") << qint64(1000) << "interets_seuls"
                                        << "fixe" << 4 << 2.0 << qint64(-1) << 0 << L{0, 0, 0, 1000}
                                        << L{20, 20, 20, 20};
        // The capital parts follow the weights 4, 3, 2 and 1, so 1000 splits into 400, 300, 200
        // and 100. With the method "aucun" the rate of 2 is ignored.
        QTest::newRow("degressif marque")
            << qint64(1000) << "degressif_marque"
            << "aucun" << 4 << 2.0 << qint64(-1) << 0 << L{400, 300, 200, 100} << L{0, 0, 0, 0};
        QTest::newRow("total fixe") << qint64(1000) << "personnalise"
                                    << "fixe" << 3 << 0.0 << qint64(100) << 0 << L{333, 333, 334} << L{33, 33, 34};
        // A deferral longer than the schedule still leaves the last line to repay everything, so
        // the capital is never lost.
        QTest::newRow("differe trop long")
            << qint64(1000) << "constant"
            << "aucun" << 4 << 0.0 << qint64(-1) << 9 << L{0, 0, 0, 1000} << L{0, 0, 0, 0};
        QTest::newRow("aucune ligne") << qint64(1000) << "constant"
                                      << "fixe" << 0 << 5.0 << qint64(-1) << 0 << L{} << L{};
        QTest::newRow("capital nul") << qint64(0) << "constant"
                                     << "fixe" << 3 << 5.0 << qint64(-1) << 0 << L{} << L{};
    }
    void generation()
    {
        QFETCH(qint64, capital);
        QFETCH(QString, mode);
        QFETCH(QString, methode);
        QFETCH(int, nombre);
        QFETCH(double, taux);
        QFETCH(qint64, interetTotal);
        QFETCH(int, differe);
        QFETCH(L, capitalAttendu);
        QFETCH(L, interetAttendu);
        const auto l = genererLignes(capital, QStringLiteral("mensuelle"),
            interetTotal < 0 ? std::nullopt : std::optional<qint64>(interetTotal), methode, mode, nombre, taux,
            QDate(2024, 1, 31), {.differe = differe, .fraisPremiere = 200});
        QCOMPARE(capitaux(l), capitalAttendu);
        QCOMPARE(interets(l), interetAttendu);
        for (qsizetype i = 0; i < l.size(); ++i) {
            QCOMPARE(l[i].n, int(i) + 1);
            QCOMPARE(l[i].frais, i == 0 ? 200 : 0);
        }
        // The month is clipped to its end, from 31 January to 29 February. Reading l[1] relies on
        // every row that gives lines giving at least two; a one-line row would need its own test.
        if (!l.isEmpty())
            QCOMPARE(l[1].date, QDate(2024, 2, 29));
    }

    void annuite()
    {
        const auto l = genererLignes(10000, QStringLiteral("mensuelle"), std::nullopt, QStringLiteral("degressif"),
            QStringLiteral("constant"), 4, 5, QDate(2024, 1, 1));
        for (const auto &x : l)
            QCOMPARE(x.capital + x.interet, 2820);
        // The rate found is a little under 5 because the amounts are whole units: 1280 of interest
        // over a summed outstanding capital of 25610 gives 4.998 %.
        QCOMPARE(qRound(tauxEquivalent(l, 10000, QStringLiteral("degressif")) * 10000) / 10000.0, 4.998);

        // 12 lines at 1 %: the same instalment but on the last line, growing capital parts.
        const auto d = genererLignes(100000, QStringLiteral("mensuelle"), std::nullopt, QStringLiteral("degressif"),
            QStringLiteral("constant"), 12, 1, QDate(2024, 1, 1));
        const qint64 a = d[0].capital + d[0].interet;
        QCOMPARE(a, 8885);
        qint64 somme = 0;
        for (int i = 0; i < 12; ++i) {
            somme += d[i].capital;
            // The last line is left out because it takes whatever capital remains, and so absorbs
            // the rounding of the eleven equal instalments.
            if (i < 11)
                QCOMPARE(d[i].capital + d[i].interet, a);
            if (i > 0)
                QVERIFY(d[i].capital > d[i - 1].capital);
        }
        QCOMPARE(somme, 100000);
        // At a zero rate the annuity formula would divide by zero, so the result has to equal the
        // plain equal split.
        QCOMPARE(_annuite(1000, 4, 0, 0), _capitalEgal(1000, 4, 0));
        QCOMPARE(_capitalEgal(1000, 4, 2), (L{0, 0, 500, 500}));
    }

    void montantsFixes()
    {
        const QList<QDate> jours = {QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2024, 4, 1), QDate(2024, 5, 1)};
        // Each payment of 300 first covers 20 of interest, 2 % of 1000, and the other 280 goes to
        // capital. The last line takes what is left, 1000 - 840 = 160, so it pays 180 and not the
        // 300 asked for.
        const auto l = repartirMontants(1000, jours, 0, std::nullopt, QStringLiteral("fixe"), {300, 300, 300, 300}, 2);
        QCOMPARE(capitaux(l), (L{280, 280, 280, 160}));
        QCOMPARE(interets(l), (L{20, 20, 20, 20}));
        QVERIFY(repartirMontants(1000, jours, 0, std::nullopt, QStringLiteral("fixe"), {}, 2).isEmpty());

        // Without totals, mode "montants" starts from the marked declining schedule.
        const auto m = genererLignes(1000, QStringLiteral("mensuelle"), std::nullopt, QStringLiteral("fixe"),
            QStringLiteral("montants"), 4, 2, QDate(2024, 2, 1), {.fraisPremiere = 5});
        QCOMPARE(capitaux(m), (L{400, 300, 200, 100}));
        QCOMPARE(interets(m), (L{20, 20, 20, 20}));
        QCOMPARE(m[0].frais, 5);
        const auto t = genererLignes(1000, QStringLiteral("mensuelle"), std::nullopt, QStringLiteral("aucun"),
            QStringLiteral("montants"), 2, 0, QDate(2024, 2, 1),
            {.dates = {QDate(2024, 2, 10)}, .totaux = L{700, 300}});
        QCOMPARE(capitaux(t), (L{700, 300}));
        QCOMPARE(t[0].date, QDate(2024, 2, 10));
        QCOMPARE(t[1].date, QDate(2024, 3, 1));
    }

    void partages()
    {
        // With "fixe" the leftover unit goes to the last line. With "degressif" the shares follow
        // the capital owed, 1200, 800 and 400, so 100 splits into 50, 33 and 17.
        QCOMPARE(repartirInteretTotal({400, 400, 400}, 1200, 100, QStringLiteral("fixe")), (L{33, 33, 34}));
        QCOMPARE(repartirInteretTotal({400, 400, 400}, 1200, 100, QStringLiteral("degressif")), (L{50, 33, 17}));
        QCOMPARE(repartirInteretTotal({400, 400}, 800, 100, QStringLiteral("manuel")), (L{0, 0}));
        // Here the leftover unit goes to the first share, unlike the "fixe" split above. Negative
        // and NaN weights count as zero, and the shares still add up to the amount.
        QCOMPARE(partagerProportionnel(10, {1.0, 1.0, 1.0}), (L{4, 3, 3}));
        QCOMPARE(partagerProportionnel(5, {-1.0, 1.0}), (L{0, 5}));
        QCOMPARE(partagerProportionnel(0, {1.0}), (L{0}));
        QCOMPARE(partagerProportionnel(7, {std::nan(""), 1.0}), (L{0, 7}));
    }

    void taux()
    {
        QCOMPARE(tauxParPeriode(QStringLiteral("an"), QStringLiteral("mensuelle"), 12, 12), 1.0);
        // A yearly rate is brought down to a week by days: 12 × 7 / 365. The daily rate below is
        // multiplied by the 14 days of its period, giving 7.
        QCOMPARE(tauxParPeriode(QStringLiteral("an"), QStringLiteral("hebdomadaire"), 12, 12), 0.23013698630136986);
        QCOMPARE(tauxParPeriode(QStringLiteral("duree"), QStringLiteral("mensuelle"), 0, 10), 10.0);
        QCOMPARE(tauxParPeriode(QStringLiteral("jour"), QStringLiteral("bimensuelle"), 3, 0.5), 7.0);
        QCOMPARE(interetTotalDuree(1000, 12.5), 125);
        QCOMPARE(interetTotalDuree(1005, 0.5), 5); // 5.025
        const QList<LigneEch> l = {{1, {}, 333, 50, 0}, {2, {}, 333, 50, 0}, {3, {}, 334, 50, 0}};
        // With "fixe" the rate is the total interest over the capital and the number of lines: 150
        // / 1000 / 3 is 5 %.
        QCOMPARE(tauxEquivalent(l, 1000, QStringLiteral("fixe")), 5.0);
        QCOMPARE(tauxEquivalent({}, 1000, QStringLiteral("fixe")), 0.0);
    }

    void recalcul()
    {
        const QList<LigneEch> l = {
            {1, QDate(2024, 2, 1), 400, 7, 10}, {2, QDate(2024, 3, 1), 400, 7, 0}, {3, QDate(2024, 4, 1), 400, 7, 0}};
        // "manuel" keeps the interest typed in, so neither the total of 100 nor the rate of 10
        // changes the 7s. For "degressif" the total wins over the rate when both are given.
        // "aucun" clears the interest but leaves the fee alone.
        QCOMPARE(recalculerInterets(l, 1200, QStringLiteral("manuel"), 100, 10), l);
        QCOMPARE(
            interets(recalculerInterets(l, 1200, QStringLiteral("degressif"), std::nullopt, 10)), (L{120, 80, 40}));
        QCOMPARE(interets(recalculerInterets(l, 1200, QStringLiteral("degressif"), 100, 10)), (L{50, 33, 17}));
        const auto r = recalculerInterets(l, 1200, QStringLiteral("aucun"), std::nullopt, 10);
        QCOMPARE(interets(r), (L{0, 0, 0}));
        QCOMPARE(r[0].frais, 10);
    }
};

QTEST_GUILESS_MAIN(TestGeneration)
#include "tst_echeancier_credit_generation.moc"
