// A checked box shows a tick in every palette: a filled square alone reads
// as a button, not as "checked". The boxes of a table's rows show too,
// ticked or not.
#include "base/theme.h"
#include "platform/ui/style.h"
#include "support/pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Pixels of the box's indicator far from the filling colour: the tick.
int pixelsDeCoche(QCheckBox *c, const QColor &fond)
{
    QStyleOptionButton o;
    o.initFrom(c);
    const QRect zone = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, c);
    const QImage image = c->grab(zone).toImage();
    int n = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - fond.red()) + std::abs(p.green() - fond.green()) + std::abs(p.blue() - fond.blue())
                > 200)
                ++n;
        }
    return n;
}

// Pixels of a table cell (its grid lines left out) that stand out from
// fond at 3:1 at least, as a control's outline must.
int pixelsVisibles(QTableWidget *t, int ligne, const QColor &fond)
{
    const QRect cellule = t->visualItemRect(t->item(ligne, 0)).adjusted(2, 2, -2, -2);
    const QImage image = t->viewport()->grab(cellule).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pages::contraste(image.pixelColor(x, y), fond) >= 3)
                ++n;
    return n;
}

} // namespace

class TestCoche : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

    void coche_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("contraste");
        for (const QString &cle : theme::palettes().keys()) {
            QTest::newRow(qPrintable(cle)) << cle << false;
            QTest::newRow(qPrintable(cle + QStringLiteral(" contrasté"))) << cle << true;
        }
    }
    void coche()
    {
        QFETCH(QString, palette);
        QFETCH(bool, contraste);
        theme::pal = theme::choisirPalette(palette, false, contraste);
        ui::appliquerStyle(theme::pal, 1.0);
        QWidget fenetre;
        auto *l = new QHBoxLayout(&fenetre);
        auto *oui = new QCheckBox(QStringLiteral("Activer les pénalités"), &fenetre);
        oui->setChecked(true);
        auto *non = new QCheckBox(QStringLiteral("Activer les rappels"), &fenetre);
        l->addWidget(oui);
        l->addWidget(non);
        fenetre.resize(420, 60);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QVERIFY2(pixelsDeCoche(oui, theme::pal.em) >= 6, "pas de coche dans la case cochée");
        QCOMPARE(pixelsDeCoche(non, theme::pal.beige), 0);
        pages::capturer(
            &fenetre, QStringLiteral("coche_") + palette + (contraste ? QStringLiteral("_contraste") : QString()));
    }

    // An empty box of a table's row shows its outline on the row, a ticked
    // one its filling and its tick, in every palette: the style drew them
    // from the window's colours, nearly invisible on a dark palette.
    void cocheDeTableau_data() { coche_data(); }
    void cocheDeTableau()
    {
        QFETCH(QString, palette);
        QFETCH(bool, contraste);
        theme::pal = theme::choisirPalette(palette, false, contraste);
        ui::appliquerStyle(theme::pal, 1.0);
        QTableWidget table(2, 1);
        table.horizontalHeader()->hide();
        table.verticalHeader()->hide();
        table.setColumnWidth(0, 40);
        for (int ligne = 0; ligne < 2; ++ligne) {
            auto *item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(ligne == 0 ? Qt::Checked : Qt::Unchecked);
            table.setItem(ligne, 0, item);
        }
        table.resize(120, 90);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // An 18-pixel box: its outline alone is some 120 pixels, filled some
        // 300 less its tick.
        const int cochee = pixelsVisibles(&table, 0, theme::pal.beige);
        const int vide = pixelsVisibles(&table, 1, theme::pal.beige);
        QVERIFY2(vide >= 80 && vide < 200, qPrintable(QStringLiteral("case vide : %1 pixels").arg(vide)));
        QVERIFY2(cochee >= 200, qPrintable(QStringLiteral("case cochée peu visible : %1 pixels").arg(cochee)));
        pages::capturer(&table,
            QStringLiteral("coche_tableau_") + palette + (contraste ? QStringLiteral("_contraste") : QString()));
    }
};

QTEST_MAIN(TestCoche)
#include "tst_coche.moc"
