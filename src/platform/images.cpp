#include "platform/images.h"

#include <QBuffer>
#include <QImageReader>

namespace images {

bool tailleAcceptable(QSize taille)
{
    return taille.isValid() && !taille.isEmpty() && qint64(taille.width()) * taille.height() <= kPixelsMax;
}

QImage decoder(const QByteArray &octets)
{
    if (octets.isEmpty())
        return {};
    QBuffer b;
    b.setData(octets);
    b.open(QIODevice::ReadOnly);
    QImageReader lecteur(&b);
    lecteur.setAutoTransform(true);
    // Only the header is read here; a reader that cannot tell the size
    // before decoding is not trusted with the pixels either.
    if (!tailleAcceptable(lecteur.size()))
        return {};
    return lecteur.read();
}

} // namespace images
