/*
 * Checks an amount against the limits of a custom role, service hours first and the currency's
 * ceiling second. verifierLimites displays the sentence that refusLimites returns, so both give
 * the same verdict.
 */
#include "team/equipe.h"

#include "core/horsligne.h"
#include "team/roles.h"

namespace equipe {

namespace {

const QString kPersoEquipe = QStringLiteral("perso");

} // namespace

std::optional<QString> refusLimites(const Json &org, const QString &devise, double montant)
{
    if (monRole(org) != kPersoEquipe)
        return std::nullopt;
    const Json limites = json::carte(org, "limites");
    if (!roles::dansHoraire(limites))
        return QStringLiteral("En dehors de tes heures de service (") + roles::horaireTexte(limites).value_or(QString())
            + QStringLiteral("). Demande au propriétaire.");
    const Json plafonds = json::carte(limites, "plafonds");
    const Json entree = json::carte(plafonds, u8(devise));
    const Json *operation = json::trouver(entree, "operation");
    // A currency without a numeric ceiling has no limit on the amount.
    if (!operation || !operation->is_number())
        return std::nullopt;
    // The ceiling itself is allowed: with 500, an amount of 500 passes and 500.01 is refused.
    if (montant > operation->get<double>())
        return QStringLiteral("Montant au-dessus de ton plafond par opération (") + json::enTexte(*operation)
            + QLatin1Char(' ') + devise + QStringLiteral("). Demande au propriétaire.");
    return std::nullopt;
}

bool verifierLimites(QObject *contexte, const Json &org, const QString &devise, double montant)
{
    const std::optional<QString> refus = refusLimites(org, devise, montant);
    if (refus)
        afficher(contexte, *refus);
    return !refus;
}

} // namespace equipe
