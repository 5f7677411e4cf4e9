#pragma once
// What members still owe on their loans, read by the loan grant, the member
// situation and the member sheet; and the grouping of repayments by loan
// that lets a page compute many loan states in one pass over the movements.

#include "base/json.h"
#include "base/lignes.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace credits {

// loan id → the movements that name it (credit_id), in their order, as
// views of the rows given (not copies: valid as long as those rows). The
// loan engine only reads these, so handing each loan its own list spares a
// scan of every movement per loan.
// Keyed by views of the ids' own bytes: no id text is made per movement.
struct ParCredit
{
    std::unordered_map<std::string_view, std::vector<Valeur>> parId;
    std::deque<std::string> textes; // ids that are not texts, as their text
    size_t size() const { return parId.size(); }
};
ParCredit mouvementsParCredit(Lignes mouvements);
// The movements of one loan in that grouping (no rows when none), valid as
// long as the grouping.
Lignes mouvementsDe(const ParCredit &parCredit, const Json &pret);
// The movements that name this one loan, in their order, as views of the
// rows given: one pass, for a page that shows a single loan and reads them
// more than once.
std::vector<Valeur> mouvementsDuCredit(Lignes mouvements, const Json &pret);

// currency → what the member still owes, as a decimal amount: the sum of the
// five remaining balances (capital, interest, late interest, penalty, fees)
// of each of the member's loans not settled, currencies in order of first
// appearance; an empty map for a member without debt. Suitable for
// credits::montantsTexte.
Json resteDuMembre(const QString &membre, const Json &prets, Lignes mouvements,
                   const std::function<int(const QString &)> &decimalesDe, const QDateTime &maintenant);
// The same at the clock's moment.
Json resteDuMembre(const QString &membre, const Json &prets, Lignes mouvements,
                   const std::function<int(const QString &)> &decimalesDe);

// The late-payment conditions of a loan row, two lines joined by "\n": the
// late-interest rate per period (garantie.taux_retard, else the loan's
// rate), then the penalty by its mode (or "Pénalité : aucune").
QString conditionsRetard(const Json &pret);
// The loan's stored rate as plain number text: an integer as its digits, a
// decimal in its shortest form with a point ("5.0", "2.5").
QString tauxBrut(const Json &valeur);

} // namespace credits
