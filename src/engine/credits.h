#pragma once
// Money, date and number helpers shared by every page: conversion between
// decimal amounts and integer minor units, French display of amounts and
// days, reading typed amounts, and the direction of a movement type.
// All pure; only aujourdhui() reads the (injectable) clock.

#include "base/json.h"
#include "base/lignes.h"
#include "base/montant.h"
#include "base/nombres.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace credits {

// The largest magnitude a typed amount may have, the conversion to minor
// units and the readers of typed numbers live in base/ (the amount type
// uses them too).
inline constexpr double montantLisibleMax = nombres::lisibleMax;
using nombres::enUnites;
using nombres::lireDecimal;
using nombres::lireNombre;

// enUnites, or 0 when it gives no value (such an amount is unreadable).
qint64 _u(double montant, int decimales);
// Minor units → amount.
double _n(qint64 unites, int decimales);

// Percentages of amounts in minor units: bp(x) = x × 100 rounded halves
// away from zero; pourcentage(bp, u) = (bp × u + 5000) / 10000 truncated,
// computed on 128 bits so no product can overflow.
qint64 pointsBase(double pourcent);
qint64 pourcentage(qint64 bp, qint64 unites);

// Fixed-point text of the exact binary value with that many digits after
// ".", exact ties away from zero (0.125 → "0.13"); 1e21 or more in
// magnitude gives texteCourt.
std::string texteFixe(double v, int decimales);
// Shortest text that reads back as the same double; a whole number keeps
// ".0" (5.0 → "5.0").
std::string texteCourt(double v);

// A decimal sum whose magnitude is 0.00001 or less is 0 (a positive 0):
// sums of decimal amounts leave such residues (0.1 + 0.2 − 0.3), which must
// never show as "-0,00" or "− 0,00" nor count as above, below or other than
// 0. Every sign or "not 0" decision on a decimal sum, and every display of
// one, goes through it.
double sansResidu(double x);

// French display: spaces between thousands, decimal comma, a plain "-"
// against the first digit of a negative value ("-1 234,50").
QString fmtd(double valeur, int decimales);
// "jj/mm/aaaa" of a day text (or longer ISO text), "—" when shorter or null.
QString dateFr(const QString &texte);
QString dateFr(const Json &valeur);
// Day text "aaaa-mm-jj" of a date, in the date's own zone.
QString jour(const QDate &date);
QString jour(const QDateTime &date);
// Today's local date.
QDate aujourdhui();

// The calendar day of an ISO 8601 date or date-time text; a moment with a
// zone gives its UTC day. Null when the text is not such a date.
std::optional<QDate> lireJour(const QString &texte);
// The same on a stored value, read by its text form.
std::optional<QDate> lireJour(const Json &valeur);
std::optional<QDate> lireJour(Valeur valeur);

// "1 500 CDF + 2,50 USD" of a map code → amount; "0" when nothing is left.
QString montantsTexte(const Json &montants, const std::function<int(const QString &)> &decimalesDe);

bool estSortie(const Json &type);
bool estNeutre(const Json &type);
bool estSortie(const QString &type);
bool estNeutre(const QString &type);

// Loans of one currency come in runs: whether a loan's currency is the one
// last kept, compared on the rows' own texts, so that what a caller derives
// from a code (its text, decimals, entry) is made once per run. A code that
// is not a text is never kept: its loans always count as a new run.
class SuiteDevise
{
public:
    bool suit(const Json &pret) const
    {
        const Json &c = json::champ(pret, "devise_code");
        return m_gardee && c.is_string() && std::string_view(c.get_ref<const std::string &>()) == m_code;
    }
    // Keeps pret's currency as the run's; the rows must outlive the run.
    void garder(const Json &pret)
    {
        const Json &c = json::champ(pret, "devise_code");
        m_gardee = c.is_string();
        m_code = m_gardee ? std::string_view(c.get_ref<const std::string &>()) : std::string_view();
    }

private:
    std::string_view m_code;
    bool m_gardee = false;
};

} // namespace credits
