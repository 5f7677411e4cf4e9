/*
 * Loads a file into memory piece by piece. Exceeding the limit is an ordinary empty result, while
 * a missing path, a folder or a failed open or read throws an ErreurStockage.
 */
#include "platform/lecture_bornee.h"

#include "base/erreurs.h"

#include <QFile>
#include <QFileInfo>

namespace lecture_bornee {
namespace {

// The system's own texts (QFile::errorString) are English: the user reads
// a French reason.
QString raisonFichier(const QFile &f)
{
    switch (f.error()) {
    case QFileDevice::PermissionsError: return QStringLiteral("accès refusé");
    case QFileDevice::ResourceError: return QStringLiteral("mémoire ou ressources du système insuffisantes");
    case QFileDevice::ReadError: return QStringLiteral("erreur de lecture du disque");
    case QFileDevice::TimeOutError: return QStringLiteral("délai dépassé");
    default: return QStringLiteral("erreur du système de fichiers");
    }
}

} // namespace

std::optional<QByteArray> lire(const QString &chemin, qint64 limite)
{
    const QFileInfo info(chemin);
    if (!info.exists())
        throw ErreurStockage(QStringLiteral("Fichier introuvable : ") + chemin);
    if (info.isDir())
        throw ErreurStockage(QStringLiteral("C'est un dossier, pas un fichier : ") + chemin);
    if (info.size() > limite)
        return std::nullopt;
    QFile f(chemin);
    // When the permissions already deny reading, the message says so whatever error code the
    // failed open left.
    if (!f.open(QIODevice::ReadOnly))
        throw ErreurStockage(QStringLiteral("Fichier impossible à ouvrir : ")
            + (info.isReadable() ? raisonFichier(f) : QStringLiteral("accès refusé")) + QLatin1Char('.'));
    QByteArray octets;
    constexpr qint64 kMorceau = 1 << 20;
    // Left uninitialized because only the n bytes just read are ever copied out of it.
    QByteArray morceau(kMorceau, Qt::Uninitialized);
    while (octets.size() <= limite) {
        // The one byte past the limit tells a full file from a larger one: with limite 10, an 11th
        // byte ends the loop and gives nullopt, while a 10-byte file meets n == 0 and is returned.
        const qint64 n = f.read(morceau.data(), std::min(kMorceau, limite + 1 - octets.size()));
        if (n < 0)
            throw ErreurStockage(QStringLiteral("Fichier impossible à lire : ") + raisonFichier(f) + QLatin1Char('.'));
        if (n == 0)
            break;
        octets.append(morceau.constData(), n);
    }
    if (octets.size() > limite)
        return std::nullopt;
    return octets;
}

} // namespace lecture_bornee
