#include "credits/produit_form_modele.h"

#include "credits/echeancier_ui.h"
#include "credits/produits_credit.h"
#include "engine/credits.h"
#include "engine/regles.h"

namespace produit_form {

QString _t(const Json &valeur)
{
    if (valeur.is_null())
        return {};
    if (valeur.is_number()) {
        const std::optional<double> v = json::commeNombre(valeur);
        return v ? regles::fmtTaux(*v) : QString();
    }
    if (valeur.is_string())
        return qs(valeur.get<std::string>());
    return json::enTexte(valeur);
}

Etat initial(const Json &organisation, const Json &cfg, const Json &produit)
{
    Etat e;
    const Json p = produits_credit::_m(produit);
    const auto texte = [&p](const char *cle, const QString &defaut) {
        const Json *v = json::trouver(p, cle);
        return v && v->is_string() ? qs(v->get<std::string>()) : defaut;
    };
    e.echPossible = echeancier_ui::echeanciersActifs(organisation, cfg);
    e.nom = texte("nom", {});
    e.devise = texte("devise", json::texte(organisation, "devise_reference"));
    e.taux = _t(json::champ(p, "taux"));
    e.differe = _t(json::champ(p, "differe"));
    e.frais = _t(json::champ(p, "frais_pct"));
    e.mini = _t(json::champ(p, "montant_min"));
    e.maxi = _t(json::champ(p, "montant_max"));
    e.tauxRetard = _t(json::champ(p, "taux_retard"));
    e.penTaux = _t(json::champ(p, "penalite_taux"));
    e.penMontant = _t(json::champ(p, "penalite"));
    e.n = json::estNul(p, "n") ? QStringLiteral("6") : _t(json::champ(p, "n"));
    e.mode = texte("mode", e.echPossible ? QStringLiteral("degressif") : QStringLiteral("classique"));
    e.methode = texte("methode", QStringLiteral("degressif"));
    e.frequence = texte("frequence", QStringLiteral("mensuelle"));
    e.unite = texte("unite", QStringLiteral("duree"));
    e.penMode = texte("penalite_mode", QStringLiteral("aucune"));
    const Json &io = json::champ(p, "interet_octroi");
    e.interetOctroi = io.is_boolean() && io.get<bool>();
    return e;
}

echeancier_credit::Libelles modesOfferts(const Json &organisation, bool echPossible)
{
    const bool seuls = echeancier_ui::interetsSeulsPermis(organisation);
    echeancier_credit::Libelles r;
    for (const auto &[code, libelle] : echeancier_credit::modes()) {
        if (!echPossible && code != u"classique")
            continue;
        if (code == u"interets_seuls" && !seuls)
            continue;
        r.append({code, libelle});
    }
    return r;
}

QString modeAffiche(const Etat &e, const Json &organisation)
{
    for (const auto &[code, libelle] : modesOfferts(organisation, e.echPossible))
        if (code == e.mode)
            return code;
    return QStringLiteral("classique");
}

namespace {

// A whole number typed alone (no sign, decimal or letters); none otherwise.
std::optional<qint64> entier(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    return t.toLongLong();
}

} // namespace

std::variant<QString, Json> enregistrer(const Etat &e, const Json &produit, const QString &id)
{
    const std::optional<double> taux = credits::lireNombre(e.taux);
    const QString nom = e.nom.trimmed();
    if (nom.size() < 2)
        return QStringLiteral("Donne un nom au produit (ex. « Crédit scolaire »).");
    if (!taux)
        return QStringLiteral("Indique le taux d'intérêt (0 s'il n'y en a pas).");
    const bool classique = e.mode == u"classique";
    const std::optional<qint64> n = entier(e.n);
    if (!classique && (!n || *n < 1 || *n > 360))
        return QStringLiteral("Nombre d'échéances entre 1 et 360.");
    const std::optional<double> mini = credits::lireNombre(e.mini);
    const std::optional<double> maxi = credits::lireNombre(e.maxi);
    if (mini && maxi && *maxi > 0 && *mini > *maxi)
        return QStringLiteral("Le minimum dépasse le maximum.");

    Json p = Json::object();
    const QString ancien = json::texte(produits_credit::_m(produit), "id");
    p["id"] = u8(ancien.isEmpty() ? id : ancien);
    p["nom"] = u8(nom);
    p["devise"] = u8(e.devise);
    p["taux"] = *taux;
    p["mode"] = u8(e.mode);
    if (!classique) {
        p["unite"] = u8(e.unite);
        p["methode"] = u8(e.methode);
        p["frequence"] = u8(e.frequence);
        p["n"] = *n;
        if (const std::optional<qint64> d = entier(e.differe); d && *d > 0)
            p["differe"] = *d;
        if (const std::optional<double> f = credits::lireNombre(e.frais); f && *f > 0)
            p["frais_pct"] = *f;
    } else {
        p["interet_octroi"] = e.interetOctroi;
    }
    if (mini && *mini > 0)
        p["montant_min"] = *mini;
    if (maxi && *maxi > 0)
        p["montant_max"] = *maxi;
    if (const std::optional<double> r = credits::lireNombre(e.tauxRetard))
        p["taux_retard"] = *r;
    p["penalite_mode"] = u8(e.penMode);
    if (e.penMode == u"pourcentage")
        p["penalite_taux"] = credits::lireNombre(e.penTaux).value_or(0);
    if (e.penMode == u"fixe")
        p["penalite"] = credits::lireNombre(e.penMontant).value_or(0);
    if (desactive(produits_credit::_m(produit)))
        p["actif"] = false;
    return p;
}

QStringList codesDevises(const QString &reference, const QString &devise, const QStringList &codesOrg)
{
    QStringList r;
    if (codesOrg.isEmpty()) {
        r << reference;
        if (!devise.isEmpty() && devise != reference)
            r << devise;
        return r;
    }
    if (codesOrg.contains(reference))
        r << reference;
    for (const QString &c : codesOrg)
        if (!r.contains(c))
            r << c;
    if (!devise.isEmpty() && !r.contains(devise))
        r << devise;
    return r;
}

Json cfgAvecProduits(const Json &cfg, const Json &produits)
{
    Json c = produits_credit::_m(cfg);
    c["produits_credit"] = produits.is_array() ? produits : Json::array();
    return c;
}

Json produitsDe(const Json &cfg)
{
    Json r = Json::array();
    const Json *l = json::trouver(cfg, "produits_credit");
    if (l && l->is_array())
        for (const Json &p : *l)
            if (p.is_object())
                r.push_back(p);
    return r;
}

bool desactive(const Json &produit)
{
    const Json &a = json::champ(produit, "actif");
    return a.is_boolean() && !a.get<bool>();
}

Json basculer(const Json &produit)
{
    Json p = produits_credit::_m(produit);
    p["actif"] = desactive(produit);
    return p;
}

} // namespace produit_form
