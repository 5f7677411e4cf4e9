#include "cash/reunion_periode.h"

#include "base/erreurs.h"
#include "engine/credits.h"
#include "team/equipe.h"

#include <algorithm>

namespace compta_ui {

std::optional<QDate> dateClotureLocale(const Json &bundle)
{
    // Viewed in place: the rows may hold long texts.
    const Json &clot = json::listeOuVide(bundle, "clot");
    const Json *derniere = nullptr;
    QString plusTard;
    for (const Json &r : clot) {
        const QString le = json::valeurTexte(r, "le");
        // The greatest "le" wins; among equal ones the later row in the list.
        if (!derniere || le >= plusTard) {
            derniere = &r;
            plusTard = le;
        }
    }
    if (!derniere)
        return std::nullopt;
    const QString texte = json::valeurTexte(*derniere, "jusqu_au");
    const QDate d = QDate::fromString(texte.left(10), Qt::ISODate);
    if (!d.isValid() || d.year() <= 1900)
        return std::nullopt;
    return d;
}

std::optional<QString> refusPeriode(const Json &bundle, const QDate &jour)
{
    const std::optional<QDate> fin = dateClotureLocale(bundle);
    if (!fin || jour > *fin)
        return std::nullopt;
    return QStringLiteral("La période jusqu'au ") + credits::dateFr(credits::jour(*fin))
        + QStringLiteral(" est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir.");
}

bool peutCloturer(const Json &org)
{
    return equipe::peut(org, QStringLiteral("reglages")) || equipe::monRole(org) == QLatin1String("tresorier");
}

Json _m(const Json &valeur)
{
    return json::carteOuVide(valeur);
}

} // namespace compta_ui
