#pragma once
// The state of a loan, recomputed from its row and the organisation's
// movements at a reference moment: what is owed, what is due now, the late
// periods and, for a loan with a schedule, the state of every instalment.

#include "base/json.h"
#include "engine/avec.h"
#include "engine/echeancier_credit.h"

#include <optional>

struct EtatCredit
{
    Json credit;
    int decimales = 2;
    Soldes reste;
    qint64 periodesRetard = 0;
    qint64 capital = 0;
    qint64 interet = 0;
    std::optional<EtatEch> echeancier; // loans with a schedule only
    std::optional<Soldes> exigible;    // loans with a schedule only

    bool solde() const;
    qint64 joursRetard() const;
    double normal(qint64 unites) const;
};

namespace credits {

// Only the movements whose credit_id is the loan's id count; callers may pass
// all movements of the organisation or only the loan's own.
EtatCredit etatCredit(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference);
EtatCredit _etatCreditEcheancier(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference,
                                 const QList<LigneEch> &lignes);

} // namespace credits
