#pragma once
// The repayment schedule of a loan convention (a loan received from a donor,
// or a loan the credit simulator prices): its instalments from the amount,
// the duration, the rhythm, the annual rate and the calculation mode, with
// the cent rounding and the month arithmetic it rests on. Pure functions;
// only a convention without a readable grant date reads the clock (today).
// Kept under the money engine so that the credits and the donors both use
// the one rule.

#include "base/json.h"

#include <QDate>
#include <QList>

namespace bailleurs {

// value × 100 rounded to the nearest whole number, halves away from zero,
// ÷ 100.
double _arr(double valeur);

// One instalment: number from 1, due date, capital and interest rounded to
// cents, and the part of recorded repayments allocated to it (0 when the
// schedule is built).
struct Echeance
{
    int numero = 0;
    QDate date;
    double capital = 0;
    double interet = 0;
    double paye = 0;

    // What the instalment asks: capital and interest, rounded to cents.
    double du() const { return _arr(capital + interet); }
    // Paid to within half a cent.
    bool estPayee() const { return paye >= du() - 0.005; }
    bool operator==(const Echeance &) const = default;
};

// The same day n months later (n may be 0 or negative), on the last day of
// the target month when that month is shorter.
QDate ajouterMois(const QDate &date, int mois);

// Months of one period: 1, 3, 6, 12 for "mensuelle", "trimestrielle",
// "semestrielle", "annuelle"; 0 for any other code ("aucune" report is due;
// a schedule counts such a rhythm as 1 month).
int moisParPeriode(const QString &rythme);

// The schedule of a convention map {nature, montant, date_octroi,
// conditions {taux, duree_mois, periodicite, mode, premiere_echeance}}:
// empty unless its nature is "pret" with an amount and a duration above 0.
QList<Echeance> echeancier(const Json &convention);

} // namespace bailleurs
