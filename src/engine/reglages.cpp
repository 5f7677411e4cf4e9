#include "engine/reglages.h"

#include <QCryptographicHash>

namespace reglages {

namespace {
// Mixed into every stored fingerprint: it must never change, and it is the
// same word as the PIN lock's.
const QByteArray motApplication = QByteArrayLiteral("nuvra");
} // namespace

QString empreinte(const QString &code)
{
    const QByteArray donnees = motApplication + ':' + code.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex());
}

} // namespace reglages
