#pragma once
// The closed-period rule: once an organisation's accounts are closed up to a
// day, nothing may be recorded on or before it. The closings are read from
// the organisation's local copy (its "clot" rows), so the rule holds offline.
// Also the test of who may close a period and the sentence of a server that
// lacks the accounting.

#include "base/json.h"

#include <QDate>
#include <QString>
#include <exception>
#include <optional>

namespace compta_ui {

// The day up to which the accounts stand closed, or none: the latest row by
// its "le" text decides; a missing, unreadable or 1900 "jusqu_au" means
// nothing is closed.
std::optional<QDate> dateClotureLocale(const Json &bundle);
// The refusal sentence when day falls on or before the closing, else none.
std::optional<QString> refusPeriode(const Json &bundle, const QDate &jour);
// The right "reglages", or the role "tresorier".
bool peutCloturer(const Json &org);
// A copy of a map; anything else gives an empty map.
Json _m(const Json &valeur);

} // namespace compta_ui
