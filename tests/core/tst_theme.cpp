#include "base/theme.h"

#include <QtTest>

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void choix_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<bool>("sombre");
        QTest::addColumn<QString>("attendue");
        QTest::newRow("auto, système sombre") << "auto" << true << "sombre";
        QTest::newRow("auto, système clair") << "auto" << false << "clair";
        QTest::newRow("clé vide") << "" << true << "clair";
        QTest::newRow("clé inconnue") << "rose" << false << "clair";
        QTest::newRow("bleu, système sombre") << "bleu" << true << "bleu";
        QTest::newRow("vert") << "vert" << false << "vert";
    }
    void choix()
    {
        QFETCH(QString, cle);
        QFETCH(bool, sombre);
        QFETCH(QString, attendue);
        QVERIFY(theme::choisirPalette(cle, sombre, false) == theme::palettes().value(attendue));
    }

    void renforcee_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("gris");
        QTest::addColumn<QString>("bordure");
        QTest::addColumn<QString>("attention");
        QTest::newRow("bleu") << "bleu"
                              << "#000000"
                              << "#2e3640"
                              << "#7d8896"
                              << "#8a5f00";
        QTest::newRow("sombre") << "sombre"
                                << "#ffffff"
                                << "#d5dbe3"
                                << "#6b7a8f"
                                << "#ffc857";
    }
    void renforcee()
    {
        QFETCH(QString, cle);
        QFETCH(QString, texte);
        QFETCH(QString, gris);
        QFETCH(QString, bordure);
        QFETCH(QString, attention);
        const Palette base = theme::palettes().value(cle);
        const Palette p = theme::choisirPalette(cle, false, true);
        QCOMPARE(p.texte.name(), texte);
        QCOMPARE(p.gris.name(), gris);
        QCOMPARE(p.couleurBordure.name(), bordure);
        QCOMPARE(p.couleurAttention.name(), attention);
        QCOMPARE(p.blanc, QColor(Qt::white));
        QCOMPARE(p.blancDoux, QColor(Qt::white));
        // Backgrounds, surface and accents stay those of the palette.
        QCOMPARE(p.nom, base.nom);
        QCOMPARE(p.couleurFond, base.couleurFond);
        QCOMPARE(p.beige, base.beige);
        QCOMPARE(p.em, base.em);
        QCOMPARE(p.dore, base.dore);
        QCOMPARE(p.bord, base.bord);
        QCOMPARE(p.couleurFondAttention, base.couleurFondAttention);
    }

    // A few exact colours, one per column position, to catch a shifted table.
    void couleursExactes()
    {
        const auto &m = theme::palettes();
        QCOMPARE(m.size(), 4);
        QCOMPARE(m["clair"].em.name(), QStringLiteral("#163a64"));
        QCOMPARE(m["clair"].blanc.name(), QStringLiteral("#f2f5f9"));
        QCOMPARE(m["bleu"].couleurBarre.name(), QStringLiteral("#06305f"));
        QCOMPARE(m["vert"].couleurDoux.name(), QStringLiteral("#e3f1ea"));
        QCOMPARE(m["sombre"].beige.name(), QStringLiteral("#182230"));
        QCOMPARE(m["sombre"].couleurAttention.name(), QStringLiteral("#e0a93b"));
        QCOMPARE(m["sombre"].luminosite, Luminosite::Sombre);
        QCOMPARE(m["vert"].couleurFondAlerte.name(), QStringLiteral("#f6e9eb"));
        QCOMPARE(theme::pal.nom, QStringLiteral("Clair professionnel"));
    }
};

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
