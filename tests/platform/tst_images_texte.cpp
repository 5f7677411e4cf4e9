/*
 * Follows a picture through its forms: raw bytes, base64 text, the JSON value that stores it and
 * the image shown from it. The limit, the preparation and the loading from a file return a result
 * holding an outcome and a text, and the tests check that a refusal leaves the text empty. The
 * display test measures work by the counter images::decodages(), so it compares differences from a
 * starting value. Pictures are generated on the fly, some with a header announcing far more pixels
 * than their data holds.
 */
#include "platform/images_texte.h"
#include "platform/images.h"
#include "support/images_test.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// fromBase64 with its default options skips characters outside the alphabet instead of failing, so
// damaged text shows up only as different bytes in the caller's comparison.
QByteArray octetsDe(const QString &texte)
{
    return QByteArray::fromBase64(texte.toLatin1());
}
QString texteImage(const QByteArray &octets)
{
    return QString::fromLatin1(octets.toBase64());
}
// No format is given to the reader, so it recognises one from the content: this reports what was
// really encoded. Unrecognised bytes give an empty name.
QByteArray formatDe(const QByteArray &octets)
{
    QBuffer b;
    b.setData(octets);
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).format();
}
} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name and the
// suffix _data where there is one.
class TestImagesOrg : public QObject
{
    Q_OBJECT
private slots:
    void imageDe_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QByteArray>("attendu"); // empty: none
        QTest::newRow("absent (null)") << "null" << QByteArray();
        QTest::newRow("nombre") << "42" << QByteArray();
        QTest::newRow("carte") << R"({"logo":"aGk="})" << QByteArray();
        QTest::newRow("texte vide") << R"("")" << QByteArray();
        QTest::newRow("base64 invalide") << R"("%%%pas-base64")" << QByteArray();
        // The colon, semicolon and comma are outside the base64 alphabet; the text must be refused
        // whole, not decoded with those characters skipped.
        QTest::newRow("préfixe data-URI") << R"("data:image/png;base64,aGk=")" << QByteArray();
        // Padding alone carries no bytes, and that counts as no image rather than as an empty one.
        QTest::newRow("bourrage seul") << R"("====")" << QByteArray();
        QTest::newRow("base64 valide") << R"("aGVsbG8=")" << QByteArray("hello");
    }
    void imageDe()
    {
        QFETCH(QString, json);
        QFETCH(QByteArray, attendu);
        const auto r = organisations::imageDe(json::decoder(json));
        // An empty expected value stands for no image, so this table cannot describe a result that
        // is present but empty.
        QCOMPARE(r.has_value(), !attendu.isEmpty());
        if (r)
            QCOMPARE(*r, attendu);
    }

    // Whatever shows a stored logo or photo: text that is not a picture, or
    // a picture declaring too many pixels, is no image.
    void imageLisible_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<bool>("image");
        QTest::newRow("png") << images_test::image(10, 10) << true;
        QTest::newRow("octets quelconques") << QByteArray("hello") << false;
        QTest::newRow("50 000 x 50 000 annoncés") << images_test::pngDeclarant(50000, 50000) << false;
    }
    void imageLisible()
    {
        QFETCH(QByteArray, octets);
        QFETCH(bool, image);
        const Json v = u8(texteImage(octets));
        // Both functions must agree on every row: aImage answers yes exactly when imageLisible has
        // something to show.
        QCOMPARE(!organisations::imageLisible(v).isNull(), image);
        QCOMPARE(organisations::aImage(v), image);
    }

    // The limit is inclusive and applies to the bytes, not to their text.
    void limite_data()
    {
        QTest::addColumn<int>("taille");
        QTest::addColumn<bool>("acceptee");
        QTest::newRow("exactement la limite") << 200000 << true;
        QTest::newRow("un octet de plus") << 200001 << false;
        QTest::newRow("petite") << 10 << true;
    }
    void limite()
    {
        QFETCH(int, taille);
        QFETCH(bool, acceptee);
        // The filler is no picture, yet the accepted rows expect it through: this step judges the
        // size alone and decodes nothing.
        const QByteArray octets(taille, 'x');
        const auto r = organisations::appliquerLimite(octets, 200000);
        QCOMPARE(r.issue, acceptee ? organisations::IssueImage::Acceptee : organisations::IssueImage::TropLourde);
        if (acceptee) {
            QCOMPARE(octetsDe(r.texte), octets);
            // Base64 writes 4 characters for every 3 bytes begun: 200000 bytes make 66667 groups,
            // hence 266668 characters. The text may therefore exceed 200000 when the bytes do not.
            if (taille == 200000)
                QCOMPARE(r.texte.size(), 266668);
        } else {
            QVERIFY(r.texte.isEmpty());
            QCOMPARE(
                organisations::messageImage(r.issue), QStringLiteral("Image trop lourde. Choisis-en une plus petite."));
        }
    }

    void preparation_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<int>("issue");
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<QByteArray>("format");
        using I = organisations::IssueImage;
        // The longer side goes from 1600 to 400, a quarter, and the other follows from 800 to 200.
        QTest::newRow("grande photo réduite à 400") << images_test::image(1600, 800, Qt::blue, "jpeg")
                                                    << int(I::Acceptee) << QSize(400, 200) << QByteArray("jpeg");
        QTest::newRow("petite image gardée à sa taille")
            << images_test::image(120, 90) << int(I::Acceptee) << QSize(120, 90) << QByteArray("jpeg");
        // JPEG has no alpha channel, so a transparent picture has to stay PNG to keep its
        // transparency.
        QTest::newRow("logo transparent reste png") << images_test::image(300, 300, QColor(0, 0, 0, 0))
                                                    << int(I::Acceptee) << QSize(300, 300) << QByteArray("png");
        QTest::newRow("pas une image") << QByteArray("%PDF-1.4 ...") << int(I::Illisible) << QSize() << QByteArray();
        QTest::newRow("50 000 x 50 000 annoncés")
            << images_test::pngDeclarant(50000, 50000) << int(I::TropGrande) << QSize() << QByteArray();
        // 20000 x 20000 is 400 million pixels, ten times the 40 megapixels named in the message.
        QTest::newRow("20 000 x 20 000") << images_test::pngDeclarant(20000, 20000) << int(I::TropGrande) << QSize()
                                         << QByteArray();
        // Half a JPEG still has its header, so size and format can be read; only the missing data
        // shows that it is incomplete, and a partly decoded picture must not be accepted.
        const QByteArray photo = images_test::photo(400, 300, "jpeg");
        QTest::newRow("moitié d'une photo")
            << photo.left(photo.size() / 2) << int(I::Illisible) << QSize() << QByteArray();
        // The last four bytes of a PNG are the checksum of its closing chunk: every pixel is
        // there, and the file is refused all the same.
        const QByteArray png = images_test::photo(400, 300, "png");
        QTest::newRow("png sans sa fin") << png.chopped(4) << int(I::Illisible) << QSize() << QByteArray();
    }
    void preparation()
    {
        QFETCH(QByteArray, octets);
        QFETCH(int, issue);
        QFETCH(QSize, taille);
        QFETCH(QByteArray, format);
        const auto r = organisations::preparerImage(octets, {});
        QCOMPARE(int(r.issue), issue);
        // A refused row ends here, since there is no text to decode and its size and format
        // columns are empty.
        if (r.issue != organisations::IssueImage::Acceptee) {
            QVERIFY(r.texte.isEmpty());
            if (r.issue == organisations::IssueImage::Illisible)
                QCOMPARE(organisations::messageImage(r.issue), QStringLiteral("Impossible d'ouvrir l'image."));
            return;
        }
        const QByteArray sortie = octetsDe(r.texte);
        QVERIFY(sortie.size() <= 200000);
        QCOMPARE(formatDe(sortie), format);
        // Reading the size through imageLisible also proves that the prepared text can be shown
        // once stored.
        QCOMPARE(organisations::imageLisible(Json(u8(r.texte))).size(), taille);
    }

    void messages_data()
    {
        QTest::addColumn<int>("issue");
        QTest::addColumn<QString>("message");
        using I = organisations::IssueImage;
        QTest::newRow("acceptée") << int(I::Acceptee) << QString();
        QTest::newRow("trop lourde") << int(I::TropLourde)
                                     << QStringLiteral("Image trop lourde. Choisis-en une plus petite.");
        QTest::newRow("trop grande") << int(I::TropGrande)
                                     << QStringLiteral("Image trop grande : choisis-en une de moins de 40 mégapixels.");
        QTest::newRow("illisible") << int(I::Illisible) << QStringLiteral("Impossible d'ouvrir l'image.");
    }
    void messages()
    {
        QFETCH(int, issue);
        QFETCH(QString, message);
        QCOMPARE(organisations::messageImage(organisations::IssueImage(issue)), message);
    }

    // A stored picture shown again is neither decoded nor scaled again,
    // whatever size the row holds it at; one that does not decode is not
    // tried again either; and only the last pictures are kept.
    void imageAffichee()
    {
        const Json grand = u8(texteImage(images_test::image(3000, 1500)));
        const qint64 avant = images::decodages();
        const QImage a = organisations::imageAffichee(grand);
        QCOMPARE(a.size(), QSize(organisations::kCoteAffichage, organisations::kCoteAffichage / 2));
        // Equal cache keys mean the same image data was handed back; a picture scaled afresh would
        // have another key.
        QCOMPARE(organisations::imageAffichee(grand).cacheKey(), a.cacheKey());
        QVERIFY(organisations::aImage(grand));
        QCOMPARE(images::decodages() - avant, 1);

        // A header of 100 x 100 over a few zero bytes: decoded once, in vain.
        const Json vide = u8(texteImage(images_test::pngDeclarant(100, 100)));
        QVERIFY(organisations::imageAffichee(vide).isNull());
        QVERIFY(!organisations::aImage(vide));
        QCOMPARE(images::decodages() - avant, 2);

        // Neither an absent value nor invalid base64 reaches the decoder: the count checked after
        // the loop leaves no room for them.
        QVERIFY(organisations::imageAffichee(Json()).isNull());
        QVERIFY(organisations::imageAffichee(Json("@@@")).isNull());

        // Each width differs, so each text is a new entry; together they fill the store and push
        // out the first picture.
        for (int i = 0; i < organisations::kImagesAffichees; ++i)
            QVERIFY(organisations::aImage(u8(texteImage(images_test::image(2 + i, 2)))));
        QCOMPARE(images::decodages() - avant, 2 + organisations::kImagesAffichees);
        QCOMPARE(organisations::imageAffichee(grand).size(), a.size());
        // The large picture was pushed out, so showing it costs one more decoding: 2 +
        // kImagesAffichees becomes 3 + kImagesAffichees.
        QCOMPARE(images::decodages() - avant, 3 + organisations::kImagesAffichees);
    }

    // A noisy picture that stays over the limit once re-encoded is refused;
    // a lower quality or size gets it under.
    void limiteApresReencodage()
    {
        QImage bruit(400, 400, QImage::Format_RGB32);
        // A fixed seed and wrapping unsigned arithmetic give the same noise on every run, so the
        // encoded sizes do not vary between runs.
        quint32 x = 12345;
        for (int y = 0; y < 400; ++y)
            for (int c = 0; c < 400; ++c) {
                x = x * 1103515245u + 12345u;
                bruit.setPixel(c, y, x >> 8);
            }
        // PNG is lossless, so the noise reaches the preparation intact and only the re-encoding
        // there can shrink it.
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        bruit.save(&b, "png");
        QCOMPARE(organisations::preparerImage(png, {.qualite = 100}).issue, organisations::IssueImage::TropLourde);
        QCOMPARE(organisations::preparerImage(png, {.qualite = 40, .taille = 200}).issue,
            organisations::IssueImage::Acceptee);
    }

    // The file's size is looked at before it is read: a sparse file of
    // 41 MB is refused without its bytes being loaded.
    void fichier()
    {
        QTemporaryDir dossier;
        const QString enorme = dossier.filePath(QStringLiteral("enorme.jpg"));
        QFile f(enorme);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(organisations::kFichierImageMax + 1));
        f.close();
        // The content is no picture either; getting TropLourde instead of Illisible shows that the
        // size is judged first.
        QCOMPARE(organisations::imageDuFichier(enorme, {}).issue, organisations::IssueImage::TropLourde);
        QCOMPARE(organisations::imageDuFichier(dossier.filePath(QStringLiteral("absent.png")), {}).issue,
            organisations::IssueImage::Illisible);
        const QString bon = dossier.filePath(QStringLiteral("logo.png"));
        QFile g(bon);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(images_test::image(50, 50));
        // Closing flushes what QFile still buffers; the file is then opened again by name and must
        // be complete.
        g.close();
        QCOMPARE(organisations::imageDuFichier(bon, {}).issue, organisations::IssueImage::Acceptee);
    }
};

QTEST_GUILESS_MAIN(TestImagesOrg)
#include "tst_images_texte.moc"
