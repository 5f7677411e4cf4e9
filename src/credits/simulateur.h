#pragma once
// The credit simulator's arithmetic: what a loan would cost under the
// group's rule (a fixed interest paid once with the capital) or as a loan
// repaid by instalments, the reading of the three typed fields, the result
// as the page shows it and the simulation document. Nothing is saved and
// nothing is queued; today comes from the clock.

#include "base/json.h"
#include "documents/recu.h"
#include "engine/echeancier_bailleur.h"

#include <QDate>
#include <QList>
#include <QString>

struct SimulationGroupe
{
    double montantCredit = 0;
    double interetGroupe = 0; // to the cent
    double retardParPeriode = 0; // the late-payment note's figure: the interest again
    QDate dateRemboursement;
};

namespace simulateur {

// The group rule: interest = amount × rate %, to the cent, whatever the
// duration; due the months later (same day, or the month's last day).
SimulationGroupe simulerGroupe(int mois, const QDate &debut, double montant, double taux);

// The instalment schedule of the loan convention built from the inputs
// ("pret", amount, start day, {taux, duree_mois, periodicite, mode}).
QList<bailleurs::Echeance> simulerEcheances(
    int mois, const QString &periodicite, const QString &mode, const QDate &debut, double montant, double taux);

// What the page holds, as typed and chosen.
struct Saisie
{
    QString montant;
    QString taux;
    QString duree = QStringLiteral("3");
    QString genre = QStringLiteral("groupe"); // "groupe" or "echeances"
    QString periodicite = QStringLiteral("mensuelle"); // mensuelle … annuelle, in_fine
    QString mode = QStringLiteral("annuite"); // "annuite" or "constant"
};

// The three numbers read from the fields, each 0 while its text does not
// read; valid when every field reads, the amount is above 0 and the
// duration between 1 and 120 months (an empty rate: no interest).
struct Entrees
{
    double montant = 0;
    double taux = 0;
    int mois = 0;
    bool valide = false;
    // The first field's refusal, naming it ("Durée : indique au plus 120
    // mois."); empty while every text reads or is left empty.
    QString refus;
};
Entrees lire(const Saisie &saisie);
// The amounts are read to the simulator's two decimals ("5.000" is
// ambiguous there).
inline constexpr int decimalesSimulation = 2;
// Each field's reading: why its text is not taken, naming the field, or
// empty (an empty text included).
QString lectureMontant(const QString &texte);
QString lectureTaux(const QString &texte);
QString lectureDuree(const QString &texte);
// What the page says while the inputs are not valid.
QString messageInvalide();

struct Totaux
{
    double interets = 0;
    double paye = 0; // Σ _arr(capital + interest)
    QString cout; // "2,0 % du montant"
};
Totaux totaux(const QList<bailleurs::Echeance> &echeances, double montant);

// The simulator's money format: 2 decimals, then the currency when there is one.
QString argent(double valeur, const QString &devise);
// "Montant du crédit (CDF)", or alone without a currency.
QString libelleMontant(const QString &devise);

// The result as the page lays it out.
struct LigneResultat
{
    QString libelle;
    QString valeur;
    bool fort = false;
};
struct RangeeEcheance
{
    int numero = 0;
    QString date; // jj/mm/aaaa
    QString montant; // capital + interest, 2 decimals, no currency
};
inline constexpr int rangeesEcran = 24;
struct Resultat
{
    bool valide = false;
    QList<LigneResultat> lignes; // the card's label/value lines
    QString note; // the group rule's late-payment note
    QList<RangeeEcheance> rangees; // the first 24 instalments
    QString suite; // "… et N autres échéances (voir le PDF)." or empty
    int nombreEcheances = 0;
};
Resultat resultat(const Saisie &saisie, const QString &devise, const QDate &aujourdhui);

// The simulation document (title, request, result or schedule, note).
DocNuvra document(const Json &org, const Saisie &saisie, const QDate &aujourdhui);

} // namespace simulateur
