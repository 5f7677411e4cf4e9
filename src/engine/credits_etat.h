#pragma once
// The state of a loan, recomputed from its row and the organisation's
// movements at a reference moment: what is owed, what is due now, the late
// periods and, for a loan with a schedule, the state of every instalment.

#include "base/json.h"
#include "base/lignes.h"
#include "engine/avec.h"
#include "engine/echeancier_credit.h"

#include <memory>
#include <optional>

// The loan row a state was computed from, held by reference count: the
// states of a page's loans share the rows the page already holds instead of
// each carrying a copy. Reads as the row itself.
class RangeeCredit
{
public:
    RangeeCredit(); // an empty map
    explicit RangeeCredit(std::shared_ptr<const Json> ligne);
    operator const Json &() const { return *m; }
    const Json &valeur() const { return *m; }
    // The row with its holder, for another state computed from the same row.
    const std::shared_ptr<const Json> &partage() const { return m; }

private:
    std::shared_ptr<const Json> m;
};

struct EtatCredit
{
    RangeeCredit credit;
    int decimales = 2;
    Soldes reste;
    qint64 periodesRetard = 0;
    qint64 capital = 0;
    qint64 interet = 0;
    std::optional<EtatEch> echeancier; // loans with a schedule only
    std::optional<Soldes> exigible; // loans with a schedule only

    bool solde() const;
    qint64 joursRetard() const;
    double normal(qint64 unites) const;
};

namespace credits {

// The state keeps the loan row it is given, shared with its holder, never a
// copy. Only the movements whose credit_id is the loan's id count; callers
// may pass all movements of the organisation or only the loan's own.
EtatCredit etatCredit(std::shared_ptr<const Json> credit, Lignes mouvements, int decimales, const QDateTime &reference);
// A row made for this state alone (a temporary): taken over, not copied.
EtatCredit etatCredit(Json &&credit, Lignes mouvements, int decimales, const QDateTime &reference);

// A row of a list that outlives every state computed from it (a state used
// within the loop over the list's loans), shared without a copy and without a
// count. A state kept beyond the list needs the list itself shared instead
// (DonneesOrg::credit), or a copy of its row.
inline std::shared_ptr<const Json> tenue(const Json &ligne)
{
    return std::shared_ptr<const Json>(std::shared_ptr<const Json>(), &ligne);
}
EtatCredit _etatCreditEcheancier(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference,
    const QList<LigneEch> &lignes);

} // namespace credits
