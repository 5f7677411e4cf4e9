#pragma once
// Donors of an organisation as the rest of the application asks about them.

#include "base/json.h"

namespace bailleurs {

// Whether the user was invited into the organisation as a donor: the role
// "partenaire", or a custom role named "Bailleur · tableau de bord".
bool estBailleurInvite(const Json &org);

} // namespace bailleurs
