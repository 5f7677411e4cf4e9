// A wrapping row and a wrapping grid: where each item goes for a given
// width, and the height the layout asks for that width.
#include "platform/ui/flux.h"

#include <QtTest>

namespace {

// Items of the given widths (all 30 high), as "x,y,w" each, for a host of
// that width; hidden items (width < 0) take no place.
QString placer(int colonne, const QList<int> &largeurs, int largeurHote, int &hauteur, int insererEn = -1)
{
    QWidget hote;
    ui::Flux *f = colonne > 0 ? ui::Flux::colonnes(colonne, 10) : new ui::Flux(nullptr, 10);
    hote.setLayout(f);
    f->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> items;
    for (int l : largeurs) {
        auto *w = new QWidget(&hote);
        w->setMinimumSize(std::abs(l), 30);
        w->setVisible(l >= 0);
        if (l < 0)
            w->hide();
        f->addWidget(w);
        items << w;
    }
    if (insererEn >= 0) {
        auto *w = new QWidget(&hote);
        w->setMinimumSize(5, 30);
        f->insererWidget(insererEn, w);
        items.insert(insererEn, w);
    }
    hauteur = f->heightForWidth(largeurHote);
    f->setGeometry(QRect(0, 0, largeurHote, hauteur));
    QStringList out;
    for (QWidget *w : items)
        if (!w->isHidden())
            out << QStringLiteral("%1,%2,%3").arg(w->x()).arg(w->y()).arg(w->width());
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestFlux : public QObject
{
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<int>("colonne"); // 0: a wrapping row
        QTest::addColumn<QList<int>>("largeurs");
        QTest::addColumn<int>("largeur");
        QTest::addColumn<int>("insererEn");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<int>("hauteur");
        QTest::newRow("une ligne") << 0 << QList<int>{100, 100, 100} << 320 << -1 << "0,0,100 110,0,100 220,0,100"
                                   << 30;
        QTest::newRow("juste trop étroit")
            << 0 << QList<int>{100, 100, 100} << 319 << -1 << "0,0,100 110,0,100 0,40,100" << 70;
        QTest::newRow("une par ligne") << 0 << QList<int>{100, 100, 100} << 150 << -1 << "0,0,100 0,40,100 0,80,100"
                                       << 110;
        QTest::newRow("caché sans place") << 0 << QList<int>{100, -100, 100} << 220 << -1 << "0,0,100 110,0,100" << 30;
        QTest::newRow("inséré devant") << 0 << QList<int>{100, 100} << 400 << 1 << "0,0,100 110,0,5 125,0,100" << 30;
        QTest::newRow("vide") << 0 << QList<int>{} << 300 << -1 << "" << 0;
        // A grid: equal columns sharing the width, the last row's cells as wide.
        QTest::newRow("trois colonnes") << 120 << QList<int>{60, 60, 60} << 400 << -1 << "0,0,127 137,0,127 274,0,126"
                                        << 30;
        QTest::newRow("deux colonnes") << 120 << QList<int>{60, 60, 60} << 300 << -1 << "0,0,145 155,0,145 0,40,145"
                                       << 70;
        QTest::newRow("colonne de l'élément le plus large")
            << 120 << QList<int>{60, 200, 60} << 410 << -1 << "0,0,200 210,0,200 0,40,200" << 70;
        QTest::newRow("trop étroit pour deux") << 120 << QList<int>{60, 200} << 409 << -1 << "0,0,409 0,40,409" << 70;
        QTest::newRow("une colonne") << 120 << QList<int>{60, 60} << 200 << -1 << "0,0,200 0,40,200" << 70;
    }
    void placement()
    {
        QFETCH(int, colonne);
        QFETCH(QList<int>, largeurs);
        QFETCH(int, largeur);
        QFETCH(int, insererEn);
        QFETCH(QString, attendu);
        QFETCH(int, hauteur);
        int h = -1;
        QCOMPARE(placer(colonne, largeurs, largeur, h, insererEn), attendu);
        QCOMPARE(h, hauteur);
    }

    // A grid kept between three and six columns (the hub's tiles), empty
    // columns keeping their place; a stretched item takes what its line
    // leaves, alone on its line the whole line.
    void bornesEtEtirement()
    {
        QWidget hote;
        auto *grille = ui::Flux::colonnes(170, 10);
        grille->bornerColonnes(3, 6);
        hote.setLayout(grille);
        grille->setContentsMargins(0, 0, 0, 0);
        QList<QWidget *> tuiles;
        for (int i = 0; i < 2; ++i) {
            tuiles << new QWidget(&hote);
            tuiles.last()->setMinimumSize(60, 30);
            grille->addWidget(tuiles.last());
        }
        grille->setGeometry(QRect(0, 0, 1130, 30)); // six fit
        QCOMPARE(tuiles[1]->geometry(), QRect(190, 0, 180, 30));
        grille->setGeometry(QRect(0, 0, 300, 70)); // one would fit: three
        QCOMPARE(tuiles[1]->geometry(), QRect(104, 0, 93, 30));

        QWidget hote2;
        auto *rangee = new ui::Flux(&hote2, 10);
        rangee->setContentsMargins(0, 0, 0, 0);
        auto *fixe = new QWidget(&hote2), *etire = new QWidget(&hote2);
        fixe->setMinimumSize(200, 50);
        etire->setMinimumSize(150, 30);
        rangee->alignerEnHaut();
        rangee->addWidget(fixe);
        rangee->ajouterEtire(etire);
        rangee->setGeometry(QRect(0, 0, 500, 50));
        QCOMPARE(etire->geometry(), QRect(210, 0, 290, 30));
        QCOMPARE(rangee->heightForWidth(300), 50 + 10 + 30);
        rangee->setGeometry(QRect(0, 0, 300, 90));
        QCOMPARE(etire->geometry(), QRect(0, 60, 300, 30));
    }

    // One line is its comfortable size; the widest item alone its smallest.
    void tailles()
    {
        QWidget hote;
        auto *f = new ui::Flux(&hote, 10);
        f->setContentsMargins(4, 4, 4, 4);
        for (int l : {100, 50, 70}) {
            auto *w = new QWidget(&hote);
            w->setMinimumSize(l, 30);
            f->addWidget(w);
        }
        QCOMPARE(f->sizeHint(), QSize(100 + 50 + 70 + 20 + 8, 38));
        QCOMPARE(f->minimumSize(), QSize(108, 38));
        QCOMPARE(f->heightForWidth(108), 4 + 30 * 3 + 20 + 4);
    }
};

QTEST_MAIN(TestFlux)
#include "tst_flux.moc"
