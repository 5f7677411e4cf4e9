#pragma once
// The member row as the device writes it, the organisation's rule of
// required member fields, and the checks and field map of the member form.
// Plain functions: the form page only gathers what was typed.

#include "base/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace membreform {

// The required field codes of the configuration's "champs_membre_requis",
// in their order and without "nom_complet"; telephone, email and domicile
// when the key is missing or not a list.
QStringList requisDe(const Json &cfg);

// The label of a field code in messages ("Téléphone", "Pièce d'identité"…);
// the code itself for a code the form does not know.
QString libelle(const QString &code);
// True for the eight codes the form knows.
bool connu(const QString &code);

// What the form holds.
struct Saisie
{
    QString nom;
    QString telephone;
    QString email;
    QString domicile;
    QString pieceIdentite;
    QString profession;
    QString personneContact;
    QString sexe; // "", "F" or "M"
    std::optional<QDate> naissance;
    // The stored date of birth when editing, as it was read, and whether the
    // user picked a date meanwhile.
    Json naissanceStockee;
    bool naissanceChoisie = false;
};

// The form filled from a stored row (empty texts for missing values; a date
// that does not parse leaves no date, but the stored value is kept).
Saisie depuisLigne(const Json &ligne);

// The label of the first missing field ("Noms complets" first, for a name
// without a visible character too), or none.
std::optional<QString> manquant(const Saisie &s, const QStringList &requis);
// "Information obligatoire manquante : <label>."
QString messageManquant(const QString &libelle);
// What keeps the form from being saved, as the sentence shown: a missing
// field, then a name over the cap, then an e-mail that is not one address;
// none when it can be saved.
std::optional<QString> refus(const Saisie &s, const QStringList &requis);

// The nine fields in their order: the first three contact texts "" when
// empty, the last three null when empty. When editing (edition true) and the
// date was not picked, the stored date of birth goes back as it was, so an
// unrelated edit never erases a value the form could not read.
Json champs(const Saisie &s, bool edition);

// A new member row: id, organisation_id, then the fields. No number: the
// sync run gives it.
Json nouvelleLigne(const QString &orgId, const Saisie &s);

} // namespace membreform
