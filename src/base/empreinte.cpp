/*
 * Derives fingerprints from typed text: a single SHA-256 over the application word, a colon and
 * the code, and a PBKDF2 key built block by block from HMAC-SHA256. Neither function keeps state,
 * so equal inputs give equal bytes.
 */
#include "base/empreinte.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

QByteArray empreintes::motApplication()
{
    return QByteArrayLiteral("nuvra");
}

QByteArray empreintes::pbkdf2Sha256(const QByteArray &motDePasse, const QByteArray &sel, quint64 iterations, int octets)
{
    QByteArray cle;
    if (iterations == 0 || octets <= 0)
        return cle;
    // Each block adds 32 bytes, so the last may overshoot: 40 octets take two blocks, 64 bytes,
    // cut back to 40 at the end.
    cle.reserve(octets + 32);
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, motDePasse);
    for (quint32 bloc = 1; cle.size() < octets; ++bloc) {
        // T_i = U_1 xor U_2 xor ... U_c, U_1 = HMAC(P, S || INT(i)).
        char indice[4];
        qToBigEndian(bloc, indice);
        // reset() drops the previous message but keeps the key.
        hmac.reset();
        hmac.addData(sel);
        hmac.addData(indice, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        for (quint64 c = 1; c < iterations; ++c) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        cle += t;
    }
    cle.truncate(octets);
    return cle;
}

QString reglages::empreinte(const QString &code)
{
    const QByteArray donnees = empreintes::motApplication() + ':' + code.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex());
}
