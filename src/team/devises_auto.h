#pragma once
// Automatic exchange rates: the market rates of the service queued as the
// organisation's rates, for a user with the right "caisse".

#include "base/json.h"

#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

namespace devises {

// Queues a new rate for every currency whose market rate moved by 0.1 % or
// more; returns how many. Returns 0 without doing anything when an update of
// the organisation is running, without the right "caisse", or (unless
// forcer) within 6 hours of the last completed update. Fails with a Refus
// carrying the sentence for the user when the service has no rates, or with
// the network error.
QCoro::Task<int> mettreAJourTauxAuto(Json org, bool forcer = false);

// Organisations whose automatic update is running.
QSet<QString> &_autoEnCours();

} // namespace devises
