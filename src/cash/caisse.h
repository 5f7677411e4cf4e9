#pragma once
// How much money a group has and where it lies: the reserved pots of each
// currency (Caisse), the balance of each fund, the balance a cash box should
// hold, the net money of each currency, the donors' money, the open donor
// funds and the label of an expense.
//
// Pure functions of the lists the caller passes (the bundle's `mv`, possibly
// with a meeting's unsaved movements appended; its `fonds` and `caisses`).
// Every amount is turned into integer minor units of its currency one
// movement at a time (credits::_u), then summed: three amounts of 0.006 at 2
// decimals make 3 units, not the 2 their decimal sum would give.

#include "base/json.h"
#include "base/lignes.h"
#include "core/colonnes_mouvements.h"
#include "engine/moyens.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <string_view>

#include <functional>
#include <optional>

class InfoDevises;

namespace caisse {

// Decimals of a currency code (2 for a code the caller does not know).
using DecimalesDe = std::function<int(const QString &)>;
// The decimals of a currency table; 2 for every code without a table.
DecimalesDe decimalesDe(const InfoDevises *devises);

// A map keyed by text that keeps its keys in order of first insertion; an
// absent key reads as T{} (0, or an empty balance).
template<typename T> class ParCle
{
public:
    using Entree = QPair<QString, T>;
    T valeur(const QString &cle) const
    {
        for (const Entree &e : m_entrees)
            if (e.first == cle)
                return e.second;
        return T{};
    }
    bool contient(const QString &cle) const { return trouver(cle) != nullptr; }
    const T *trouver(const QString &cle) const
    {
        for (const Entree &e : m_entrees)
            if (e.first == cle)
                return &e.second;
        return nullptr;
    }
    // The entry of the key, created at T{} at the end when missing.
    T &operator[](const QString &cle)
    {
        for (Entree &e : m_entrees)
            if (e.first == cle)
                return e.second;
        m_entrees.append(Entree(cle, T{}));
        return m_entrees.last().second;
    }
    QStringList cles() const
    {
        QStringList c;
        for (const Entree &e : m_entrees)
            c.append(e.first);
        return c;
    }
    qsizetype size() const { return m_entrees.size(); }
    bool isEmpty() const { return m_entrees.isEmpty(); }
    auto begin() const { return m_entrees.begin(); }
    auto end() const { return m_entrees.end(); }

private:
    QList<Entree> m_entrees;
};

// The reserved pots of one currency, in minor units.
struct Caisse
{
    qint64 solidarite = 0; // "solidarite" contributions
    qint64 amendes = 0; // "sanction" and "penalite"
    qint64 interets = 0; // "remboursement_interet" and "interet_retard"
    qint64 depensesSolidarite = 0; // details.sur_solidarite of expenses
    qint64 depensesAmendes = 0; // details.sur_amendes of expenses
    // A stored figure or a sum beyond what 64-bit units hold: the pots of
    // the currency cannot be told, and nothing may be spent on them.
    bool depasse = false;

    // What an expense may still use; the interest is never spent. 0 when
    // the difference itself cannot be held (depasse is then set).
    qint64 solidariteDisponible() const;
    qint64 amendesDisponibles() const;
    // Adds another list's pots, each sum checked.
    void ajouter(const Caisse &autre);
    bool operator==(const Caisse &) const = default;
};

// The donors' money of one currency, in currency units (decimal).
struct ArgentBailleurs
{
    double recuBailleurs = 0; // "subvention_recue" and "pret_recu"
    double sorties = 0; // other outflows paid from donor funds
    double autresEntrees = 0; // other inflows into donor funds
    double rembourse = 0; // "remboursement_bailleur"

    // The donors' money still held, a residue of decimal sums read as 0.
    double detenu() const;
};

// Types that enter a cash box (13) and that leave one (7); any other type
// (the memo types, "autre") moves nothing in a box.
bool entreEnCaisse(std::string_view type);
bool sortDeCaisse(std::string_view type);

// currency → pots. Every currency met gets an entry, even with five zeros.
// An expense adds its details.sur_solidarite / sur_amendes, never its montant.
// garder, when given, picks the movements to count (a cycle, say) without
// copying them.
using Filtre = std::function<bool(Valeur)>;
ParCle<Caisse> calculerCaisse(Lignes mouvements, const DecimalesDe &decimales, const Filtre &garder = {});

// A balance whose stored figures or whose sum leave what 64-bit units hold
// is held at the limit (of its sign) and stays there whatever follows, so
// that a later movement never brings it back to a believable figure: such a
// balance says nothing, and whoever shows it says so instead (the balances
// below, soldesFonds to attendusDesCaisses, all hold theirs this way).
bool soldeDepasse(qint64 solde);

// fund id → (currency → balance). Every listed fund has an entry; a movement
// naming a fund not listed makes one. A movement without fund goes to the
// first fund of the nature its type names (none: counted nowhere); an
// expense without fund lowers the first "amendes" fund by sur_amendes and the
// first "solidarite" fund by sur_solidarite. Memo types never count.
ParCle<ParCle<qint64>> soldesFonds(Lignes mouvements, const Json &fonds, const DecimalesDe &decimales);

// The balance of one fund in one currency: movements naming the fund in that
// currency, outflows negative, memo types skipped.
qint64 soldeFondsPrecis(Lignes mouvements, const QString &fondsId, const QString &devise, int decimales);

// currency → the group's money in all boxes together (memo types skipped,
// outflows negative; "autre" counts as an inflow).
ParCle<qint64> totalParDevise(Lignes mouvements, const DecimalesDe &decimales);

// The balance one box should hold in one currency. A movement counts for the
// box when it names the box, or names no box, is not a transfer, and the box
// is the currency's default box (parDefaut, which the caller computes with
// caisseParDefautDevise).
qint64 attenduEnCaisse(
    Lignes mouvements, const QString &caisseId, bool parDefaut, const QString &devise, int decimales);
// The same for every currency at once (a box may hold other currencies).
ParCle<qint64> attenduParDevise(
    Lignes mouvements, const Json &caisse, const Json &caisses, const DecimalesDe &decimales);

// Every listed box's expected balances (box id → currency → units, boxes in
// the list's order), as attenduParDevise gives them, in one pass over the
// movements whatever the number of boxes.
ParCle<ParCle<qint64>> attendusDesCaisses(Lignes mouvements, const Json &caisses, const DecimalesDe &decimales);

// What calculerCaisse, totalParDevise, argentBailleurs, soldesFonds and
// attendusDesCaisses give over the rows, computed together in one pass over
// their columns (the bundle keeps them): the cash page's sums.
struct SommesCaisse
{
    ParCle<Caisse> pots;
    ParCle<qint64> totaux;
    ParCle<ArgentBailleurs> bailleurs;
    ParCle<ParCle<qint64>> soldesFonds;
    ParCle<ParCle<qint64>> attendus;
};
SommesCaisse sommesCaisse(
    const colonnage::Colonnes &colonnes, const Json &fonds, const Json &caisses, const DecimalesDe &decimales);
// The pots of one currency (devise: its index among the columns' texts, as
// json::vue reads it) over the rows garder keeps: what calculerCaisse gives
// for that currency over the same rows.
Caisse potsDe(const colonnage::Colonnes &colonnes, std::uint32_t devise, int decimales,
    const std::function<bool(size_t)> &garder);

// Whether a box holds cash in hand: type "physique", none, or "especes"
// (the cash channel's name, which the organisation's creation on the
// server may give its main box).
bool estPhysique(const Json &caisse);
// The first box that holds cash (any currency, any state), in list order;
// none without one.
std::optional<QString> premierePhysique(const Json &caisses);
// The first box that holds cash, else the first box.
std::optional<QString> caisseParDefaut(const Json &caisses);
// The first active box of the currency that holds cash, else caisseParDefaut.
std::optional<QString> caisseParDefautDevise(const Json &caisses, const QString &devise);

// What an outflow of montant (minor units of devise) leaves from, for
// moyens::decider: the box chosen (caisseId, its expected balance, "La caisse
// « nom »"), else the group's money in that currency ("La caisse"); a fund
// given as its name and balance stands in when it holds less.
struct FondsSortie
{
    QString nom;
    qint64 solde = 0;
};
moyens::Sortie sortieMoyens(Lignes mouvements, const Json &caisses, const std::optional<QString> &caisseId,
    const QString &devise, int decimales, qint64 montant, const std::optional<FondsSortie> &fonds = std::nullopt);

// currency → donors' money. A fund is a donor fund once a "subvention_recue",
// "pret_recu" or "remboursement_bailleur" movement names it; before that its
// movements are left out.
ParCle<ArgentBailleurs> argentBailleurs(Lignes mouvements);

// The open donors of the organisation that have a fund, from the donor list
// kept on the device ("bailleurs_" + id); never calls the backend.
Json fondsDesBailleurs(const QString &organisationId);
// The organisation's funds, then the fund of each donor (bailleurs: rows
// with fonds_id and nom) that the list of funds does not hold yet, as a fund
// row {id: fonds_id, nom: "Fonds · " + nom, devise_code: the donor's when
// known}: a donor's money shows among the funds as soon as the donor is
// recorded.
Json fondsAvecBailleurs(const Json &fonds, const Json &bailleurs);

// details.motif (else "Dépense"), then " · " and the trimmed details.note.
QString libelleDepense(Valeur mouvement);

} // namespace caisse
