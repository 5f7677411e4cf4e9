/*
 * Works out how long repeated wrong codes hold tries back, from a series, a rule and a time,
 * leaving the caller to keep the returned series.
 */
#include "core/echecs.h"

#include <QStringList>
#include <algorithm>

namespace echecs {

qint64 attente(const SerieEchecs &s, RegleEchecs r, qint64 maintenant)
{
    if (s.echecs < r.limite || maintenant < s.dernier)
        return 0;
    // Widened before multiplying, so a large number of seconds cannot overflow int. With 30
    // seconds, dernier 100000 and maintenant 110000, 20000 ms remain.
    return std::max<qint64>(0, s.dernier + qint64(r.secondes) * 1000 - maintenant);
}

SerieEchecs apresEchec(const SerieEchecs &s, RegleEchecs r, qint64 maintenant)
{
    if (s.echecs < r.limite)
        return {s.echecs + 1, maintenant};
    return {attente(s, r, maintenant) > 0 ? r.limite : 1, maintenant};
}

QString enTexte(const SerieEchecs &s)
{
    return QStringLiteral("%1 %2").arg(s.echecs).arg(s.dernier);
}

SerieEchecs depuisTexte(const QString &texte)
{
    const QStringList parts = texte.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return {};
    bool okEchecs = false, okDernier = false;
    const int n = parts[0].toInt(&okEchecs);
    const qint64 dernier = parts[1].toLongLong(&okDernier);
    if (!okEchecs || !okDernier || n < 0 || dernier < 0)
        return {};
    return {n, dernier};
}

} // namespace echecs
