#pragma once
// Picture bytes for tests: real pictures of a given size and colour or
// with detail, and a PNG whose header declares a size its few bytes do not
// hold.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace images_test {

// A picture of largeur × hauteur in one colour, encoded in format ("png",
// "jpeg", …).
inline QByteArray image(int largeur, int hauteur, QColor couleur = QColor(200, 40, 40), const char *format = "png")
{
    QImage i(largeur, hauteur, couleur.alpha() < 255 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    i.fill(couleur);
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    i.save(&b, format);
    return octets;
}

// A picture of largeur × hauteur with detail in every pixel (the encoded
// data is long and holds every byte value), encoded in format; progressif
// asks a JPEG to be written in successive scans.
inline QByteArray photo(int largeur, int hauteur, const char *format = "jpeg", bool progressif = false)
{
    QImage i(largeur, hauteur, QImage::Format_RGB32);
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x)
            i.setPixel(x, y, qRgb((x * 7) ^ (y * 3), (x * y) & 255, (x + 2 * y) & 255));
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    w.setProgressiveScanWrite(progressif);
    w.write(i);
    return octets;
}

// A JPEG with a whole small JPEG (its own end marker included) in a comment
// segment after its start, as a thumbnail sits in a photo's EXIF segment.
inline QByteArray jpegAvecVignette(const QByteArray &jpeg)
{
    const QByteArray vignette = photo(16, 16, "jpeg");
    const int longueur = int(vignette.size()) + 2;
    QByteArray segment = QByteArray::fromHex("fffe");
    segment.append(char(longueur >> 8)).append(char(longueur & 0xff)).append(vignette);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

namespace detail {
inline quint32 crc32(const QByteArray &d)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : d) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}
inline QByteArray morceau(const char *type, const QByteArray &donnees)
{
    QByteArray m;
    quint32 n = qToBigEndian(quint32(donnees.size()));
    m.append(reinterpret_cast<const char *>(&n), 4);
    const QByteArray corps = QByteArray(type, 4) + donnees;
    m += corps;
    const quint32 c = qToBigEndian(crc32(corps));
    m.append(reinterpret_cast<const char *>(&c), 4);
    return m;
}
} // namespace detail

// A valid PNG header declaring largeur × hauteur RGBA pixels, followed by a
// few bytes of (incomplete) picture data: a decoder that trusts the header
// would allocate largeur × hauteur × 4 bytes.
inline QByteArray pngDeclarant(quint32 largeur, quint32 hauteur)
{
    QByteArray ihdr;
    const quint32 l = qToBigEndian(largeur), h = qToBigEndian(hauteur);
    ihdr.append(reinterpret_cast<const char *>(&l), 4);
    ihdr.append(reinterpret_cast<const char *>(&h), 4);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // A zlib stream of a few zero bytes: the start of the first rows.
    const QByteArray idat = QByteArray::fromHex("789c636000000000010001");
    return QByteArray::fromHex("89504e470d0a1a0a") + detail::morceau("IHDR", ihdr) + detail::morceau("IDAT", idat)
        + detail::morceau("IEND", {});
}

} // namespace images_test
