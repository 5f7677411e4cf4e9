#pragma once
// A repayment or an early payoff of a loan without its dialog: the amount
// that settles the loan today, the split of an amount over the balances,
// the movement rows of the split, the balances left after it, the dialog's
// texts and the receipt.

#include "base/json.h"
#include "base/lignes.h"
#include "documents/recu.h"
#include "engine/credits_etat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace remboursement {

// The working state of one repayment.
struct Saisie
{
    EtatCredit etat;
    bool anticipe = false;
    Priorite priorite = Priorite::capital;
    // A schedule state and balances due now.
    bool avecEcheancier() const { return etat.echeancier.has_value() && etat.exigible.has_value(); }
};

// The amount that settles the loan today, minor units: for a "degressif"
// schedule, the interest not yet due is left out.
qint64 soldeAnticipe(const EtatCredit &etat);
// The text put in the amount field: decimal comma, no grouping.
QString saisie(qint64 montant, int decimales);
// What the amount field starts with.
QString saisieInitiale(const Saisie &s);
// The split of an amount in minor units.
Imputation repartir(const Saisie &s, qint64 montant);
// The typed amount, read exactly in the loan's currency (Montant::saisir):
// its minor units (0 when empty or unreadable), or the sentence refusing an
// amount too large or finer than the currency's minor unit, never rounded.
struct MontantLu
{
    qint64 unites = 0;
    std::optional<QString> refus;
};
MontantLu lireMontant(const Saisie &s, const QString &texte);
// The loan's fund: the fonds_id of its last disbursement that names one.
std::optional<QString> fondsDuCredit(const Json &credit, Lignes mouvements);

struct Contexte
{
    QString orgId;
    QString utilisateur;
    Json champsPaiement = Json::object(); // InfoPaiement::champs
    Json detailsPaiement = Json::object(); // InfoPaiement::details
    QDate aujourdhui;
};
// One row per allocated component above 0: capital, interest, fees, late
// interest, penalty. ids gives each row's new id in turn.
Json lignesPaiement(const Saisie &s, const Imputation &imp, const std::optional<QString> &fondsId, const Contexte &c,
    const std::function<QString()> &ids);
// The balances left after the split: with a schedule, the loan replayed with
// its own movements followed by the split's rows.
Soldes restantApres(const Saisie &s, const Imputation &imp, Lignes mouvementsDuCredit, const QDateTime &maintenant);

// The dialog's texts.
struct Vue
{
    QString titre;
    QString reste;
    std::optional<QString> aPayer;
    std::optional<QString> pourSolder;
    QString libelleMontant;
    QStringList repartition; // "Frais : …" lines, empty when nothing to show
    std::optional<QString> resultat; // "Il restera : …" or "Le crédit sera soldé."
    bool solde = false;
    // Beyond what is due, or the amount refused as typed (lireMontant).
    std::optional<QString> depassement;
    std::optional<QString> ordre;
    bool valider = false;
};
Vue vue(const Saisie &s, const QString &texteMontant, Lignes mouvementsDuCredit, const QDateTime &maintenant);

// The receipt.
recu::ParamsRecu recuRemboursement(const Saisie &s, const Json &org, const Json &membre, const Json &lignes,
    const Imputation &imp, const Soldes &apres, const std::optional<QString> &moyen);

} // namespace remboursement
