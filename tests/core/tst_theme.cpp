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

    // Every palette's ink on every coloured ground it is used on (banners,
    // bars, badges, tinted cards) reads at 4.5:1 once made readable there; an
    // ink readable already is left as it is, and one that is not is moved no
    // further than it needs (a gold on a dark band a lighter gold, a light
    // text on the gold a dark grey).
    void encreSurFond()
    {
        QColor Palette::*const fonds[] = {&Palette::em, &Palette::bord, &Palette::dore, &Palette::couleurBarre,
            &Palette::couleurDoux, &Palette::couleurIvoire, &Palette::couleurFondAlerte,
            &Palette::couleurFondAttention};
        QColor Palette::*const encres[] = {&Palette::texte, &Palette::gris, &Palette::blanc, &Palette::blancDoux,
            &Palette::em, &Palette::bord, &Palette::dore, &Palette::couleurAttention};
        int changees = 0;
        for (const QString &cle : theme::palettes().keys())
            for (const bool contraste : {false, true}) {
                const Palette p = theme::choisirPalette(cle, false, contraste);
                for (QColor Palette::*f : fonds)
                    for (QColor Palette::*e : encres) {
                        const QColor fond = p.*f, encre = p.*e;
                        const QColor lue = theme::encreSurFond(encre, fond);
                        const QString cas =
                            cle + u' ' + encre.name() + QStringLiteral(" sur ") + fond.name() + u' ' + lue.name();
                        QVERIFY2(theme::contraste(lue, fond) >= 4.5, qPrintable(cas));
                        if (theme::contraste(encre, fond) >= 4.6) {
                            QVERIFY2(lue == encre, qPrintable(cas));
                            continue;
                        }
                        // No further than it needs: the tint stays where it can.
                        ++changees;
                        QVERIFY2(theme::contraste(lue, fond) < 4.75, qPrintable(cas));
                    }
            }
        QVERIFY(changees > 0);
        // The contrast as it is measured for text: black on white, the dark
        // palette's gold on its blue, a colour on itself.
        QCOMPARE(qRound(theme::contraste(Qt::black, Qt::white) * 10), 210);
        QCOMPARE(qRound(theme::contraste(QColor("#e0be55"), QColor("#3a6fcf")) * 100), 268);
        QCOMPARE(theme::contraste(QColor("#3a6fcf"), QColor("#3a6fcf")), 1.0);
    }

    // An accent written as text reads at 4.5:1 on every surface of its
    // palette (grounds, cards, tints, notes), in every palette and its
    // reinforced variant; an ink that already reads there stays itself (the
    // light palettes' action and losses colours).
    void encreLisible()
    {
        QColor Palette::*const surfaces[] = {&Palette::couleurFond, &Palette::beige, &Palette::couleurIvoire,
            &Palette::couleurDoux, &Palette::couleurFondAlerte, &Palette::couleurFondAttention};
        QColor Palette::*const encres[] = {
            &Palette::texte, &Palette::gris, &Palette::em, &Palette::bord, &Palette::couleurAttention};
        for (const QString &cle : theme::palettes().keys())
            for (const bool contraste : {false, true}) {
                const Palette p = theme::choisirPalette(cle, false, contraste);
                for (QColor Palette::*e : encres) {
                    const QColor lue = theme::encreLisible(p.*e, p);
                    bool lisibleDeja = true;
                    for (QColor Palette::*s : surfaces) {
                        const QString cas = cle + u' ' + (p.*e).name() + QStringLiteral(" → ") + lue.name()
                            + QStringLiteral(" sur ") + (p.*s).name();
                        QVERIFY2(theme::contraste(lue, p.*s) >= 4.5, qPrintable(cas));
                        lisibleDeja = lisibleDeja && theme::contraste(p.*e, p.*s) >= 4.6;
                    }
                    if (lisibleDeja)
                        QCOMPARE(lue, p.*e);
                }
            }
        const Palette &clair = theme::palettes()["clair"];
        QCOMPARE(theme::encreLisible(clair.em, clair), clair.em);
        QCOMPARE(theme::encreLisible(clair.bord, clair), clair.bord);
        // The dark palette's action colour (3.3:1 on its cards) is lightened.
        const Palette &sombre = theme::palettes()["sombre"];
        QVERIFY(theme::encreLisible(sombre.em, sombre).lightness() > sombre.em.lightness());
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
