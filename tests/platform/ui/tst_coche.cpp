// A checked box shows a tick in every palette: a filled square alone reads
// as a button, not as "checked".
#include "base/theme.h"
#include "platform/ui/style.h"
#include "support/pages.h"

#include <QCheckBox>
#include <QHBoxLayout>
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
};

QTEST_MAIN(TestCoche)
#include "tst_coche.moc"
