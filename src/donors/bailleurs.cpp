#include "donors/bailleurs.h"

#include "core/droits.h"

namespace bailleurs {

bool estBailleurInvite(const Json &org)
{
    const QString role = equipe::monRole(org);
    if (role == u"partenaire")
        return true;
    return role == u"perso" && json::texte(org, "role_nom") == QStringLiteral("Bailleur · tableau de bord");
}

} // namespace bailleurs
