/*
 * Checks the geometry and labels behind the charts: ring arcs, bar fractions, column heights and
 * month labels. Table-driven slots take their rows from the matching _data slot, which Qt Test
 * runs first, and the others hold their cases inline. Ring results pass through a helper that
 * flattens them to plain numbers.
 */
#include "platform/graphiques.h"

#include <QtTest>

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// (position, start, sweep) of each drawn arc.
using Arcs = QList<QList<double>>;

Arcs arcs(const QList<double> &valeurs)
{
    Arcs r;
    // The position is kept because undrawn values leave gaps: it refers to the input list, not to
    // the list of arcs.
    for (const graphiques::Arc &a : graphiques::arcsAnneau(valeurs))
        r.append({double(a.position), a.debut, a.balayage});
    return r;
}

} // namespace

class TestGraphiques : public QObject
{
    Q_OBJECT
private slots:
    void anneau_data()
    {
        QTest::addColumn<QList<double>>("valeurs");
        QTest::addColumn<Arcs>("attendu");
        // Angles are in radians from the top, with 0.05 taken off each sweep as a gap: 3 of 4
        // gives 1.5π − 0.05, and the next arc starts at −π/2 + 1.5π = π, the gap not shifting it.
        QTest::newRow("3 et 1") << QList<double>{3, 1} << Arcs{{0, -pi / 2, 1.5 * pi - 0.05}, {1, pi, pi / 2 - 0.05}};
        QTest::newRow("0, 0, 0 : parts égales")
            << QList<double>{0, 0, 0}
            << Arcs{{0, -pi / 2, 2 * pi / 3 - 0.05}, {1, -pi / 2 + 2 * pi / 3, 2 * pi / 3 - 0.05},
                   {2, -pi / 2 + 4 * pi / 3, 2 * pi / 3 - 0.05}};
        // A negative value counts as zero, so 5 takes the full turn.
        QTest::newRow("5 et −3 : un seul arc") << QList<double>{5, -3} << Arcs{{0, -pi / 2, 2 * pi - 0.05}};
        QTest::newRow("une valeur") << QList<double>{7} << Arcs{{0, -pi / 2, 2 * pi - 0.05}};
        QTest::newRow("aucune valeur") << QList<double>{} << Arcs{};
        // 0.01 rad exactly is not drawn; 0.06 rad gets the minimum sweep.
        QTest::newRow("segment de 0,01 rad")
            << QList<double>{0.01, 2 * pi - 0.01} << Arcs{{1, -pi / 2 + 0.01, 2 * pi - 0.06}};
        // 0.06 − 0.05 leaves 0.01, raised to the minimum of 0.02.
        QTest::newRow("balayage minimum")
            << QList<double>{0.06, 2 * pi - 0.06} << Arcs{{0, -pi / 2, 0.02}, {1, -pi / 2 + 0.06, 2 * pi - 0.11}};
    }
    void anneau()
    {
        QFETCH(QList<double>, valeurs);
        QFETCH(Arcs, attendu);
        const Arcs r = arcs(valeurs);
        // A failed QCOMPARE leaves the slot, so the loop below can't index past the shorter list.
        QCOMPARE(r.size(), attendu.size());
        for (qsizetype i = 0; i < r.size(); ++i)
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(r[i][k] - attendu[i][k]) < 1e-9,
                    qPrintable(QStringLiteral("arc %1, champ %2").arg(i).arg(k)));
    }

    void anglesQt()
    {
        // Start at the top (90° counter-clockwise from three o'clock), running clockwise.
        const graphiques::Arc haut{0, -pi / 2, pi / 2, {}};
        // Qt counts in sixteenths of a degree, counter-clockwise, hence the reversed signs.
        QCOMPARE(graphiques::versQt(haut).debut, 90 * 16);
        QCOMPARE(graphiques::versQt(haut).balayage, -90 * 16);
        const graphiques::Arc bas{0, pi / 2, pi, {}};
        QCOMPARE(graphiques::versQt(bas).debut, -90 * 16);
        QCOMPARE(graphiques::couleurAnneau(0), QColor(0x0B6E4F));
        QCOMPARE(graphiques::couleurAnneau(3), QColor(0x0B6E4F));
        QCOMPARE(graphiques::couleurAnneau(2), QColor(0x1E9470));
    }

    void barres_data()
    {
        QTest::addColumn<QList<double>>("valeurs");
        QTest::addColumn<QList<double>>("fractions");
        // Fractions are of the largest absolute value, here 200, so the sign is lost.
        QTest::newRow("−200 et 100") << QList<double>{-200, 100} << QList<double>{1, 0.5};
        QTest::newRow("tout à 0") << QList<double>{0, 0} << QList<double>{0, 0};
        QTest::newRow("aucune") << QList<double>{} << QList<double>{};
    }
    void barres()
    {
        QFETCH(QList<double>, valeurs);
        QFETCH(QList<double>, fractions);
        QCOMPARE(graphiques::fractionsBarres(valeurs), fractions);
    }

    void colonnes()
    {
        // Both series share one scale: the maximum, 40, maps to 90, so 10 gives 22.5; negatives
        // give 0.
        const auto h = graphiques::hauteursColonnes({10, -5, 20}, {40, 0, 0});
        QCOMPARE(h.a, (QList<double>{22.5, 0, 45}));
        QCOMPARE(h.b, (QList<double>{90, 0, 0}));
        // Without a positive value there is no maximum to divide by, and the heights stay 0.
        const auto nulles = graphiques::hauteursColonnes({0, -3}, {-1, 0});
        QCOMPARE(nulles.a, (QList<double>{0, 0}));
        QCOMPARE(nulles.b, (QList<double>{0, 0}));
        QCOMPARE(graphiques::libelleMois(QStringLiteral("2024-03")), QStringLiteral("03/24"));
        // Text not in year-month form comes back unchanged.
        QCOMPARE(graphiques::libelleMois(QStringLiteral("03/24")), QStringLiteral("03/24"));
        QCOMPARE(graphiques::libelleMois(QStringLiteral("Mars")), QStringLiteral("Mars"));
    }
};

QTEST_GUILESS_MAIN(TestGraphiques)
#include "tst_graphiques.moc"
