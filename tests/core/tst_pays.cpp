/*
 * Pins the size and order of the country table, then checks the name given for a code, in the
 * table or not.
 */
#include "core/pays.h"

#include <QtTest>

class TestPays : public QObject
{
    Q_OBJECT
private slots:
    void table()
    {
        QCOMPARE(pays::pays().size(), 195);
        QCOMPARE(pays::codes().size(), 195);
        QCOMPARE(pays::codes().first(), QStringLiteral("AF"));
        QCOMPARE(pays::codes().last(), QStringLiteral("ZW"));
        // Czechia sits between the Dominican Republic and Romania.
        const int cz = int(pays::codes().indexOf(QStringLiteral("CZ")));
        // The order is not that of the codes: CZ comes after DO and before RO, so sorting the
        // table by code would break these two checks.
        QCOMPARE(pays::codes().at(cz - 1), QStringLiteral("DO"));
        QCOMPARE(pays::codes().at(cz + 1), QStringLiteral("RO"));
    }

    void noms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("nom");
        QTest::newRow("RD Congo") << "CD"
                                  << "RD Congo";
        QTest::newRow("Côte d'Ivoire") << "CI"
                                       << "Côte d'Ivoire";
        QTest::newRow("États-Unis") << "US"
                                    << "États-Unis";
        QTest::newRow("Saint-Vincent") << "VC"
                                       << "Saint-Vincent-et-les-Grenadines";
        // A code outside the table comes back as its own name, and an empty one stays empty.
        QTest::newRow("hors table") << "XK"
                                    << "XK";
        QTest::newRow("vide") << ""
                              << "";
    }
    void noms()
    {
        QFETCH(QString, code);
        QFETCH(QString, nom);
        QCOMPARE(pays::nom(code), nom);
    }
};

// No application object is created, so the tested functions must not need one.
QTEST_APPLESS_MAIN(TestPays)
#include "tst_pays.moc"
