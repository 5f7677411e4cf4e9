#pragma once
// A loan row read once for its states: the computation then reads no text.

#include "engine/credits_etat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace credits {

// What a loan's state reads from its row, read once at a number of decimals:
// days as calendar days, amounts in minor units, the schedule's lines. A
// caller that computes the states of the same loans again (a bundle's pages)
// keeps these instead of reading the row's texts each time.
struct PretLu
{
    enum class ModePenalite : std::uint8_t { aucune, fixe, pourcentage };

    const Json *id = nullptr; // the row's id, compared with the movements' credit_id
    int decimales = 2;
    bool solde = false; // statut "solde"
    qint64 capital = 0;
    qint64 tauxBp = 0; // the loan's rate
    std::optional<QDate> echeance; // loans without a schedule
    std::optional<QDate> octroi; // the day of a movement without its own
    bool octroiLu = false; // else read from the row when needed
    int periode = 30; // days of a late period without a schedule
    // Late interest and penalty.
    qint64 tauxRetardBp = 0;
    qint64 penaliteFixe = 0;
    ModePenalite mode = ModePenalite::aucune;
    qint64 penaliteBp = 0;
    bool baseInitiale = false;
    bool repetee = true;
    // The schedule, when the row has a usable one.
    bool aEcheancier = false;
    bool degressif = false;
    int joursRetardEch = 30;
    std::vector<LigneEch> lignes;
    // Among its movements grouped by the text of its id, some name it by
    // another value (7 for "7"): its state passes them, what reads the group
    // by text counts them (lireMouvements).
    bool autresNoms = false;
};
// The row must outlive what is read (its id is not copied).
PretLu lirePret(const Json &credit, int decimales);

// One of a loan's own movements of a type its state counts, read at the
// loan's decimals.
struct MouvementLu
{
    enum class Type : std::uint8_t { capital, interet, frais, retard, penalite };
    Type type = Type::capital;
    qint64 unites = 0; // an unreadable amount reads 0
    // Its date_mouvement, else the loan's grant day; none when unreadable.
    // Left unread for late interest and penalties, which count whatever their day.
    std::optional<QDate> jour;
};
// The movements among these that are the loan's own (credit_id equal to its
// id) and count, in their order, appended to dans. lu was read from credit.
// Returns how many of the others name a loan all the same: given the loan's
// movements grouped by the text of its id, those that name it by another
// value (7 for the loan "7"), which its state passes.
size_t lireMouvements(const Json &credit, const PretLu &lu, Lignes mouvements, std::vector<MouvementLu> &dans);

// The same state as etatCredit from the row, its row read beforehand.
EtatCredit etatCredit(
    std::shared_ptr<const Json> credit, const PretLu &lu, Lignes mouvements, const QDateTime &reference);
// The same, its own movements read beforehand too (lireMouvements).
EtatCredit etatCredit(std::shared_ptr<const Json> credit, const PretLu &lu, std::span<const MouvementLu> mouvements,
    const QDateTime &reference);

} // namespace credits
