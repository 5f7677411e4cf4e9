#pragma once
// Loan products: named sets of ready-made loan conditions kept in the
// organisation's configuration under "produits_credit" (a list of maps). The
// grant page offers them, shows their summary and checks the loan against
// them; the products page edits them.

#include "base/json.h"

#include <QString>

#include <optional>

namespace produits_credit {

// A number, or a text read as a decimal with "."; none otherwise.
std::optional<double> _num(const Json &valeur);
// A copy of the value when it is a map, else an empty map.
Json _m(const Json &valeur);

// The products offered at grant, in stored order: maps with a non-blank
// "nom" whose "actif" is not exactly false.
Json produitsCredit(const Json &cfg);

// One line: rate and unit · mode · instalments · fees · amount bounds, the
// pieces that apply joined by " · ".
QString resumeProduit(const Json &produit);

// Why the loan does not fit the product (currency, then minimum, then
// maximum, with a tolerance of 0.000001), or none when it fits. montant is
// the loan's capital in the currency, before any rounding.
std::optional<QString> controleProduit(const Json &produit, const QString &devise, double montant);

} // namespace produits_credit
