/*
 * Answers whether a day is closed and who may close a period, delegating to periode_locale and
 * equipe.
 */
#include "cash/reunion_periode.h"

#include "base/erreurs.h"
#include "core/periode_locale.h"
#include "team/equipe.h"

namespace compta_ui {

std::optional<QDate> dateClotureLocale(const Json &bundle)
{
    return periode_locale::fin(bundle);
}

std::optional<QString> refusPeriode(const Json &bundle, const QDate &jour)
{
    return periode_locale::refus(bundle, jour);
}

bool peutCloturer(const Json &org)
{
    // Either condition suffices: a treasurer without the "reglages" right passes.
    return equipe::peut(org, QStringLiteral("reglages")) || equipe::monRole(org) == QLatin1String("tresorier");
}

Json _m(const Json &valeur)
{
    return json::carteOuVide(valeur);
}

} // namespace compta_ui
