#include "platform/lecture_bornee.h"

#include "base/erreurs.h"

#include <QFile>
#include <QFileInfo>

namespace lecture_bornee {

std::optional<QByteArray> lire(const QString &chemin, qint64 limite)
{
    const QFileInfo info(chemin);
    if (!info.exists())
        throw ErreurStockage(QStringLiteral("Fichier introuvable : ") + chemin);
    if (info.size() > limite)
        return std::nullopt;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        throw ErreurStockage(QStringLiteral("Fichier impossible à ouvrir : ") + f.errorString());
    QByteArray octets;
    constexpr qint64 kMorceau = 1 << 20;
    QByteArray morceau(kMorceau, Qt::Uninitialized);
    while (octets.size() <= limite) {
        const qint64 n = f.read(morceau.data(), std::min(kMorceau, limite + 1 - octets.size()));
        if (n < 0)
            throw ErreurStockage(QStringLiteral("Fichier impossible à lire : ") + f.errorString());
        if (n == 0)
            break;
        octets.append(morceau.constData(), n);
    }
    if (octets.size() > limite)
        return std::nullopt;
    return octets;
}

} // namespace lecture_bornee
