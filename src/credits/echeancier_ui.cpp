#include "credits/echeancier_ui.h"

#include "engine/regles.h"

namespace echeancier_ui {

bool echeanciersActifs(const Json &organisation, const Json &cfg)
{
    if (const Json *e = json::trouver(cfg, "echeanciers"); e && e->is_boolean())
        return e->get<bool>();
    const QString type = regles::typeCodeDe(organisation);
    return type == u"cooperative" || type == u"microfinance" || type == u"credit_prive" || type == u"libre";
}

} // namespace echeancier_ui
