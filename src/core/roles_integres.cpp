/*
 * Supplies one fixed, ordered table of role codes and French labels, shared by reference with its
 * callers.
 */
#include "core/roles_integres.h"

namespace equipe {

const QList<QPair<QString, QString>> &rolesIntegres()
{
    // Built on the first call, even when threads race for it, and alive until exit, so callers may
    // keep the reference.
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("proprietaire"), QStringLiteral("Propriétaire")},
        {QStringLiteral("president"), QStringLiteral("Président(e)")},
        {QStringLiteral("secretaire"), QStringLiteral("Secrétaire")},
        {QStringLiteral("tresorier"), QStringLiteral("Trésorier(ère)")},
        {QStringLiteral("agent"), QStringLiteral("Agent de terrain")},
        {QStringLiteral("lecteur"), QStringLiteral("Lecteur")},
        {QStringLiteral("partenaire"), QStringLiteral("Partenaire")},
        {QStringLiteral("perso"), QStringLiteral("Rôle sur mesure")},
    };
    return t;
}

} // namespace equipe
