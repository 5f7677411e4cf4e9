#include "organisations/membreform.h"

namespace membreform {

QStringList requisDe(const Json &cfg)
{
    const Json *l = json::trouver(cfg, "champs_membre_requis");
    if (!l || !l->is_array())
        return {QStringLiteral("telephone"), QStringLiteral("email"), QStringLiteral("domicile")};
    QStringList r;
    for (const Json &c : *l) {
        const QString cle = json::enTexte(c);
        if (cle != u"nom_complet")
            r.append(cle);
    }
    return r;
}

} // namespace membreform
