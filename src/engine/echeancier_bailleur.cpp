/*
 * Turns a loan convention into its list of instalments. The small readers at the top bring each
 * stored value to a number, a month count or a date, and give 0 or an invalid date for what they
 * cannot read. echeancier then decides between an empty list, one final payment and a loop over
 * periods, where the balance left after each instalment sets the interest of the next.
 */
#include "engine/echeancier_bailleur.h"

#include "base/horloge.h"
#include "base/nombres.h"
#include "engine/credits.h"

#include <cmath>

namespace {

// A schedule of more than a century is no loan anyone signs: such a
// duration (a typing slip, or a stored value gone wrong) gives no schedule
// rather than millions of instalments.
constexpr qint64 dureeMoisMax = 1200;

// A number's value, else its text read as a decimal; 0 otherwise.
double decimalConvention(const Json &v)
{
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : 0;
    }
    if (v.is_string())
        return nombres::lireDecimal(qs(v.get<std::string>())).value_or(0);
    return 0;
}

// duree_mois: a number's integer part, or a text read as a whole number;
// 0 otherwise (and for a duration beyond any real loan).
qint64 moisConvention(const Json &v)
{
    qint64 n = 0;
    if (v.is_number_integer()) {
        // An unsigned value too large for qint64 would turn negative when converted, so it is
        // first capped at 1201, which the return line turns into 0.
        n = v.is_number_unsigned() ? qint64(std::min<quint64>(v.get<quint64>(), quint64(dureeMoisMax + 1)))
                                   : v.get<qint64>();
    } else if (v.is_number()) {
        const double d = std::trunc(v.get<double>());
        n = std::isfinite(d) && std::fabs(d) <= double(dureeMoisMax + 1) ? qint64(d) : dureeMoisMax + 1;
    } else if (v.is_string()) {
        bool ok = false;
        n = qs(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (!ok)
            n = 0;
    }
    return n > dureeMoisMax ? 0 : n;
}

QDate dateConvention(const Json &v)
{
    if (!v.is_string())
        return {};
    return credits::lireJour(qs(v.get<std::string>())).value_or(QDate());
}

} // namespace

namespace bailleurs {

double _arr(double valeur)
{
    return std::round(valeur * 100) / 100;
}

QDate ajouterMois(const QDate &date, int mois)
{
    if (!date.isValid())
        return {};
    // Months are counted from 0 and the year is found by division rounded down, also below zero.
    // March minus 5 months gives m = -3, annees = -1 and moisCible = 10: October of the year
    // before.
    const qint64 m = qint64(date.month()) - 1 + mois;
    const qint64 annees = m >= 0 ? m / 12 : -((-m + 11) / 12);
    const int moisCible = int(m - annees * 12) + 1;
    const int annee = int(date.year() + annees);
    const QDate premier(annee, moisCible, 1);
    return QDate(annee, moisCible, std::min(date.day(), premier.daysInMonth()));
}

int moisParPeriode(const QString &rythme)
{
    if (rythme == QLatin1String("mensuelle"))
        return 1;
    if (rythme == QLatin1String("trimestrielle"))
        return 3;
    if (rythme == QLatin1String("semestrielle"))
        return 6;
    if (rythme == QLatin1String("annuelle"))
        return 12;
    return 0;
}

QList<Echeance> echeancier(const Json &convention)
{
    QList<Echeance> liste;
    if (!convention.is_object() || json::texte(convention, "nature") != QLatin1String("pret"))
        return liste;
    const Json conditions = json::carte(convention, "conditions");
    const double a = decimalConvention(json::champ(convention, "montant"));
    const qint64 n0 = moisConvention(json::champ(conditions, "duree_mois"));
    if (!(a > 0) || n0 <= 0)
        return liste;
    const int mois = int(n0);
    const Json &rythmeValeur = json::champ(conditions, "periodicite");
    const QString rythme = rythmeValeur.is_null() ? QStringLiteral("mensuelle") : json::enTexte(rythmeValeur);
    const double t = decimalConvention(json::champ(conditions, "taux"));
    QDate octroi = dateConvention(json::champ(convention, "date_octroi"));
    if (!octroi.isValid())
        octroi = Horloge::aujourdhui();
    const QDate premiere = dateConvention(json::champ(conditions, "premiere_echeance"));

    if (rythme == QLatin1String("in_fine")) {
        liste.append(
            {1, premiere.isValid() ? premiere : ajouterMois(octroi, mois), _arr(a), _arr(a * t / 100 * mois / 12), 0});
        return liste;
    }
    const int p = std::max(1, moisParPeriode(rythme));
    // Rounded up: 14 months by quarters give (14 + 2) / 3 = 5 instalments, the last one bearing a
    // full period's interest.
    const int nombre = (mois + p - 1) / p;
    const QDate debut = premiere.isValid() ? premiere : ajouterMois(octroi, p);
    const double r = t / 100 * p / 12;
    const bool annuite = json::texte(conditions, "mode") == QLatin1String("annuite") && r > 0;
    // The constant payment: 1000 at 1 % a month over 3 months gives about 340.02. With r at 0 the
    // formula would divide 0 by 0, hence the test above.
    const double e = annuite ? a * r / (1 - std::pow(1 + r, -double(nombre))) : 0;
    const double k = _arr(a / nombre);
    double reste = a;
    liste.reserve(nombre);
    for (int i = 0; i < nombre; ++i) {
        const double interet = _arr(reste * r);
        double capital = annuite ? _arr(e - interet) : k;
        // The last instalment takes whatever the rounding has left: 1000 in 3 equal parts gives
        // 333.33, 333.33 and 333.34. The second test keeps the balance from going below zero.
        if (i == nombre - 1 || capital > reste)
            capital = _arr(reste);
        // Counted from the first date and not from the previous one, so a start on 31 January
        // gives the end of February and then 31 March again.
        liste.append({i + 1, ajouterMois(debut, p * i), capital, interet, 0});
        reste = _arr(reste - capital);
    }
    return liste;
}

} // namespace bailleurs
