#pragma once
// Decoding pictures that come from outside (picked files, stored logos and
// photos) with a bound on their pixel count: the size a picture declares is
// read from its header first, so that a small file declaring a huge picture
// never gets its pixels allocated. A file cut short is refused rather than
// shown with its missing part grey or black.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace images {

// More pixels than any photo or logo of a document can reasonably have.
constexpr qint64 kPixelsMax = 40'000'000;

// Whether a picture of that size may be decoded: a valid size of at most
// kPixelsMax pixels.
bool tailleAcceptable(QSize taille);

// Whether the bytes of a picture of that format ("png", "jpeg", "bmp", as
// QImageReader names them) run to the picture's end: a PNG up to a whole
// IEND chunk, a JPEG through its segments and scans up to its EOI marker, an
// uncompressed BMP over all its rows. Bytes after the end do not matter.
// Other formats are taken as whole.
bool complete(const QByteArray &octets, const QByteArray &format);

enum class Refus { Aucun, Illisible, TropGrande };

struct Lecture
{
    QImage image; // null unless refus is Aucun
    Refus refus = Refus::Illisible;
};

// The picture, with orientation marks of photos applied; refused as too
// large when its header declares more than kPixelsMax pixels, as unreadable
// when the bytes are not a picture, are cut short, or do not decode. With
// cote > 0 the picture is made to fit cote × cote (aspect kept, never
// enlarged), by the decoder itself where it can (JPEG decodes at a fraction
// of its size).
Lecture lire(const QByteArray &octets, int cote = 0);

// lire(octets).image: a null image for any refusal.
QImage decoder(const QByteArray &octets);

// How many pictures this process has decoded (pixels read, not just a
// header): lets a test tell that a picture shown again was not decoded again.
qint64 decodages();

} // namespace images
