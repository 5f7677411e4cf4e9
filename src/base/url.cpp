/*
 * Percent-encodes outside text for links; the two functions differ in the characters they leave as
 * they are.
 */
#include "base/url.h"

#include <QUrl>

QString url::composant(const QString &t)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(t, QByteArrayLiteral("!*'()")));
}

QString url::destinataire(const QString &adresse)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(adresse, QByteArrayLiteral("@")));
}
