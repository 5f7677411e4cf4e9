#pragma once
// The reconciliation of a mobile-money or bank box against the operator's or
// the bank's statement: which boxes can be reconciled, the box's figures on
// the device (balance up to the end of the period, the period's inflows and
// outflows, its operations), the texts of the operation and history rows and
// of the save's answer. The backend computes its own balance and the gap it
// stores; these figures only guide the person typing the statement.

#include "base/json.h"
#include "base/lignes.h"
#include "base/montant.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

namespace rapprochement {

// At most this many operation rows are listed (the count covers them all).
inline constexpr int lignesMax = 80;

// The boxes that can be reconciled: mobile-money and bank boxes, in the
// bundle's order, closed ones included (an old statement still applies).
Json comptes(const Json &caisses);

// The figures of one box. Amounts are at 2 decimals in the box's currency,
// as the page writes them whatever the currency's own decimals.
struct Chiffres
{
    Montant solde; // every operation up to au
    Montant entrees; // the period's operations that are not outflows
    Montant sorties; // the period's outflows
    int n = 0; // operations in the period
    // The period's operations, most recently recorded first, at most lignesMax.
    std::vector<Valeur> lignes;
};
// mv: the movements in effect (cancelled ones already left out). A date
// that cannot be read counts as aujourdhui.
Chiffres calculer(Lignes mv, const Json &caisse, QDate du, QDate au, QDate aujourdhui);

// The statement typed: an amount (spaces, "," or "."), never negative;
// none when empty or when it does not read, which lectureReleve says naming
// the field ("5.000" is ambiguous, never 5).
std::optional<double> lireReleve(const QString &texte, const QString &devise = {}, int decimales = 2);
QString lectureReleve(const QString &texte, const QString &devise = {}, int decimales = 2);
// Whether a gap shows as one: 0.005 or more either way.
bool ecartVisible(double ecart);

// The named parameters of rapprocher_caisse.
Json parametres(const QString &caisseId, QDate du, QDate au, double releve, const QString &note);
// The sentence once the backend answered (its ecart, its devise); note: the
// explanation typed with the statement, which settles the gap.
QString messageEnregistre(const Json &reponse, const QString &note = {});
// "Choisis le compte et écris le solde du relevé."
QString messageSaisie();

// Operation row: whether it carries a proof button, its title, subtitle and
// amount text.
bool aPreuve(const Json &details);
QString titreOperation(const Json &ligne);
QString sousTitreOperation(const Json &ligne);
QString montantOperation(const Json &ligne);

// History row: whether its gap is nil, its title and subtitle.
bool historiqueSansEcart(const Json &ligne);
QString titreHistorique(const Json &ligne);
QString sousTitreHistorique(const Json &ligne);

// The organisation's 30 latest statements on the server, newest first.
QCoro::Task<Json> lireHistorique(QString org);

} // namespace rapprochement
