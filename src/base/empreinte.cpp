#include "base/empreinte.h"

#include <QCryptographicHash>

QByteArray empreintes::motApplication()
{
    return QByteArrayLiteral("nuvra");
}

QString reglages::empreinte(const QString &code)
{
    const QByteArray donnees = empreintes::motApplication() + ':' + code.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex());
}
