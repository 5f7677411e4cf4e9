#pragma once
// The injectable clock: everything that reads the time asks it, so tests can
// fix "now" and move it.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class Horloge
{
public:
    static QDateTime maintenant(); // local time
    static QDateTime maintenantUtc(); // the same moment in UTC
    static QDate aujourdhui(); // local date
    static qint64 epochMs(); // milliseconds since 1970 (UTC)

    // Tests: fix the clock at a moment, move it, go back to the real time.
    static void fixer(const QDateTime &moment);
    static void avancer(qint64 secondes);
    static void avancerMs(qint64 ms);
    static void reel();
    static bool estFixee();

    // A stored or received moment: ISO 8601 with or without milliseconds,
    // the database's own form with a space between day and time too; a text
    // without zone is local time. None when it is not a moment.
    static std::optional<QDateTime> lireMoment(QString texte);
};
