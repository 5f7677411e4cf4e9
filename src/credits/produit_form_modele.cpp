/*
 * Turns a stored loan product into the texts of an editing form, and those texts back into a
 * product map. The starting state holds every number as text; the same reading then serves a
 * single field's message and the whole save, so the two cannot disagree on what is accepted. That
 * reading takes its rule for each field from one table keyed by field name. The last functions
 * work on the product list inside a configuration and return changed copies, leaving their
 * arguments as they were.
 */
#include "credits/produit_form_modele.h"

#include "credits/echeancier_ui.h"
#include "credits/produits_credit.h"
#include "base/montant.h"
#include "base/nombres.h"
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

// A text key falls back to its default only when it is missing or not a string; a stored empty
// string is kept. Number fields without a stored value start empty, except the instalment count.
// decimales is not set here and keeps the default of Etat.
Etat initial(const Json &organisation, const Json &cfg, const Json &produit)
{
    Etat e;
    // A null product becomes an empty map here, so a new product goes through the same lines and
    // takes the defaults.
    const Json p = produits_credit::_m(produit);
    const auto texte = [&p](const char *cle, const QString &defaut) {
        const Json *v = json::trouver(p, cle);
        return v && v->is_string() ? qs(v->get<std::string>()) : defaut;
    };
    // Must come before the mode is read, because the default mode below depends on it.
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
    // Only a stored boolean true ticks the choice; a missing key, a number or a text counts as
    // false.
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

// Only picks the chip to show; e.mode itself is left as it is.
QString modeAffiche(const Etat &e, const Json &organisation)
{
    for (const auto &[code, libelle] : modesOfferts(organisation, e.echPossible))
        if (code == e.mode)
            return code;
    return QStringLiteral("classique");
}

namespace {

const QString kTauxVide = QStringLiteral("Indique le taux d'intérêt (0 s'il n'y en a pas).");
const QString kNombreEcheances = QStringLiteral("Nombre d'échéances entre 1 et 360.");

// The rule and the name of each number field, by the field's name.
struct Lecture
{
    QString libelle;
    nombres::Regle regle;
    bool montant = false; // read in the product's currency
};

// Amount fields set montant and leave the rule empty, since their limits come from the currency
// and its decimals. The rate and the count give a sentence for an empty field, which makes them
// the two that must be filled; enregistrer relies on that when it dereferences them. An unknown
// name yields an empty label and a default rule.
Lecture lectureDe(const QString &champ)
{
    const QString pc = QStringLiteral("%");
    if (champ == u"taux")
        return {QStringLiteral("Taux d'intérêt"), {.vide = kTauxVide, .unite = pc}};
    if (champ == u"n")
        return {QString(), {.vide = kNombreEcheances, .min = 1, .max = 360, .entier = true}};
    if (champ == u"differe")
        return {QStringLiteral("Différé"), {.max = 360, .entier = true}};
    if (champ == u"frais")
        return {QStringLiteral("Frais de dossier"), {.max = 100, .unite = pc}};
    if (champ == u"tauxRetard")
        return {QStringLiteral("Intérêt de retard"), {.unite = pc}};
    if (champ == u"penTaux")
        return {QStringLiteral("Pourcentage de la pénalité"), {.unite = pc}};
    if (champ == u"mini")
        return {QStringLiteral("Montant minimum"), {}, true};
    if (champ == u"maxi")
        return {QStringLiteral("Montant maximum"), {}, true};
    if (champ == u"penMontant")
        return {QStringLiteral("Montant de la pénalité"), {}, true};
    return {};
}

// The fields a save reads, in the form's order: those the mode and the
// penalty show.
QStringList champsLus(const Etat &e)
{
    // A field that is not listed is not checked, so text left in one that the current mode or
    // penalty hides cannot block a save.
    QStringList l = {QStringLiteral("mini"), QStringLiteral("maxi"), QStringLiteral("taux")};
    if (e.mode != u"classique")
        l << QStringLiteral("n") << QStringLiteral("differe") << QStringLiteral("frais");
    l << QStringLiteral("tauxRetard");
    if (e.penMode == u"pourcentage")
        l << QStringLiteral("penTaux");
    if (e.penMode == u"fixe")
        l << QStringLiteral("penMontant");
    return l;
}

// Returns a reference into e, valid only as long as e is. The static empty string gives an unknown
// name something lasting to refer to.
const QString &texteDe(const Etat &e, const QString &champ)
{
    static const QString aucun;
    const std::pair<const char *, const QString *> table[] = {{"taux", &e.taux}, {"n", &e.n}, {"differe", &e.differe},
        {"frais", &e.frais}, {"mini", &e.mini}, {"maxi", &e.maxi}, {"tauxRetard", &e.tauxRetard},
        {"penTaux", &e.penTaux}, {"penMontant", &e.penMontant}};
    for (const auto &[nom, texte] : table)
        if (champ == QLatin1String(nom))
            return *texte;
    return aucun;
}

// A field's value once lecture() took its text; none when left empty.
std::optional<double> valeurDe(const Etat &e, const QString &champ)
{
    const Lecture l = lectureDe(champ);
    const QString &t = texteDe(e, champ);
    if (l.montant) {
        const Montant::Champ m = Montant::lireChamp(t, e.devise, e.decimales, QString(), true);
        return m.montant ? std::optional<double>(m.montant->valeur()) : std::nullopt;
    }
    return nombres::lireChamp(t, l.regle).valeur;
}

} // namespace

// The text comes apart from e, so a field can be checked before its text is stored there; e only
// supplies the currency and decimals for amounts.
QString lecture(const Etat &e, const QString &champ, const QString &texte)
{
    const Lecture l = lectureDe(champ);
    if (l.montant)
        return nombres::refusNomme(l.libelle, Montant::lireChamp(texte, e.devise, e.decimales, QString(), true).refus);
    const QString r = nombres::lireChamp(texte, l.regle).refus;
    // The count's own sentence says its bounds for every refusal.
    if (champ == u"n" && !r.isEmpty())
        return kNombreEcheances;
    return nombres::refusNomme(l.libelle, r, l.regle.vide);
}

std::variant<QString, Json> enregistrer(const Etat &e, const Json &produit, const QString &id)
{
    const QString nom = e.nom.trimmed();
    if (nom.size() < 2)
        return QStringLiteral("Donne un nom au produit (ex. « Crédit scolaire »).");
    // The rate first, as the form has always said it, then the others in order.
    QStringList champs = champsLus(e);
    // champsLus lists the rate in every mode, so indexOf finds it. The order becomes taux, mini,
    // maxi, then the rest, and the first refusal met is the one returned.
    champs.move(champs.indexOf(QStringLiteral("taux")), 0);
    for (const QString &c : champs)
        if (const QString r = lecture(e, c, texteDe(e, c)); !r.isEmpty())
            return r;
    // Relies on the loop above: an empty or unreadable rate has already returned its sentence, so
    // a value is present. The same holds for the count below, which is read only when the mode put
    // it among the checked fields.
    const double taux = *valeurDe(e, QStringLiteral("taux"));
    const bool classique = e.mode == u"classique";
    const std::optional<qint64> n =
        classique ? std::nullopt : std::optional<qint64>(qint64(*valeurDe(e, QStringLiteral("n"))));
    const std::optional<double> mini = valeurDe(e, QStringLiteral("mini"));
    const std::optional<double> maxi = valeurDe(e, QStringLiteral("maxi"));
    // A maximum of 0 means no upper bound: a minimum of 500 with a maximum of 0 passes, and the 0
    // is not stored below. Equal bounds pass too.
    if (mini && maxi && *maxi > 0 && *mini > *maxi)
        return QStringLiteral("Le minimum dépasse le maximum.");

    // Built from an empty map, not from a copy of produit, so a fee or bound cleared in the form
    // disappears instead of keeping its old value. Only the id and the switched-off state are
    // carried over.
    Json p = Json::object();
    // An edited product keeps its own id, so whatever refers to it still finds it; the id passed
    // in serves only when there is none.
    const QString ancien = json::texte(produits_credit::_m(produit), "id");
    p["id"] = u8(ancien.isEmpty() ? id : ancien);
    p["nom"] = u8(nom);
    p["devise"] = u8(e.devise);
    p["taux"] = taux;
    p["mode"] = u8(e.mode);
    if (!classique) {
        p["unite"] = u8(e.unite);
        p["methode"] = u8(e.methode);
        p["frequence"] = u8(e.frequence);
        p["n"] = *n;
        // A deferral of 0 is stored like an empty one, by leaving the key out; the fee and the
        // amount bounds follow the same rule.
        if (const std::optional<double> d = valeurDe(e, QStringLiteral("differe")); d && *d > 0)
            p["differe"] = qint64(*d);
        if (const std::optional<double> f = valeurDe(e, QStringLiteral("frais")); f && *f > 0)
            p["frais_pct"] = *f;
    } else {
        p["interet_octroi"] = e.interetOctroi;
    }
    if (mini && *mini > 0)
        p["montant_min"] = *mini;
    if (maxi && *maxi > 0)
        p["montant_max"] = *maxi;
    // Unlike the bounds, a typed 0 is stored here: "no late interest" stays distinct from an empty
    // field, which leaves the key out.
    if (const std::optional<double> r = valeurDe(e, QStringLiteral("tauxRetard")))
        p["taux_retard"] = *r;
    p["penalite_mode"] = u8(e.penMode);
    // A penalty left empty is none, as it has always been stored.
    if (e.penMode == u"pourcentage")
        p["penalite_taux"] = valeurDe(e, QStringLiteral("penTaux")).value_or(0.0);
    if (e.penMode == u"fixe")
        p["penalite"] = valeurDe(e, QStringLiteral("penMontant")).value_or(0.0);
    // Written only when switched off, since a product without the key counts as active. Without
    // this line, editing a disabled product would offer it again.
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
    // A reference the organisation does not list is not added here. With CDF as reference and the
    // codes USD, CDF, EUR, the result is CDF, USD, EUR; a product in GBP would add GBP last.
    if (codesOrg.contains(reference))
        r << reference;
    for (const QString &c : codesOrg)
        if (!r.contains(c))
            r << c;
    if (!devise.isEmpty() && !r.contains(devise))
        r << devise;
    return r;
}

// The other keys of the configuration are kept; anything but a list is stored as an empty list.
Json cfgAvecProduits(const Json &cfg, const Json &produits)
{
    Json c = produits_credit::_m(cfg);
    c["produits_credit"] = produits.is_array() ? produits : Json::array();
    return c;
}

// Keeps disabled and unnamed products, which produits_credit::produitsCredit drops, so the list
// can be edited and stored again without losing them. Entries that are not maps are left out.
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
    // The new value is the old "switched off" answer: a product without the key is active, so it
    // becomes false, and the next call makes it true.
    p["actif"] = desactive(produit);
    return p;
}

} // namespace produit_form
