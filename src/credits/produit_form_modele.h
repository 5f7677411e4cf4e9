#pragma once
// The loan product form as values: what it starts from, which choices it
// offers, the checks of a save and the product map it builds; and the
// configuration the products page queues.

#include "base/json.h"
#include "engine/echeancier_credit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace produit_form {

// What the form holds while the user types (the texts as typed).
struct Etat
{
    QString nom;
    QString devise;
    QString taux, differe, frais, mini, maxi, tauxRetard, penTaux, penMontant;
    QString n = QStringLiteral("6");
    QString mode;
    QString methode = QStringLiteral("degressif");
    QString frequence = QStringLiteral("mensuelle");
    QString unite = QStringLiteral("duree");
    QString penMode = QStringLiteral("aucune");
    bool interetOctroi = false;
    bool echPossible = true;
    int decimales = 2; // the currency's, for the amounts typed
};

// A field's first text: empty for none, a number as regles::fmtTaux writes
// it (6 → "6", 2.5 → "2,5"), any other value's own text.
QString _t(const Json &valeur);

// The form's start: the product's values, or the defaults of a new one.
Etat initial(const Json &organisation, const Json &cfg, const Json &produit);

// Modes offered: only "classique" without schedules; "interets_seuls" only
// for the organisation types that allow it.
echeancier_credit::Libelles modesOfferts(const Json &organisation, bool echPossible);
// The chip shown selected for the mode: the mode when offered, else "classique".
QString modeAffiche(const Etat &e, const Json &organisation);

// A number field's reading, by the field's name ("taux", "n", "differe",
// "frais", "mini", "maxi", "tauxRetard", "penTaux", "penMontant"): why its
// text is not taken, naming the field, or empty (an optional field left
// empty included). Letters, a negative or an ambiguous "5.000" are never
// read as 0 or as another number.
QString lecture(const Etat &e, const QString &champ, const QString &texte);

// The product map, or the first check's sentence. produit is the edited
// product (null for a new one); id is used for a new one.
std::variant<QString, Json> enregistrer(const Etat &e, const Json &produit, const QString &id);

// Currency choice: the reference, then the product's currency when other;
// with the organisation's codes known, those (reference first) and the
// product's currency at the end when missing.
QStringList codesDevises(const QString &reference, const QString &devise, const QStringList &codesOrg = {});

// The configuration to queue: the latest one with its products replaced.
Json cfgAvecProduits(const Json &cfg, const Json &produits);
// The products of a configuration: every map of its list, in stored order.
Json produitsDe(const Json &cfg);
// A copy with "actif" flipped: true when it was exactly false, else false.
Json basculer(const Json &produit);
bool desactive(const Json &produit);

} // namespace produit_form
