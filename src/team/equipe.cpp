#include "team/equipe.h"

#include "core/horsligne.h"
#include "team/roles.h"

namespace equipe {

namespace {

const QString kPersoEquipe = QStringLiteral("perso");

} // namespace

bool verifierLimites(QObject *contexte, const Json &org, const QString &devise, double montant)
{
    if (monRole(org) != kPersoEquipe)
        return true;
    const Json limites = json::carte(org, "limites");
    if (!roles::dansHoraire(limites)) {
        afficher(contexte,
            QStringLiteral("En dehors de tes heures de service (") + roles::horaireTexte(limites).value_or(QString())
                + QStringLiteral("). Demande au propriétaire."));
        return false;
    }
    const Json plafonds = json::carte(limites, "plafonds");
    const Json entree = json::carte(plafonds, u8(devise));
    const Json *operation = json::trouver(entree, "operation");
    if (!operation || !operation->is_number())
        return true;
    if (montant > operation->get<double>()) {
        afficher(contexte,
            QStringLiteral("Montant au-dessus de ton plafond par opération (") + json::enTexte(*operation)
                + QLatin1Char(' ') + devise + QStringLiteral("). Demande au propriétaire."));
        return false;
    }
    return true;
}

} // namespace equipe
