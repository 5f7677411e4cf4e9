/*
 * Splits whole amounts by weight, by loan balance or by fund, and counts late periods, in integers
 * throughout. The payment and expense splits take the smaller of what is left and what the target
 * holds, then pass the rest on, so the order of the steps decides what gets covered. No state is
 * kept between calls.
 */
#include "engine/avec.h"

const Soldes Soldes::zero{};

QString texte(Priorite p)
{
    return p == Priorite::capital ? QStringLiteral("Priorite.capital") : QStringLiteral("Priorite.interet");
}

namespace avec {

QList<qint64> partager(qint64 total, const QList<qint64> &poids)
{
    const qsizetype n = poids.size();
    __int128 somme = 0;
    for (qint64 w : poids)
        somme += w;
    QList<qint64> bases(n, 0);
    if (somme == 0)
        return bases;
    QList<__int128> restes(n, 0);
    __int128 distribue = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const __int128 produit = __int128(poids[i]) * total;
        const __int128 base = produit / somme; // truncated
        __int128 reste = produit % somme;
        if (reste < 0) // taken as 0 or more
            reste += somme < 0 ? -somme : somme;
        bases[i] = qint64(base);
        restes[i] = reste;
        distribue += base;
    }
    // Truncation leaves units over: 100 on weights 1, 1, 1 gives 33 each with remainders 1, and
    // the unit left goes to the first, 34, 33, 33.
    donnerAuxPlusGrandsRestes(bases, restes, __int128(total) - distribue);
    return bases;
}

Imputation imputer(const Soldes &s, qint64 paiement, Priorite priorite)
{
    qint64 reste = paiement;
    // Each call lowers the shared reste, so the calls below must stay in payment order.
    auto prendre = [&reste](qint64 solde) {
        const qint64 pris = std::min(reste, solde);
        reste -= pris;
        return pris;
    };
    Soldes paye;
    if (priorite == Priorite::capital) {
        paye.capital = prendre(s.capital);
        paye.interet = prendre(s.interet);
    } else {
        paye.interet = prendre(s.interet);
        paye.capital = prendre(s.capital);
    }
    paye.frais = prendre(s.frais);
    paye.interetRetard = prendre(s.interetRetard);
    paye.penalite = prendre(s.penalite);
    // Filled by position in the order Soldes declares, not the order paid; swapped fields would
    // still compile.
    const Soldes restant{s.capital - paye.capital, s.interet - paye.interet, s.interetRetard - paye.interetRetard,
        s.penalite - paye.penalite, s.frais - paye.frais};
    return {paye, restant, reste};
}

ImputationDepense imputerDepense(qint64 amendes, qint64 depense, qint64 solidarite)
{
    const qint64 surAmendes = std::min(amendes, depense);
    const qint64 reste = depense - surAmendes;
    const qint64 surSolidarite = std::min(solidarite, reste);
    return {surAmendes, surSolidarite, reste - surSolidarite};
}

qint64 periodesRetard(const QDate &apres, const QDate &avant, int joursParPeriode)
{
    if (!apres.isValid() || !avant.isValid())
        return 0;
    const qint64 jours = avant.daysTo(apres);
    if (jours < 1)
        return 0;
    const qint64 d = std::max(joursParPeriode, 1); // a period of 0 days would divide by zero
    // Rounds up: with 7-day periods, 7 days count 1 and 8 days count 2.
    return (jours + d - 1) / d;
}

qint64 periodesRetard(const QDateTime &apres, const QDate &avant, int joursParPeriode)
{
    return periodesRetard(apres.date(), avant, joursParPeriode);
}

} // namespace avec
