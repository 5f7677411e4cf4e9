#pragma once
// Decoding pictures that come from outside (picked files, stored logos and
// photos) with a bound on their pixel count: the size a picture declares is
// read from its header first, so that a small file declaring a huge picture
// never gets its pixels allocated.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace images {

// More pixels than any photo or logo of a document can reasonably have.
constexpr qint64 kPixelsMax = 40'000'000;

// Whether a picture of that size may be decoded: a valid size of at most
// kPixelsMax pixels.
bool tailleAcceptable(QSize taille);

// The picture, or a null image when the bytes are not one or declare more
// than kPixelsMax pixels. Orientation marks of photos are applied.
QImage decoder(const QByteArray &octets);

} // namespace images
