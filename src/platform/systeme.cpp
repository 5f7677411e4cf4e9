/*
 * Reduces the product type reported by Qt to a display name, then words the French interface texts
 * from that name rather than from the raw type.
 */
#include "platform/systeme.h"

#include <QSysInfo>

namespace systeme {

QString type()
{
    return QSysInfo::productType();
}

QString nom(const QString &type)
{
    if (type == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (type == QLatin1String("macos") || type == QLatin1String("osx"))
        return QStringLiteral("macOS");
    // Listed so that phones do not fall through to the Linux default below.
    if (type == QLatin1String("android") || type == QLatin1String("ios"))
        return {};
    // On Linux the type is the distribution's, so "debian" gives "Linux".
    return type.isEmpty() || type == QLatin1String("unknown") ? QString() : QStringLiteral("Linux");
}

QString reglageTailleTexte(const QString &type)
{
    const QString n = nom(type);
    if (n == QLatin1String("Windows"))
        return QStringLiteral(
            "Elle s'ajoute au réglage de taille du système (Paramètres Windows › Accessibilité › Taille du texte).");
    if (n == QLatin1String("macOS"))
        return QStringLiteral(
            "Elle s'ajoute au réglage de taille du système (Réglages Système › Accessibilité › Affichage).");
    // Also reached with an empty name, so an unknown type gets the desktop wording.
    return QStringLiteral("Elle s'ajoute au réglage de taille du système (réglages d'affichage du bureau).");
}

QString texteTelechargement(const QString &type)
{
    const QString n = nom(type);
    return n.isEmpty() ? QStringLiteral("Télécharger Nuvra") : QStringLiteral("Télécharger Nuvra pour ") + n;
}

} // namespace systeme
