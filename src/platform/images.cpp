#include "platform/images.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace images {

namespace {

std::atomic<qint64> g_decodages{0};

quint32 gros32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint32 petit32(const uchar *p)
{
    return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}
quint16 petit16(const uchar *p)
{
    return quint16((p[1] << 8) | p[0]);
}

// Chunks after the signature, each whole (length, type, data, CRC), up to
// IEND.
bool pngComplet(const uchar *d, qint64 n)
{
    qint64 i = 8;
    while (i + 12 <= n) {
        const qint64 longueur = gros32(d + i);
        if (longueur > 0x7fffffff)
            return false;
        const bool fin = std::memcmp(d + i + 4, "IEND", 4) == 0;
        i += 12 + longueur;
        if (i > n)
            return false;
        if (fin)
            return true;
    }
    return false;
}

// Marker segments are skipped by their length (an embedded thumbnail, with
// its own EOI, sits inside one); the entropy-coded data after each SOS runs
// to the next marker that is not a stuffed byte or a restart marker. Only
// the picture's own EOI ends the walk.
bool jpegComplet(const uchar *d, qint64 n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    qint64 i = 2;
    for (;;) {
        if (i >= n || d[i] != 0xFF)
            return false;
        while (i < n && d[i] == 0xFF) // fill bytes
            ++i;
        if (i >= n)
            return false;
        const uchar marqueur = d[i++];
        if (marqueur == 0xD9)
            return true;
        if (marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD8))
            continue; // markers without a length
        if (i + 2 > n)
            return false;
        const qint64 longueur = (qint64(d[i]) << 8) | d[i + 1];
        if (longueur < 2)
            return false;
        i += longueur;
        if (i > n)
            return false;
        if (marqueur != 0xDA)
            continue;
        for (;;) {
            const void *ff = std::memchr(d + i, 0xFF, size_t(n - i));
            if (!ff)
                return false;
            i = static_cast<const uchar *>(ff) - d;
            if (i + 1 >= n)
                return false;
            const uchar suivant = d[i + 1];
            if (suivant == 0x00 || (suivant >= 0xD0 && suivant <= 0xD7))
                i += 2;
            else if (suivant == 0xFF)
                ++i;
            else
                break;
        }
    }
}

// Uncompressed rows (stored, bit fields) must all be there; run-length
// encoded ones cannot be told without decoding them.
bool bmpComplet(const uchar *d, qint64 n)
{
    if (n < 26)
        return false;
    const qint64 debut = petit32(d + 10);
    const quint32 entete = petit32(d + 14);
    qint64 largeur = 0, hauteur = 0;
    quint32 bits = 0, compression = 0;
    if (entete == 12) {
        largeur = petit16(d + 18);
        hauteur = petit16(d + 20);
        bits = petit16(d + 24);
    } else {
        if (entete < 40 || n < 34)
            return false;
        largeur = qint32(petit32(d + 18));
        hauteur = qint32(petit32(d + 22));
        bits = petit16(d + 28);
        compression = petit32(d + 30);
    }
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (largeur <= 0 || bits == 0 || bits > 64)
        return false;
    const qint64 ligne = (largeur * bits + 31) / 32 * 4;
    return debut + ligne * std::abs(hauteur) <= n;
}

// The decoder refuses by itself pictures whose pixels would take more than
// its allocation limit (128 MB by default: a 36-megapixel photo); the bound
// here is the pixel count, at up to 8 bytes a pixel (16-bit channels).
void leverLimiteAllocation()
{
    static const bool fait = [] {
        const int mo = int((kPixelsMax * 8 + (1 << 20) - 1) >> 20);
        if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < mo)
            QImageReader::setAllocationLimit(mo);
        return true;
    }();
    (void)fait;
}

} // namespace

bool tailleAcceptable(QSize taille)
{
    return taille.isValid() && !taille.isEmpty() && qint64(taille.width()) * taille.height() <= kPixelsMax;
}

bool complete(const QByteArray &octets, const QByteArray &format)
{
    const auto *d = reinterpret_cast<const uchar *>(octets.constData());
    const qint64 n = octets.size();
    if (format == "png")
        return pngComplet(d, n);
    if (format == "jpeg" || format == "jpg")
        return jpegComplet(d, n);
    if (format == "bmp")
        return bmpComplet(d, n);
    return true;
}

Lecture lire(const QByteArray &octets, int cote)
{
    if (octets.isEmpty())
        return {};
    leverLimiteAllocation();
    QBuffer b;
    b.setData(octets);
    b.open(QIODevice::ReadOnly);
    QImageReader lecteur(&b);
    lecteur.setAutoTransform(true);
    // Only the header is read here; a reader that cannot tell the size
    // before decoding is not trusted with the pixels either.
    const QSize taille = lecteur.size();
    if (!taille.isValid() || taille.isEmpty())
        return {};
    if (!tailleAcceptable(taille))
        return {{}, Refus::TropGrande};
    if (!complete(octets, lecteur.format()))
        return {};
    if (cote > 0 && (taille.width() > cote || taille.height() > cote)) {
        const QSize reduite = taille.scaled(cote, cote, Qt::KeepAspectRatio);
        lecteur.setScaledSize(reduite.expandedTo(QSize(1, 1)));
    }
    ++g_decodages;
    QImage image = lecteur.read();
    if (image.isNull())
        return {};
    return {std::move(image), Refus::Aucun};
}

QImage decoder(const QByteArray &octets)
{
    return lire(octets).image;
}

qint64 decodages()
{
    return g_decodages.load();
}

} // namespace images
