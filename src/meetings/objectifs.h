#pragma once
// A member's savings goals: the savings per currency they are measured
// against, a goal's progress, who may manage them, the currencies the
// dialog offers, the row inserted and a card's line.

#include "base/json.h"
#include "base/lignes.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace objectifs {

// currency → savings less withdrawals, in the order currencies first occur.
using Epargne = QList<QPair<QString, double>>;
Epargne epargneParDevise(Lignes mouvements, const QString &membreId);
double epargneEn(const Epargne &e, const QString &code);
// saved ÷ target, held between 0 and 1; 0 without a target above 0.
double avancementObjectif(const Json &objectif, const Epargne &epargne);
bool peutGererObjectifs(const Json &org);

// The chips of the dialog: the chosen currency first, then the savings'
// currencies, then the reference currency ("CDF" without one), each once.
QStringList devisesProposees(const QString &choisie, const Epargne &epargne, const Json &org);
// The currency chosen when the dialog opens.
QString deviseInitiale(const Epargne &epargne, const Json &org);

// The row to insert, or the refusal. id: made once per dialog.
struct Insertion
{
    Json ligne;
    QString refus;
};
// The amount is read in the goal's currency at decimales: letters, a
// negative or an ambiguous "5.000" are refused naming the field, never
// read as 0 or as 5.
Insertion ligneObjectif(const QString &orgId, const QString &membreId, const QString &titre, const QString &montant,
    const QString &devise, const std::optional<QDate> &dateCible, const QString &id, int decimales = 2);
// The amount field's reading: why its text is not a goal's amount, naming
// the field, or empty.
QString lectureMontantVise(const QString &texte, const QString &devise, int decimales = 2);

// "20 000,00 sur 40 000,00 CDF · pour le 01/09/2026".
QString ligneCarte(const Json &objectif, const Epargne &epargne);
// The goals shown: all but the abandoned ones, in the order received.
Json visibles(const Json &liste);

// The member's goals (its id as stored) on the server, the latest first.
QCoro::Task<Json> lire(Json membre);
// Adds the goal; sent again after a lost answer, it is no second goal.
QCoro::Task<Json> enregistrer(Json ligne);
QCoro::Task<Json> changerStatut(Json objectif, QString statut);

} // namespace objectifs
