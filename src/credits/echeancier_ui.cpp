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

QString motMembre(const Json &organisation, bool majuscule, bool pluriel)
{
    QString mot = regles::typeCodeDe(organisation) == u"credit_prive" ? QStringLiteral("débiteur") : QStringLiteral("membre");
    if (pluriel)
        mot += QLatin1Char('s');
    if (majuscule)
        mot[0] = mot[0].toUpper();
    return mot;
}

} // namespace echeancier_ui
