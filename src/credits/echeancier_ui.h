#pragma once
// Repayment schedules on the credit pages.

#include "base/json.h"

namespace echeancier_ui {

// Whether loans of the organisation get repayment schedules: the
// configuration's own choice, else the default of its type.
bool echeanciersActifs(const Json &organisation, const Json &cfg);

} // namespace echeancier_ui
