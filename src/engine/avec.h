#pragma once
// Integer arithmetic that splits money, in minor units of one currency:
// shares of a total, a repayment applied to a loan's five balances, the
// part of an expense the fines and the solidarity fund carry, late periods.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <numeric>

// The five balances of a loan, always in this order.
struct Soldes
{
    qint64 capital = 0;
    qint64 interet = 0;
    qint64 interetRetard = 0;
    qint64 penalite = 0;
    qint64 frais = 0;

    qint64 total() const { return capital + interet + interetRetard + penalite + frais; }
    bool operator==(const Soldes &) const = default;
    static const Soldes zero;
};

// A payment applied to balances: for every field paye + reste equals the
// balance given, and the paid fields plus the surplus equal the payment.
struct Imputation
{
    Soldes paye;
    Soldes reste;
    qint64 surplus = 0;
};

// Which of capital and interest a loan without schedule takes first.
enum class Priorite { capital, interet };
QString texte(Priorite p); // "Priorite.capital", "Priorite.interet"

struct ImputationDepense
{
    qint64 surAmendes = 0;
    qint64 surSolidarite = 0;
    qint64 manque = 0;
};

namespace avec {

// Largest-remainder share of total in proportion to the weights; the parts
// add up to total unless the weights sum to 0 (then all parts are 0).
// Products are taken on 128 bits: exact for any 64-bit amount and weight.
QList<qint64> partager(qint64 total, const QList<qint64> &poids);

// Last step of a largest-remainder split: one more unit to each base, the
// largest remainder first (the lower index first on equal remainders),
// until `gauche` units have been given; no base gets two.
template<typename Reste, typename Gauche>
void donnerAuxPlusGrandsRestes(QList<qint64> &bases, const QList<Reste> &restes, Gauche gauche)
{
    QList<qsizetype> ordre(bases.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&](qsizetype a, qsizetype b) { return restes[a] > restes[b]; });
    for (qsizetype i : ordre) {
        if (gauche <= 0)
            break;
        ++bases[i];
        --gauche;
    }
}

Imputation imputer(const Soldes &soldes, qint64 paiement, Priorite priorite);

ImputationDepense imputerDepense(qint64 amendes, qint64 depense, qint64 solidarite);

// Started periods of joursParPeriode days between two calendar days (0 when
// the later day is not after the earlier one). Counted in calendar days, so
// a change of clock time between them changes nothing.
qint64 periodesRetard(const QDate &apres, const QDate &avant, int joursParPeriode);
qint64 periodesRetard(const QDateTime &apres, const QDate &avant, int joursParPeriode);

} // namespace avec
