#include "credits/echeancier_ui.h"

#include "engine/regles.h"

#include <cmath>

void ReglageEch::generer(qint64 capital, int decimales, std::optional<qint64> interetTotal, double tauxPeriode)
{
    if (mode == u"classique" || modifie)
        return;
    const bool avecDiffere = mode == u"constant" || mode == u"degressif" || mode == u"degressif_marque";
    const bool montants = mode == u"montants";
    if (montants) {
        const qint64 cle = interetTotal ? capital + *interetTotal : capital - 1;
        const bool proposer = !totaux || totaux->size() != n || (interetTotal && cle != cleTotaux);
        if (proposer) {
            QList<qint64> proposes;
            for (const LigneEch &l : echeancier_credit::genererLignes(capital, frequence, interetTotal, methode,
                                                                      QStringLiteral("degressif_marque"), n,
                                                                      tauxPeriode, premiere))
                proposes.append(l.capital + l.interet);
            totaux = echeancier_ui::totauxArrondis(proposes, decimales);
            cleTotaux = cle;
        }
    }
    echeancier_credit::OptionsGeneration options;
    options.differe = avecDiffere ? differe : 0;
    options.fraisPremiere = fraisQuand == u"premiere" ? frais : 0;
    if (montants)
        options.totaux = totaux;
    lignes = echeancier_credit::genererLignes(capital, frequence, interetTotal, methode, mode, n, tauxPeriode,
                                              premiere, options);
}

ReglageEch ReglageEch::parDefaut(const Json &organisation, const QDate &octroi)
{
    ReglageEch r;
    if (regles::typeCodeDe(organisation) == u"credit_prive") {
        r.mode = QStringLiteral("constant");
        r.methode = QStringLiteral("fixe");
    }
    r.premiere = echeancier_ui::unMoisApres(octroi);
    return r;
}

namespace echeancier_ui {

QList<qint64> totauxArrondis(const QList<qint64> &totaux, int decimales)
{
    if (totaux.size() < 2 || decimales < 0 || decimales > 18)
        return totaux;
    qint64 u = 1;
    for (int i = 0; i < decimales; ++i)
        u *= 10;
    QList<qint64> r;
    qint64 somme = 0, sommeArrondie = 0;
    for (qsizetype i = 0; i < totaux.size(); ++i) {
        somme += totaux[i];
        if (i + 1 == totaux.size())
            break;
        // Nearest multiple of u, halves away from zero, in integers.
        const qint64 t = totaux[i];
        const qint64 q = t / u, reste = t % u;
        qint64 arrondi = q;
        if (2 * std::abs(reste) >= u)
            arrondi += t < 0 ? -1 : 1;
        r.append(arrondi * u);
        sommeArrondie += arrondi * u;
    }
    const qint64 reste = somme - sommeArrondie;
    if (reste <= 0 || reste > r.last())
        return totaux;
    r.append(reste);
    return r;
}

QDate unMoisApres(const QDate &jour)
{
    if (!jour.isValid())
        return jour;
    const QDate debut = jour.month() == 12 ? QDate(jour.year() + 1, 1, 1) : QDate(jour.year(), jour.month() + 1, 1);
    return debut.addDays(jour.day() - 1);
}

bool echeanciersActifs(const Json &organisation, const Json &cfg)
{
    if (const Json *e = json::trouver(cfg, "echeanciers"); e && e->is_boolean())
        return e->get<bool>();
    const QString type = regles::typeCodeDe(organisation);
    return type == u"cooperative" || type == u"microfinance" || type == u"credit_prive" || type == u"libre";
}

bool interetsSeulsPermis(const Json &organisation)
{
    const QString type = regles::typeCodeDe(organisation);
    return type == u"credit_prive" || type == u"libre" || type == u"microfinance";
}

QString motMembre(const Json &organisation, const OptionsMot &options)
{
    const bool debiteur = regles::typeCodeDe(organisation) == u"credit_prive";
    QString mot = debiteur ? QStringLiteral("débiteur") : QStringLiteral("membre");
    if (options.pluriel)
        mot += u's';
    if (options.majuscule)
        mot[0] = mot[0].toUpper();
    return mot;
}

QList<LigneEch> renouvelerLignes(const QList<LigneEch> &lignes, int n, const QString &frequence)
{
    if (lignes.isEmpty() || n < 1)
        return lignes;
    QList<LigneEch> r = lignes;
    const LigneEch derniere = lignes.last();
    r.last() = derniere.avec({.capital = 0});
    for (int i = 1; i <= n; ++i) {
        LigneEch l;
        l.n = derniere.n + i;
        l.date = echeancier_credit::dateEcheance(derniere.date, frequence, i);
        l.interet = derniere.interet;
        l.frais = 0;
        l.capital = i == n ? derniere.capital : 0;
        r.append(l);
    }
    return r;
}

} // namespace echeancier_ui
