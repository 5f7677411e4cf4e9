#pragma once
// The rules of an expense, without any widget: the motives, the money the
// expense may use (the group's fines then its solidarity, never the
// interest; or a donor's open fund), the currencies offered, the line that
// says what is available, and the decision taken when the user validates:
// a refusal to show, or the movement row to record.

#include "base/json.h"
#include "base/lignes.h"
#include "cash/caisse.h"
#include "cash/paiements.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class InfoDevises;

namespace caisse {

// "Deuil", "Maladie", … "Autre", in the order they are offered.
const QStringList &motifsDepense();

// The pots of each currency over the movements then the caller's unsaved
// ones (a meeting's), counted as one list would be.
ParCle<Caisse> potsDepense(Lignes mouvements, Lignes enCours, const DecimalesDe &decimales);
// The balance of a donor fund over the movements then the unsaved ones.
qint64 soldeFondsDepense(
    Lignes mouvements, Lignes enCours, const QString &fondsId, const QString &devise, int decimales);

// The organisation's currencies (only the reference without a table), then
// every other currency that has pots, without repeats.
QStringList choixDevisesDepense(const InfoDevises *devises, const QString &reference, const ParCle<Caisse> &pots);

// What the group may spend in a currency: fines then solidarity available,
// each counted 0 when spent beyond its receipts; none when the currency's
// stored figures cannot be added up (Caisse::depasse).
std::optional<qint64> disponibleGroupe(const ParCle<Caisse> &pots, const QString &devise);
// Why the pots of a currency cannot be told: "Montant trop grand : au total
// au plus … Les mouvements enregistrés en CDF …".
QString texteDepasse(const QString &devise, int decimales);
// "Disponible (amendes + solidarité) : …", or with a donor fund's balance
// given, "Disponible dans ce fonds : …"; texteDepasse() instead of a figure
// that cannot be told.
QString ligneDisponible(
    const ParCle<Caisse> &pots, const QString &devise, int decimales, std::optional<qint64> soldeFonds = std::nullopt);

// Why the amount typed is not taken, beside the field: the amount's own
// sentence when too large or too fine, "Indique le montant de la dépense."
// when missing, unreadable, zero or negative.
std::optional<QString> refusMontantDepense(const QString &texte, const QString &devise, int decimales);

// What the user entered in the dialog.
struct SaisieDepense
{
    QString motif = QStringLiteral("Deuil");
    QString note;
    QString texteMontant;
    QString devise;
    std::optional<QString> fondsId; // none: the group's cash
    InfoPaiement paiement;
};

// What the decision needs besides the entry.
struct CadreDepense
{
    Json org;
    QString utilisateur;
    std::optional<QString> reunionId;
    QDate aujourdhui;
    int decimales = 2;
    ParCle<Caisse> pots;
    qint64 soldeFonds = 0; // the chosen donor fund's balance in the currency
    Json bailleurs = Json::array(); // caisse::fondsDesBailleurs
};

struct DecisionDepense
{
    // A refusal: its text, and the title of its dialog when it is one
    // ("Fonds insuffisant"); empty for a plain message.
    std::optional<QString> refus;
    QString titreRefus;
    Json ligne; // the expense row when accepted
    double montant = 0; // the amount read, for the role's limits
    QString libelleSeuil; // the label offered to the two-person threshold
    QString messageSucces; // "Dépense enregistrée." …
    bool accepte() const { return !refus; }
};

// After "Valider": the amount, the payment's input, the split on fines and
// solidarity (or the donor fund's balance), then the row with its details
// in key order. The role's limits are checked by the caller on acceptance.
DecisionDepense deciderDepense(const SaisieDepense &saisie, const CadreDepense &cadre);

} // namespace caisse
