/*
 * Encodes bytes with libqrencode, whose two functions are looked up at the first call, and copies
 * the result into a matrix the caller owns.
 */
#include "platform/qr.h"

#include "base/erreurs.h"
#include "platform/bibliotheque_differee.h"

#include <qrencode.h>

namespace {
// Only receipts with a link draw a QR code: the library is loaded then.
BibliothequeDifferee &qrencode()
{
    static BibliothequeDifferee b(
        {QStringLiteral("qrencode"), QStringLiteral("libqrencode")}, 4, QStringLiteral("des codes QR"));
    return b;
}
} // namespace

std::optional<MatriceQr> matriceQr(const QByteArray &donnees)
{
    static const auto encoder = NUVRA_FONCTION(qrencode(), QRcode_encodeData);
    static const auto liberer = NUVRA_FONCTION(qrencode(), QRcode_free);
    QRcode *qr =
        encoder(int(donnees.size()), reinterpret_cast<const unsigned char *>(donnees.constData()), 0, QR_ECLEVEL_M);
    if (!qr)
        return std::nullopt;
    MatriceQr m;
    m.cote = qr->width;
    m.modules.reserve(qsizetype(qr->width) * qr->width);
    // The lowest bit of each byte is the module's colour, the others being flags of the encoder; a
    // side of 21 gives 441 entries.
    for (int i = 0; i < qr->width * qr->width; ++i)
        m.modules << bool(qr->data[i] & 1);
    liberer(qr);
    return m;
}
