// A table's columns as wide as their texts, the width beyond them shared by
// weight; a window too narrow for the texts scrolls the table sideways.
#include "platform/ui/repartition_colonnes.h"
#include "platform/ui/tableau_textes.h"
#include "support/pages.h"

#include <QHeaderView>
#include <QtTest>

// Checks the sharing twice: first as plain arithmetic on lists of widths, one data row per case,
// then through a real table whose header sections must end up following the same rule.
class TestRepartitionColonnes : public QObject
{
    Q_OBJECT
private slots:
    // In each row, when the width available exceeds the sum of the texts, the excess is split by
    // weight and added to each text's width: 500 over texts of 200 leaves 300, so 100 more for
    // each of three equal weights.
    void repartir_data()
    {
        QTest::addColumn<QList<int>>("contenus");
        QTest::addColumn<QList<int>>("poids");
        QTest::addColumn<int>("disponible");
        QTest::addColumn<QList<int>>("largeurs");
        QTest::newRow("partagé également")
            << QList<int>{100, 50, 50} << QList<int>{1, 1, 1} << 500 << QList<int>{200, 150, 150};
        QTest::newRow("poids absents : 1") << QList<int>{100, 50} << QList<int>{} << 250 << QList<int>{150, 100};
        QTest::newRow("une colonne sans part")
            << QList<int>{30, 100, 50} << QList<int>{0, 1, 1} << 380 << QList<int>{30, 200, 150};
        // 300 left over, split two to one: 100 + 200 and 100 + 100.
        QTest::newRow("selon les poids") << QList<int>{100, 100} << QList<int>{2, 1} << 500 << QList<int>{300, 200};
        // 41 - 30 leaves 11 for two equal weights: 5 each, and the odd pixel goes to the first
        // column with a weight, not to column 0.
        QTest::newRow("l'arrondi aux premières qui prennent")
            << QList<int>{10, 10, 10} << QList<int>{0, 1, 1} << 41 << QList<int>{10, 16, 15};
        QTest::newRow("juste la place") << QList<int>{100, 50} << QList<int>{1, 1} << 150 << QList<int>{100, 50};
        QTest::newRow("trop étroit : les textes entiers")
            << QList<int>{100, 50} << QList<int>{1, 1} << 120 << QList<int>{100, 50};
        // With no weight to take them, the 250 pixels left over stay unused.
        QTest::newRow("aucun poids : les textes")
            << QList<int>{100, 50} << QList<int>{0, 0} << 400 << QList<int>{100, 50};
        QTest::newRow("colonne cachée (0, 0)")
            << QList<int>{100, 0, 50} << QList<int>{1, 0, 1} << 350 << QList<int>{200, 0, 150};
        QTest::newRow("aucune colonne") << QList<int>{} << QList<int>{} << 300 << QList<int>{};
    }
    void repartir()
    {
        QFETCH(QList<int>, contenus);
        QFETCH(QList<int>, poids);
        QFETCH(int, disponible);
        QFETCH(QList<int>, largeurs);
        QCOMPARE(ui::repartirLargeurs(contenus, poids, disponible), largeurs);
    }

    // Installed on a table of texts: wide, the columns fill it, sharing
    // what is left evenly; narrow, they keep their texts and the table
    // scrolls.
    void surUnTableau()
    {
        QWidget hote;
        auto *modele = new ui::ModeleTextes({QStringLiteral("Nom"), QStringLiteral("Épargne")},
            {{QStringLiteral("Awa Diop"), QStringLiteral("15 000,00 CDF")},
                {QStringLiteral("Binta Sow"), QStringLiteral("2 500,00 CDF")}});
        auto *t = new ui::TableauTextes(modele, &hote);
        ui::RepartitionColonnes::installer(t);
        // Wide first, then narrow, so the second pass checks a table already laid out and shrunk.
        for (const int largeur : {900, 120}) {
            t->setGeometry(0, 0, largeur, 200);
            hote.resize(largeur, 200);
            hote.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hote));
            QTRY_VERIFY(pages::colonnesAjustees(t));
        }
        // Wide again after the narrow pass: the columns must grow back to fill the viewport
        // exactly. The host stays 120 wide, which doesn't limit its child's geometry.
        t->setGeometry(0, 0, 900, 200);
        QTRY_COMPARE(t->horizontalHeader()->length(), t->viewport()->width());
        const auto surplus = [t](int c) {
            return t->horizontalHeader()->sectionSize(c) - ui::RepartitionColonnes::largeurContenu(t, c);
        };
        // Without a real surplus, the evenness check below would pass with both columns at their
        // texts' width.
        QVERIFY(surplus(0) > 100);
        // An odd surplus can't be halved, hence the one pixel allowed.
        QVERIFY(std::abs(surplus(0) - surplus(1)) <= 1);
    }
};

QTEST_MAIN(TestRepartitionColonnes)
#include "tst_repartition_colonnes.moc"
