#pragma once
// The closed period as the device knows it: the organisation's closings are
// read from its local copy (the bundle's "clot" rows), so the rule holds
// offline, the same way the server reads its own rows.

#include "base/json.h"

#include <QDate>
#include <QString>
#include <optional>

namespace periode_locale {

// The day up to which the accounts stand closed, or none: the latest row by
// its "le" text decides (among equal ones, the later row of the list); a
// missing, unreadable or 1900 "jusqu_au" means nothing is closed.
std::optional<QDate> fin(const Json &bundle);
// The server's sentence refusing a day on or before fin: it advises another
// day, for a gesture whose day is chosen.
QString phrase(const QDate &fin);
// The sentence for a gesture without a day to choose (dated today): the
// owner alone can open the period again.
QString phraseSansDate(const QDate &fin);
// refus as a gesture without a day to choose says it: the closed period's
// sentence (phrase()) in its form without a day; any other as given.
QString sansDate(const QString &refus);
// A calendar day written exactly AAAA-MM-JJ ("2024-06-01"; never
// "2024-6-1", " 2024-06-01" or a time after it), as the server reads the
// days a closed period holds; none otherwise.
std::optional<QDate> jourEcrit(const Json &valeur);
// That sentence when jour falls on or before the closing of the bundle,
// else none.
std::optional<QString> refus(const Json &bundle, const QDate &jour);

} // namespace periode_locale
