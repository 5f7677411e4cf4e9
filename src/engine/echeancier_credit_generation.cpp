// Generation of repayment schedules: rate per period, capital parts for
// every mode, interest for every method, and the split of fixed instalment
// totals. Amounts are minor units; decimal products are rounded to the
// nearest unit, halves away from zero.

#include "engine/credits.h"
#include "engine/echeancier_credit.h"

#include <algorithm>
#include <cmath>

namespace echeancier_credit {

namespace {

// The amount is already in minor units, hence the 0 decimals.
qint64 auPlusProche(double x)
{
    return credits::_u(x, 0);
}

// Keeps at least one line to carry the capital: 5 deferred lines out of 3 become 2.
int borneDiffere(int differe, int nombre)
{
    return std::clamp(differe, 0, std::max(nombre - 1, 0));
}

QList<qint64> zeros(qsizetype n)
{
    return QList<qint64>(n, 0);
}

QList<qint64> partsCapital(const QList<LigneEch> &lignes)
{
    QList<qint64> r;
    r.reserve(lignes.size());
    for (const LigneEch &l : lignes)
        r.push_back(l.capital);
    return r;
}

// Interest line by line on the capital still owed (method degressif) or on
// the initial capital (fixe and any other), none for aucun and manuel.
QList<qint64> interetsParLigne(const QList<qint64> &parts, qint64 capital, const QString &methode, double taux)
{
    QList<qint64> r;
    r.reserve(parts.size());
    // Lowered after the line's interest is computed, so interest runs on the capital owed before
    // that line is paid. Capital 300 in parts of 100 at 2 percent gives 6, 4 and 2 with degressif,
    // and 6 three times with fixe.
    qint64 restant = capital;
    for (qint64 p : parts) {
        if (methode == u"aucun" || methode == u"manuel")
            r.push_back(0);
        else if (methode == u"degressif")
            r.push_back(auPlusProche(double(std::max<qint64>(restant, 0)) * taux / 100));
        else
            r.push_back(auPlusProche(double(capital) * taux / 100));
        restant -= p;
    }
    return r;
}

// Interest of every line: a total shared out for the fixe and degressif
// methods when one is given, else line by line from the rate.
QList<qint64> interetsDesParts(
    const QList<qint64> &parts, qint64 capital, const QString &methode, std::optional<qint64> interetTotal, double taux)
{
    if (interetTotal && (methode == u"fixe" || methode == u"degressif"))
        return repartirInteretTotal(parts, capital, *interetTotal, methode);
    return interetsParLigne(parts, capital, methode, taux);
}

// Interest of each line in the rate search: the capital owed before each
// line when instalments of `totaux` are paid at rate r per period.
double simuler(double r, qint64 capital, const QList<qint64> &totaux, QList<double> *poids)
{
    // Returns the total interest at rate r, a fraction and not a percentage. When poids is given
    // it must already have one entry per total; it receives the capital owed before each line.
    double restant = double(capital);
    double interet = 0;
    for (qsizetype i = 0; i < totaux.size(); ++i) {
        if (poids)
            (*poids)[i] = restant;
        interet += r * restant;
        // The last line's capital is not worked out because no later interest depends on it.
        if (i + 1 < totaux.size()) {
            // What an instalment leaves after its interest repays capital, held between 0 and the
            // capital owed: a total smaller than the interest repays nothing, and the shortfall is
            // not added to the debt.
            const double part = std::clamp(double(totaux[i]) - r * restant, 0.0, std::max(restant, 0.0));
            restant -= part;
        }
    }
    return interet;
}

// Finds by bisection the rate at which these instalments yield the wanted interest, then uses the
// declining capital at that rate as weights. Capital 100 with totals 60 and 60 and interest 20
// gives a rate near 13.1 percent and weights of about 100 and 53.1.
QList<qint64> interetsParRecherche(qint64 capital, const QList<qint64> &totaux, qint64 total)
{
    double haut = 0.01;
    // Doubles the upper bound until it yields enough interest. The limit ends the loop when no
    // reasonable rate can reach the total.
    while (simuler(haut, capital, totaux, nullptr) < double(total) && haut < 100)
        haut *= 2;
    double bas = 0;
    // Halving works because a higher rate raises the interest and slows the repayment, so the
    // total grows with the rate. A hundred halvings exhaust the precision of a double.
    for (int i = 0; i < 100; ++i) {
        const double milieu = (bas + haut) / 2;
        if (simuler(milieu, capital, totaux, nullptr) < double(total))
            bas = milieu;
        else
            haut = milieu;
    }
    QList<double> poids(totaux.size(), 0.0);
    simuler(haut, capital, totaux, &poids);
    // The total is shared by weight rather than computed from the rate, so rounding line by line
    // does not drift away from it.
    return partagerProportionnel(total, poids);
}

} // namespace

// Converts a percentage for the chosen unit into one for a schedule period, without compounding.
// With duree the rate covers the whole loan, so 12 over 6 instalments gives 2.
double tauxParPeriode(const QString &unite, const QString &frequence, int nombre, double taux)
{
    if (unite == u"duree")
        return taux / std::max(nombre, 1);
    // An unlisted unit is treated as a month.
    double joursUnite = 365.0 / 12;
    if (unite == u"jour")
        joursUnite = 1;
    else if (unite == u"semaine")
        joursUnite = 7;
    else if (unite == u"an")
        joursUnite = 365;
    // A rate of 12 per year on quarterly instalments gives 12 * 91.25 / 365 = 3.
    return taux * joursTauxPeriode(frequence) / joursUnite;
}

// The rate is a percentage for the whole duration: 1000 at 5 gives 50, whatever the number of
// instalments.
qint64 interetTotalDuree(qint64 capital, double taux)
{
    return auPlusProche(double(capital) * taux / 100);
}

QList<qint64> _capitalEgal(qint64 capital, int nombre, int differe)
{
    if (nombre < 1)
        return {};
    const int c = borneDiffere(differe, nombre);
    // Whole division; the last line takes the remainder so the parts add up to the capital. 100
    // over 4 lines with 1 deferred gives 0, 33, 33 and 34.
    const qint64 part = capital / (nombre - c);
    QList<qint64> r(nombre, 0);
    for (int i = c; i < nombre; ++i)
        r[i] = i == nombre - 1 ? capital - part * (nombre - c - 1) : part;
    return r;
}

QList<qint64> _capitalDegressif(qint64 capital, int nombre, int differe)
{
    if (nombre < 1)
        return {};
    const int c = borneDiffere(differe, nombre);
    QList<double> poids(nombre, 0.0);
    // The weights fall by one per line down to 1: capital 100 over 4 lines weighs 4, 3, 2, 1 and
    // gives 40, 30, 20, 10. Deferred lines keep weight 0.
    for (int i = c; i < nombre; ++i)
        poids[i] = nombre - i;
    return partagerProportionnel(capital, poids);
}

// Capital parts of level instalments. Deferred lines repay nothing, and their interest is not
// added to the capital, so the annuity is computed on the initial amount.
QList<qint64> _annuite(qint64 capital, int nombre, int differe, double taux)
{
    if (nombre < 1)
        return {};
    const int c = borneDiffere(differe, nombre);
    const double r = taux / 100;
    // Also catches a rate that is not a number. At rate 0 the annuity formula would divide zero by
    // zero.
    if (!(r > 0))
        return _capitalEgal(capital, nombre, c);
    // The exponent is minus the number of paying lines. Capital 1000 over 3 lines at 10 percent
    // gives 402; less interest of 100 and 70, the parts are 302, 332 and finally 366.
    const qint64 annuite = auPlusProche(double(capital) * r / (1 - std::pow(1 + r, c - nombre)));
    QList<qint64> parts(nombre, 0);
    qint64 restant = capital;
    for (int i = c; i < nombre; ++i) {
        const qint64 interet = auPlusProche(double(restant) * taux / 100);
        qint64 part = std::max<qint64>(annuite - interet, 0);
        // The last line clears the balance, absorbing the rounding of the annuity; an earlier line
        // cannot repay more than is owed.
        if (i == nombre - 1 || restant < part)
            part = restant;
        parts[i] = part;
        restant -= part;
    }
    return parts;
}

QList<qint64> partagerProportionnel(qint64 total, const QList<double> &poids)
{
    const qsizetype n = poids.size();
    QList<double> w(n);
    double somme = 0;
    for (qsizetype i = 0; i < n; ++i) {
        w[i] = poids[i] > 0 ? poids[i] : 0.0; // also drops not-a-number weights
        somme += w[i];
    }
    QList<qint64> bases = zeros(n);
    // Without a positive total or a usable sum of weights, the division below would mean nothing,
    // so each share stays 0.
    if (total <= 0 || !(somme > 0) || !std::isfinite(somme))
        return bases;
    QList<double> fractions(n);
    qint64 distribue = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double part = w[i] / somme * double(total);
        const double base = std::floor(part);
        // Shares are rounded down first, which leaves a few units over: 10 by equal weights on 3
        // lines gives 3, 3, 3 and 1 unit left for the call after the loop.
        bases[i] = qint64(base);
        fractions[i] = part - base;
        distribue += bases[i];
    }
    avec::donnerAuxPlusGrandsRestes(bases, fractions, total - distribue);
    return bases;
}

// A given total of 60 on capital 300 repaid in parts of 100 is weighted 300, 200, 100 with
// degressif, giving 30, 20, 10. Other methods that bear interest share it evenly, without looking
// at the parts.
QList<qint64> repartirInteretTotal(const QList<qint64> &parts, qint64 capital, qint64 total, const QString &methode)
{
    const qsizetype n = parts.size();
    if (n == 0 || total <= 0 || methode == u"aucun" || methode == u"manuel")
        return zeros(n);
    if (methode == u"degressif") {
        QList<double> poids;
        poids.reserve(n);
        for (qint64 v : capitalAvant(parts, capital))
            poids.push_back(double(v));
        return partagerProportionnel(total, poids);
    }
    const qint64 part = total / n;
    QList<qint64> r(n, part);
    // The last line takes the remainder of the division: 10 over 3 lines gives 3, 3 and 4.
    r.last() = total - part * (n - 1);
    return r;
}

QList<LigneEch> repartirMontants(qint64 capital, const QList<QDate> &jours, qint64 frais,
    std::optional<qint64> interetTotal, const QString &methode, const QList<qint64> &totaux, double tauxPct)
{
    if (totaux.isEmpty() || capital < 1)
        return {};
    const qsizetype n = totaux.size();
    // Left unset when the interest must come from the rate; the loop then computes it as it goes,
    // since with degressif it depends on the capital left by earlier lines.
    std::optional<QList<qint64>> premiers;
    if (methode == u"aucun" || methode == u"manuel")
        premiers = zeros(n);
    else if (interetTotal && methode == u"fixe")
        premiers = repartirInteretTotal(zeros(n), capital, *interetTotal, QStringLiteral("fixe"));
    else if (interetTotal)
        premiers = interetsParRecherche(capital, totaux, *interetTotal);

    QList<LigneEch> lignes;
    lignes.reserve(n);
    qint64 restant = capital;
    for (qsizetype i = 0; i < n; ++i) {
        qint64 interet = 0;
        if (premiers)
            interet = (*premiers)[i];
        else if (methode == u"degressif")
            interet = auPlusProche(double(std::max<qint64>(restant, 0)) * tauxPct / 100);
        else
            interet = auPlusProche(double(capital) * tauxPct / 100);
        // Capital is what the instalment leaves after interest, and the last line takes the rest,
        // even if its total then differs from the one asked. Capital 100, totals 40 and 60,
        // interest 5 each: parts 35 and 65, so the last instalment is 70.
        const qint64 part = i == n - 1 ? restant : std::max<qint64>(std::min(restant, totaux[i] - interet), 0);
        restant -= part;
        // A missing day becomes a null date instead of an out-of-range read.
        lignes.push_back(LigneEch{int(i) + 1, jours.value(i), part, interet, i == 0 ? frais : 0});
    }
    return lignes;
}

QList<LigneEch> genererLignes(qint64 capital, const QString &frequence, std::optional<qint64> interetTotal,
    const QString &methode, const QString &mode, int nombre, double taux, const QDate &premiere,
    const OptionsGeneration &o)
{
    if (nombre < 1 || capital < 1)
        return {};
    QList<QDate> jours;
    jours.reserve(nombre);
    // Given days replace computed ones by position; positions beyond the list are computed from
    // the first due day.
    for (int i = 0; i < nombre; ++i)
        jours.push_back(i < o.dates.size() ? o.dates[i] : dateEcheance(premiere, frequence, i));

    if (mode == u"montants") {
        QList<qint64> totaux;
        // Totals are used when there is one per line; a list of another length is ignored and
        // totals are derived instead.
        if (o.totaux && o.totaux->size() == nombre) {
            totaux = *o.totaux;
        } else {
            // The derived totals come from a schedule in another mode, so the call does not
            // recurse further. First-line fees are left out because the totals cover capital and
            // interest alone.
            OptionsGeneration marque;
            marque.dates = jours;
            marque.differe = o.differe;
            for (const LigneEch &l : genererLignes(capital, frequence, interetTotal, methode,
                     QStringLiteral("degressif_marque"), nombre, taux, premiere, marque))
                totaux.push_back(l.capital + l.interet);
        }
        return repartirMontants(capital, jours, o.fraisPremiere, interetTotal, methode, totaux, taux);
    }
    if (mode == u"constant" && interetTotal && methode == u"degressif") {
        // Level instalments for a known interest: 100 of capital and 10 of interest over 3 lines
        // give 36, 36 and 38. The rate is not passed on because the interest is found from the
        // total.
        const qint64 echeance = (*interetTotal + capital) / nombre;
        QList<qint64> totaux(nombre, echeance);
        totaux.last() = *interetTotal + capital - echeance * (nombre - 1);
        return repartirMontants(capital, jours, o.fraisPremiere, interetTotal, methode, totaux);
    }

    QList<qint64> parts;
    if (mode == u"interets_seuls") {
        parts = zeros(nombre);
        parts.last() = capital;
    } else if (mode == u"constant" && methode == u"degressif") {
        parts = _annuite(capital, nombre, o.differe, taux);
    } else if (mode == u"degressif_marque") {
        parts = _capitalDegressif(capital, nombre, o.differe);
    } else {
        parts = _capitalEgal(capital, nombre, o.differe);
    }

    // The capital parts must be settled first, since declining interest is computed from them.
    const QList<qint64> interets = interetsDesParts(parts, capital, methode, interetTotal, taux);
    QList<LigneEch> lignes;
    lignes.reserve(nombre);
    for (int i = 0; i < nombre; ++i)
        lignes.push_back(LigneEch{i + 1, jours[i], parts[i], interets[i], i == 0 ? o.fraisPremiere : 0});
    return lignes;
}

QList<LigneEch> recalculerInterets(const QList<LigneEch> &lignes, qint64 capital, const QString &methode,
    std::optional<qint64> interetTotal, double taux)
{
    // Interest entered by hand is kept; going on would replace it with zeros, the value computed
    // for this method.
    if (methode == u"manuel")
        return lignes;
    const QList<qint64> parts = partsCapital(lignes);
    const QList<qint64> interets = interetsDesParts(parts, capital, methode, interetTotal, taux);
    QList<LigneEch> r;
    r.reserve(lignes.size());
    for (qsizetype i = 0; i < lignes.size(); ++i)
        r.push_back(lignes[i].avec({.interet = interets[i]}));
    return r;
}

// Average percentage per period that would yield the lines' interest. With capital 300 in parts of
// 100, degressif divides by 300 + 200 + 100, so interest 12 gives 2; other methods divide by 300 *
// 3, so 18 gives 2.
double tauxEquivalent(const QList<LigneEch> &lignes, qint64 capital, const QString &methode)
{
    if (lignes.isEmpty() || capital <= 0)
        return 0;
    qint64 interet = 0;
    for (const LigneEch &l : lignes)
        interet += l.interet;
    if (methode == u"degressif") {
        qint64 base = 0;
        // Balances at or below zero bear no interest and stay out of the base.
        for (qint64 v : capitalAvant(partsCapital(lignes), capital))
            if (v > 0)
                base += v;
        return base > 0 ? double(interet) * 100 / double(base) : 0;
    }
    return double(interet) * 100 / (double(capital) * double(lignes.size()));
}

} // namespace echeancier_credit
