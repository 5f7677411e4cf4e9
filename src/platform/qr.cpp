#include "platform/qr.h"

#include <qrencode.h>

std::optional<MatriceQr> matriceQr(const QByteArray &donnees)
{
    QRcode *qr = QRcode_encodeData(int(donnees.size()), reinterpret_cast<const unsigned char *>(donnees.constData()), 0,
                                   QR_ECLEVEL_M);
    if (!qr)
        return std::nullopt;
    MatriceQr m;
    m.cote = qr->width;
    m.modules.reserve(qsizetype(qr->width) * qr->width);
    for (int i = 0; i < qr->width * qr->width; ++i)
        m.modules << bool(qr->data[i] & 1);
    QRcode_free(qr);
    return m;
}
