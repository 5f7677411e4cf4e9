#pragma once
// Repayment schedules on the credit pages.

#include "base/json.h"

#include <QString>

namespace echeancier_ui {

// Whether loans of the organisation get repayment schedules: the
// configuration's own choice, else the default of its type.
bool echeanciersActifs(const Json &organisation, const Json &cfg);

// The word for the people of an organisation: "membre(s)", or "débiteur(s)"
// for a private creditor.
QString motMembre(const Json &organisation, bool majuscule = false, bool pluriel = false);

} // namespace echeancier_ui
