#pragma once
// The injectable clock: everything that reads the time asks it, so tests can
// fix "now" and move it.

#include <QDate>
#include <QDateTime>

class Horloge
{
public:
    static QDateTime maintenant();    // local time
    static QDateTime maintenantUtc(); // the same moment in UTC
    static QDate aujourdhui();        // local date
    static qint64 epochMs();          // milliseconds since 1970 (UTC)

    // Tests: fix the clock at a moment, move it, go back to the real time.
    static void fixer(const QDateTime &moment);
    static void avancer(qint64 secondes);
    static void avancerMs(qint64 ms);
    static void reel();
    static bool estFixee();
};
