#pragma once
// The member form's rules that other pages read.

#include "base/json.h"

#include <QStringList>

namespace membreform {

// The member fields an organisation requires: the texts of
// cfg.champs_membre_requis (without "nom_complet", always asked) when it is
// a list, else telephone, email and domicile.
QStringList requisDe(const Json &cfg);

} // namespace membreform
