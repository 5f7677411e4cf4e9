/*
 * Answers time queries from one millisecond count, the system clock's or a frozen one; local time,
 * UTC and date derive from epochMs(), so they switch together.
 */
#include "base/horloge.h"

namespace {
bool g_fixee = false;
qint64 g_ms = 0; // fixed moment, ms since epoch (UTC)
} // namespace

qint64 Horloge::epochMs()
{
    return g_fixee ? g_ms : QDateTime::currentMSecsSinceEpoch();
}
QDateTime Horloge::maintenant()
{
    return QDateTime::fromMSecsSinceEpoch(epochMs()).toLocalTime();
}
QDateTime Horloge::maintenantUtc()
{
    return QDateTime::fromMSecsSinceEpoch(epochMs(), Qt::UTC);
}
QDate Horloge::aujourdhui()
{
    return maintenant().date();
}

void Horloge::fixer(const QDateTime &moment)
{
    g_fixee = true;
    g_ms = moment.toMSecsSinceEpoch();
}

void Horloge::avancer(qint64 secondes)
{
    avancerMs(secondes * 1000);
}

void Horloge::avancerMs(qint64 ms)
{
    // A running clock is first frozen at the present, so it stands still after the move until
    // reel().
    if (!g_fixee) {
        g_fixee = true;
        g_ms = QDateTime::currentMSecsSinceEpoch();
    }
    g_ms += ms;
}

void Horloge::reel()
{
    // g_ms goes stale here; fixer() and avancerMs() overwrite it before refreezing.
    g_fixee = false;
}
bool Horloge::estFixee()
{
    return g_fixee;
}

std::optional<QDateTime> Horloge::lireMoment(QString t)
{
    t = t.trimmed();
    // Index 10 follows the date: "2024-05-01 08:30" becomes "2024-05-01T08:30".
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}
