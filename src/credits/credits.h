#pragma once
// What members still owe on their loans, read by the loan grant, the member
// situation and the member sheet; and the grouping of repayments by loan
// that lets a page compute many loan states in one pass over the movements.

#include "base/json.h"
#include "base/lignes.h"
#include "engine/pret_lu.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class DonneesOrg;

namespace credits {

// loan id → the movements that name it (credit_id), in their order, as
// views of the rows given (not copies: valid as long as those rows). The
// loan engine only reads these, so handing each loan its own list spares a
// scan of every movement per loan.
// Keyed by views of the ids' own bytes: no id text is made per movement.
// Built with a handful of allocations whatever the number of loans: every
// loan's movements lie in one run of one list, found through an open
// hash table of the ids.
class ParCredit
{
public:
    size_t size() const { return m_groupes.size(); }
    // The movements whose credit_id reads as this text (none when none).
    Lignes de(std::string_view id) const;

private:
    friend ParCredit mouvementsParCredit(Lignes mouvements, const std::vector<const Json *> *prets);
    struct Groupe
    {
        size_t hachage = 0;
        uint32_t debutId = 0; // the id's text in m_ids
        uint32_t longueurId = 0;
        uint32_t debut = 0; // in m_lignes
        uint32_t nombre = 0;
    };
    std::string_view idDe(const Groupe &g) const { return std::string_view(m_ids).substr(g.debutId, g.longueurId); }
    // The slot of the table holding this id's group, or the free slot where
    // it goes.
    size_t place(std::string_view id, size_t hachage) const;
    int32_t ajouter(size_t place, std::string_view id, size_t hachage);
    void agrandir();

    std::vector<Valeur> m_lignes; // each loan's movements in one run
    std::vector<Groupe> m_groupes; // in the order ids were first met
    std::vector<int32_t> m_table; // open addressing: group index, -1 when free
    // Every group's id text, one after another: a lookup compares against
    // these few bytes together rather than against rows spread in memory.
    std::string m_ids;
};
ParCredit mouvementsParCredit(Lignes mouvements, const std::vector<const Json *> *prets = nullptr);
// The same, keeping only the movements of these loans: for a caller that
// reads a few loans of a large organisation.
inline ParCredit mouvementsParCredit(Lignes mouvements, const std::vector<const Json *> &prets)
{
    return mouvementsParCredit(mouvements, &prets);
}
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

// The same over an organisation's bundle: its loans, and its movements in
// effect grouped by loan once for the bundle (parCreditDe), so that a call
// reads the member's own loans' movements only.
Json resteDuMembre(const QString &membre, const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe,
    const QDateTime &maintenant);
Json resteDuMembre(const QString &membre, const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe);
// The bundle's movements in effect grouped by loan: made on the first call,
// then kept with the bundle.
std::shared_ptr<const ParCredit> parCreditDe(const DonneesOrg &d);
// What a member's remaining debt reads of a bundle (its movements grouped
// by loan, its loans by member), made now and kept with it: for a caller
// preparing a bundle ahead of its pages, so that the first member asked
// about does not pay for every member.
void preparer(const DonneesOrg &d);

// The bundle's loans read once at their currencies' decimals, each with its
// own movements read too: the engines that compute the states of many loans
// read these instead of the rows' texts, and compute each state exactly as
// from the rows (the same computation, fed what was read).
struct PretsLus
{
    std::vector<PretLu> prets; // one per row of credits(), in their order
    std::vector<QString> devises; // the loans' currency texts (json::valeurTexte), first met first
    std::vector<uint32_t> devise; // each loan's index in devises
    std::vector<MouvementLu> mouvements; // each loan's own, one run after another
    std::vector<uint32_t> debuts; // loan i's run: [debuts[i], debuts[i + 1])

    size_t size() const { return prets.size(); }
    const QString &deviseDe(size_t i) const { return devises[devise[i]]; }
    std::span<const MouvementLu> mouvementsDe(size_t i) const
    {
        return std::span<const MouvementLu>(mouvements.data() + debuts[i], debuts[i + 1] - debuts[i]);
    }
    // Loan i's state; the state shares the row ligne (credits()[i], or the
    // bundle's d.credit(i) for a state kept longer).
    EtatCredit etat(std::shared_ptr<const Json> ligne, size_t i, const QDateTime &reference) const;
};
// The bundle's loans read at decimalesDe(their currency) (2 without it):
// read on the first call, then kept with the bundle for as long as the
// currencies' decimals stay the same.
std::shared_ptr<const PretsLus> pretsLusDe(const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe);

// The late-payment conditions of a loan row, two lines joined by "\n": the
// late-interest rate per period (garantie.taux_retard, else the loan's
// rate), then the penalty by its mode (or "Pénalité : aucune").
QString conditionsRetard(const Json &pret);
// The loan's stored rate as plain number text: an integer as its digits, a
// decimal in its shortest form with a point ("5.0", "2.5").
QString tauxBrut(const Json &valeur);

} // namespace credits
