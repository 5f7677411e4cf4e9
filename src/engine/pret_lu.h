#pragma once
// A loan row read once for its states: the computation then reads no text.

#include "engine/credits_etat.h"

#include <cstdint>
#include <optional>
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
};
// The row must outlive what is read (its id is not copied).
PretLu lirePret(const Json &credit, int decimales);

// The same state as etatCredit from the row, its row read beforehand.
EtatCredit etatCredit(
    std::shared_ptr<const Json> credit, const PretLu &lu, Lignes mouvements, const QDateTime &reference);

} // namespace credits
