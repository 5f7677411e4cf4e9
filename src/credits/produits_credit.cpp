/*
 * Reads the loan products of a configuration, sums one up in a line and checks a loan against its
 * currency and bounds. Numbers go through one tolerant reader, so a rate or bound stored as text
 * works like a number. A missing or zero bound means no limit, in the summary as in the check.
 */
#include "credits/produits_credit.h"

#include "engine/credits.h"
#include "engine/echeancier_credit.h"
#include "engine/regles.h"

#include <QStringList>

namespace produits_credit {

std::optional<double> _num(const Json &valeur)
{
    if (valeur.is_null())
        return std::nullopt;
    if (valeur.is_number())
        return json::commeNombre(valeur);
    return credits::lireDecimal(json::enTexte(valeur));
}

Json _m(const Json &valeur)
{
    return json::carteOuVide(valeur);
}

Json produitsCredit(const Json &cfg)
{
    Json r = Json::array();
    const Json *l = json::trouver(cfg, "produits_credit");
    if (!l || !l->is_array())
        return r;
    for (const Json &p : *l) {
        // A product without a name could not be told apart in a choice, so it is skipped; blanks
        // alone count as no name.
        if (!p.is_object() || json::valeurTexte(p, "nom").trimmed().isEmpty())
            continue;
        const Json &actif = json::champ(p, "actif");
        if (actif.is_boolean() && !actif.get<bool>())
            continue;
        r.push_back(p);
    }
    return r;
}

QString resumeProduit(const Json &produit)
{
    QStringList morceaux;
    const QString mode = json::valeurTexte(produit, "mode");
    if (const auto taux = _num(json::champ(produit, "taux")))
        morceaux << (regles::fmtTaux(*taux) + QStringLiteral(" % ")
            + echeancier_credit::libelle(echeancier_credit::unitesTaux(), json::valeurTexte(produit, "unite")))
                        .trimmed();
    // The plain mode is left unsaid, and a code with no label is shown as stored.
    if (!json::estNul(produit, "mode") && mode != u"classique") {
        const QString l = echeancier_credit::libelle(echeancier_credit::modes(), mode);
        morceaux << (l.isEmpty() ? mode : l);
    }
    // The count is cut to a whole number before the test, so 0.9 becomes 0 and is left out.
    if (const auto n = _num(json::champ(produit, "n")); n && qint64(*n) > 0 && mode != u"classique") {
        morceaux << (QString::number(qint64(*n)) + QStringLiteral(" échéance(s) ")
            + echeancier_credit::libelle(echeancier_credit::frequences(), json::valeurTexte(produit, "frequence"))
                  .toLower())
                        .trimmed();
    }
    if (const auto f = _num(json::champ(produit, "frais_pct")); f && *f > 0)
        morceaux << QStringLiteral("frais ") + regles::fmtTaux(*f) + QStringLiteral(" %");
    // A missing bound reads as 0: a minimum of 100 alone gives "de 100 à …", a maximum of 500
    // alone gives "de 0 à 500".
    const double min = _num(json::champ(produit, "montant_min")).value_or(0);
    const double max = _num(json::champ(produit, "montant_max")).value_or(0);
    if (min > 0 || max > 0)
        morceaux << (QStringLiteral("de ") + regles::fmtTaux(min) + QStringLiteral(" à ")
            + (max > 0 ? regles::fmtTaux(max) : QStringLiteral("…")) + u' ' + json::valeurTexte(produit, "devise"))
                        .trimmed();
    return morceaux.join(QStringLiteral(" · "));
}

std::optional<QString> controleProduit(const Json &produit, const QString &devise, double montant)
{
    const QString nom = json::valeurTexte(produit, "nom");
    const QString sienne = json::valeurTexte(produit, "devise");
    const QString debut = QStringLiteral("Le produit « ") + nom + QStringLiteral(" » ");
    // A product without a currency accepts a loan in any currency.
    if (!sienne.isEmpty() && sienne != devise)
        return debut + QStringLiteral("se prête en ") + sienne + u'.';
    // The margin absorbs floating-point noise: with a minimum of 100, 99.9999995 passes and 99.99
    // is refused.
    if (const auto min = _num(json::champ(produit, "montant_min")); min && *min > 0 && montant < *min - 0.000001)
        return debut + QStringLiteral("commence à ") + regles::fmtTaux(*min) + u' ' + sienne + u'.';
    if (const auto max = _num(json::champ(produit, "montant_max")); max && *max > 0 && montant > *max + 0.000001)
        return debut + QStringLiteral("va jusqu'à ") + regles::fmtTaux(*max) + u' ' + sienne + u'.';
    return std::nullopt;
}

} // namespace produits_credit
