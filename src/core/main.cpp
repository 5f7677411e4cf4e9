/*
 * Builds an organisation's type label from its nested type row and its variant: "Club" and "A"
 * give "Club (A) · ".
 */
#include "core/main.h"

namespace appli {

QString typeDe(const Json &org)
{
    QString nomType;
    if (const Json *t = json::trouver(org, "types_organisation"); t && t->is_object()) {
        const Json *n = json::trouver(*t, "nom");
        if (n && !n->is_null())
            nomType = json::enTexte(*n);
    }
    QString variante;
    if (const Json *v = json::trouver(org, "variante"); v && !v->is_null())
        variante = json::enTexte(*v);
    // A variant without a type name gives no label.
    if (nomType.isEmpty())
        return {};
    if (!variante.isEmpty())
        return nomType + QStringLiteral(" (") + variante + QStringLiteral(") · ");
    return nomType + QStringLiteral(" · ");
}

} // namespace appli
