/*
 * Checks that images are bounded by pixel count, read whole or refused with a reason, and reduced
 * on request. Encoded samples come from the images_test helpers and go through images::lire or
 * images::decoder, whose verdicts must agree. Qt Test runs the slots in declaration order, which
 * matters here: the memory test compares process-wide peaks, so the test that decodes a very large
 * photo has to stay after it.
 */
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
        // 8000 × 5000 is exactly 40,000,000, so the bound is inclusive; 6400 × 6400 is 40,960,000
        // and falls outside.
        QTest::newRow("40 mégapixels tout juste") << QSize(8000, 5000) << true;
        QTest::newRow("un pixel de trop") << QSize(40'000'001, 1) << false;
        QTest::newRow("6400 x 6400") << QSize(6400, 6400) << false;
        // The product, 2,500,000,000, exceeds a signed 32-bit int; wrapped, it would be negative
        // and pass a plain upper-bound test.
        QTest::newRow("50 000 x 50 000 (dépasse 32 bits)") << QSize(50000, 50000) << false;
        // A default QSize is −1 × −1, whose product is 1, so the sides must be checked as well as
        // the area.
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

    // Too large is told from unreadable; a file cut short is unreadable
    // wherever it is cut (the decoders of JPEG and BMP fill the missing
    // part and say nothing), while bytes after the end do not matter.
    void lecture_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<int>("refus");
        using R = images::Refus;
        const QByteArray jpeg = images_test::photo(400, 300, "jpeg");
        const QByteArray progressif = images_test::photo(400, 300, "jpeg", true);
        const QByteArray vignette = images_test::jpegAvecVignette(jpeg);
        const QByteArray png = images_test::photo(400, 300, "png");
        const QByteArray bmp = images_test::image(400, 300, QColor(200, 40, 40), "bmp");
        QTest::newRow("jpeg") << jpeg << int(R::Aucun);
        QTest::newRow("jpeg progressif") << progressif << int(R::Aucun);
        QTest::newRow("jpeg avec vignette") << vignette << int(R::Aucun);
        // The end marker need not be the last bytes of the data, so looking at the tail alone
        // would refuse this one.
        QTest::newRow("jpeg suivi d'autres octets") << jpeg + QByteArray(100, '\xff') << int(R::Aucun);
        QTest::newRow("png") << png << int(R::Aucun);
        QTest::newRow("bmp") << bmp << int(R::Aucun);
        QTest::newRow("jpeg coupé de moitié") << jpeg.left(jpeg.size() / 2) << int(R::Illisible);
        // The JPEG end marker takes two bytes; all the pixel data is still there, yet the file
        // counts as cut.
        QTest::newRow("jpeg sans sa marque de fin") << jpeg.chopped(2) << int(R::Illisible);
        QTest::newRow("jpeg progressif coupé") << progressif.left(progressif.size() * 3 / 4) << int(R::Illisible);
        // The thumbnail is a JPEG of its own, so finding its end marker must not pass for the end
        // of the main picture.
        QTest::newRow("jpeg coupé, vignette entière") << vignette.left(vignette.size() / 2) << int(R::Illisible);
        QTest::newRow("png coupé de moitié") << png.left(png.size() / 2) << int(R::Illisible);
        // One byte less cuts into the checksum of IEND, the closing chunk, after all the pixel
        // data.
        QTest::newRow("png sans la fin de IEND") << png.chopped(1) << int(R::Illisible);
        QTest::newRow("bmp coupé") << bmp.left(bmp.size() / 2) << int(R::Illisible);
        QTest::newRow("pas une image") << QByteArray("pas une image") << int(R::Illisible);
        QTest::newRow("vide") << QByteArray() << int(R::Illisible);
        // Refused on the declared size: 400,000,000 pixels, ten times the bound.
        QTest::newRow("20 000 x 20 000") << images_test::pngDeclarant(20000, 20000) << int(R::TropGrande);
        QTest::newRow("6400 x 6400") << images_test::pngDeclarant(6400, 6400) << int(R::TropGrande);
    }
    void lecture()
    {
        QFETCH(QByteArray, octets);
        QFETCH(int, refus);
        const images::Lecture l = images::lire(octets);
        QCOMPARE(int(l.refus), refus);
        // The image is null exactly when a reason is given, so callers can test either one.
        QCOMPARE(l.image.isNull(), refus != int(images::Refus::Aucun));
        if (!l.image.isNull())
            QCOMPARE(l.image.size(), QSize(400, 300));
        // Both entry points must accept and refuse the same bytes.
        QCOMPARE(images::decoder(octets).isNull(), l.image.isNull());
    }

    // Made to fit a square, aspect kept, never enlarged.
    void reduction_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QSize>("taille");
        QTest::newRow("jpeg en largeur") << images_test::photo(400, 300, "jpeg") << QSize(100, 75);
        QTest::newRow("png en hauteur") << images_test::photo(300, 400, "png") << QSize(75, 100);
        QTest::newRow("petite, gardée") << images_test::image(60, 30) << QSize(60, 30);
        // Scaling 2000 × 1 by 1/20 gives a height of 0.05, which must be held at 1 or the image
        // would be empty.
        QTest::newRow("une ligne") << images_test::image(2000, 1) << QSize(100, 1);
    }
    void reduction()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QSize, taille);
        // The second argument is the side of the square: 400 × 300 is divided by 4 to give 100 ×
        // 75.
        QCOMPARE(images::lire(octets, 100).image.size(), taille);
    }

    // A few hundred bytes declaring 50,000 × 50,000 pixels: refused from its
    // header, without the 10 GB of pixels being asked for.
    void enTeteEnorme()
    {
        const QByteArray png = images_test::pngDeclarant(50000, 50000);
        QVERIFY(png.size() < 200);
        // Taken after the PNG is built, so that its own cost is not counted.
        const long avant = picMemoire();
        QVERIFY(images::decoder(png).isNull());
        QVERIFY(images::decoder(images_test::pngDeclarant(7000, 7000)).isNull());
        // The margin is 32 MB, in kilobytes; at four bytes a pixel, even the 7000 × 7000 image
        // would need 196 MB.
        QVERIFY2(picMemoire() - avant < 32 * 1024, "le décodage a réservé la mémoire annoncée");
    }

    // A 35-megapixel photo is under the bound, though its pixels take more
    // than the decoder's own default allocation limit (128 MB). After the
    // memory test above: this one raises the peak.
    void grandePhoto()
    {
        QByteArray jpeg;
        {
            // The inner block frees these 105 MB of source pixels before the JPEG is decoded.
            QImage i(7000, 5000, QImage::Format_RGB888);
            i.fill(QColor(30, 120, 60));
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            QVERIFY(i.save(&b, "jpeg"));
        }
        const images::Lecture l = images::lire(jpeg);
        QCOMPARE(int(l.refus), int(images::Refus::Aucun));
        // At four bytes a pixel the decoded image takes 140,000,000 bytes, against a default limit
        // of 134,217,728; the full size shows that it was neither refused nor reduced.
        QCOMPARE(l.image.size(), QSize(7000, 5000));
    }
};

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
