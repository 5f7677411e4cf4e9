#include "platform/images.h"
#include "support/images_test.h"

#include <QtTest>

#include <sys/resource.h>

namespace {
// The peak resident size of this process so far, in kilobytes.
long picMemoire()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

class TestImages : public QObject
{
    Q_OBJECT
private slots:
    void tailleAcceptable_data()
    {
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<bool>("acceptee");
        QTest::newRow("photo ordinaire") << QSize(4000, 3000) << true;
        QTest::newRow("40 mégapixels tout juste") << QSize(8000, 5000) << true;
        QTest::newRow("un pixel de trop") << QSize(40'000'001, 1) << false;
        QTest::newRow("6400 x 6400") << QSize(6400, 6400) << false;
        QTest::newRow("50 000 x 50 000 (dépasse 32 bits)") << QSize(50000, 50000) << false;
        QTest::newRow("taille inconnue") << QSize() << false;
        QTest::newRow("vide") << QSize(0, 10) << false;
    }
    void tailleAcceptable()
    {
        QFETCH(QSize, taille);
        QFETCH(bool, acceptee);
        QCOMPARE(images::tailleAcceptable(taille), acceptee);
    }

    void decodage()
    {
        const QImage i = images::decoder(images_test::image(30, 20));
        QCOMPARE(i.size(), QSize(30, 20));
        QVERIFY(images::decoder(QByteArray("pas une image")).isNull());
        QVERIFY(images::decoder(QByteArray()).isNull());
    }

    // A few hundred bytes declaring 50,000 × 50,000 pixels: refused from its
    // header, without the 10 GB of pixels being asked for.
    void enTeteEnorme()
    {
        const QByteArray png = images_test::pngDeclarant(50000, 50000);
        QVERIFY(png.size() < 200);
        const long avant = picMemoire();
        QVERIFY(images::decoder(png).isNull());
        QVERIFY(images::decoder(images_test::pngDeclarant(7000, 7000)).isNull());
        QVERIFY2(picMemoire() - avant < 32 * 1024, "le décodage a réservé la mémoire annoncée");
    }
};

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
