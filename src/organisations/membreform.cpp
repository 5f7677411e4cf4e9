/*
 * Carries a member between its stored JSON row and the form's Saisie, and decides whether the form
 * can be saved. On the way in, depuisLigne fills the Saisie; on the way out, refus looks for a
 * missing field through manquant, then checks the name and e-mail, and champs builds the fields to
 * write. A new member goes through nouvelleLigne, which adds the identifiers to those fields.
 * Since champs checks nothing itself, a caller has to ask refus first. The field codes tie the
 * parts together: they are the keys of the row, the entries of the required list and the cases of
 * valeur.
 */
#include "organisations/membreform.h"

#include "engine/regles.h"

#include "core/horsligne.h"
#include "organisations/verification.h"

namespace membreform {
namespace {

struct Champ
{
    const char *code;
    const char *libelle;
};

// A code added here also needs its case in valeur, or it would fall to the last return there and
// never be reported as missing. The full name is not listed because manquant tests it separately.
constexpr Champ kChamps[] = {
    {"telephone", "Téléphone"},
    {"email", "E-mail"},
    {"domicile", "Domicile"},
    {"sexe", "Sexe"},
    {"date_naissance", "Date de naissance"},
    {"piece_identite", "Pièce d'identité"},
    {"profession", "Profession"},
    {"personne_contact", "Personne à contacter"},
};

// The pointer leads into the constant table, so it stays valid for the whole run; an unknown code
// gives nullptr, which libelle and connu both rely on.
const Champ *champ(const QString &code)
{
    for (const Champ &c : kChamps)
        if (code == QLatin1String(c.code))
            return &c;
    return nullptr;
}

// Serves only to tell filled from empty: the "x" returned in two places is a mark for "filled",
// not a text to show or store.
QString valeur(const Saisie &s, const QString &code)
{
    if (code == QLatin1String("telephone"))
        return s.telephone;
    if (code == QLatin1String("email"))
        return s.email;
    if (code == QLatin1String("domicile"))
        return s.domicile;
    if (code == QLatin1String("sexe"))
        return s.sexe;
    // Looks at the parsed date alone, so when the date is required, a stored value that did not
    // parse counts as missing.
    if (code == QLatin1String("date_naissance"))
        return s.naissance ? QStringLiteral("x") : QString();
    if (code == QLatin1String("piece_identite"))
        return s.pieceIdentite;
    if (code == QLatin1String("profession"))
        return s.profession;
    if (code == QLatin1String("personne_contact"))
        return s.personneContact;
    return QStringLiteral("x"); // a code the form does not know blocks nothing
}

Json texteOuNul(const QString &t)
{
    const QString v = t.trimmed();
    return v.isEmpty() ? Json() : Json(u8(v));
}

} // namespace

QStringList requisDe(const Json &cfg)
{
    return regles::champsMembreRequis(cfg);
}

QString libelle(const QString &code)
{
    const Champ *c = champ(code);
    return c ? QString::fromUtf8(c->libelle) : code;
}

bool connu(const QString &code)
{
    return champ(code) != nullptr;
}

Saisie depuisLigne(const Json &ligne)
{
    Saisie s;
    s.nom = json::texte(ligne, "nom_complet");
    s.telephone = json::texte(ligne, "telephone");
    s.email = json::texte(ligne, "email");
    s.domicile = json::texte(ligne, "domicile");
    s.pieceIdentite = json::texte(ligne, "piece_identite");
    s.profession = json::texte(ligne, "profession");
    s.personneContact = json::texte(ligne, "personne_contact");
    const QString sexe = json::texte(ligne, "sexe");
    // Any other stored text, "f" in lower case for instance, leaves the field empty.
    if (sexe == QLatin1String("F") || sexe == QLatin1String("M"))
        s.sexe = sexe;
    s.naissanceStockee = json::champ(ligne, "date_naissance");
    const QString date = json::texte(ligne, "date_naissance");
    if (!date.isEmpty()) {
        // The first ten characters suffice, so a date with a time such as "1990-05-12T00:00:00" is
        // read as 1990-05-12.
        const QDate d = QDate::fromString(date.left(10), Qt::ISODate);
        if (d.isValid())
            s.naissance = d;
    }
    return s;
}

std::optional<QString> manquant(const Saisie &s, const QStringList &requis)
{
    // Tested before the list and whatever it contains: the name is required for every
    // organisation.
    if (verification::verifierNom(s.nom) == verification::Nom::Vide)
        return QStringLiteral("Noms complets");
    // The order of the required list decides which field is named first, and a text of spaces only
    // counts as missing.
    for (const QString &code : requis)
        if (valeur(s, code).trimmed().isEmpty())
            return libelle(code);
    return std::nullopt;
}

QString messageManquant(const QString &libelle)
{
    return QStringLiteral("Information obligatoire manquante : ") + libelle + QLatin1Char('.');
}

std::optional<QString> refus(const Saisie &s, const QStringList &requis)
{
    if (const auto manque = manquant(s, requis))
        return messageManquant(*manque);
    if (verification::verifierNom(s.nom) == verification::Nom::TropLong)
        return verification::messageNomTropLong();
    // Runs whether or not the e-mail is among the required fields.
    if (!verification::emailValide(s.email))
        return verification::messageEmail();
    return std::nullopt;
}

Json champs(const Saisie &s, bool edition)
{
    Json c = Json::object();
    c["nom_complet"] = u8(verification::nomLu(s.nom));
    c["telephone"] = u8(s.telephone.trimmed());
    c["email"] = u8(s.email.trimmed());
    c["domicile"] = u8(s.domicile.trimmed());
    c["sexe"] = s.sexe.isEmpty() ? Json() : Json(u8(s.sexe));
    // An unread "12/05/1990" goes back unchanged as long as no date is picked. A picked date is
    // written as "1990-05-12", and null is written when the date was chosen but is now empty, or
    // when a new member has none.
    if (edition && !s.naissanceChoisie)
        c["date_naissance"] = s.naissanceStockee;
    else
        c["date_naissance"] = s.naissance ? Json(u8(s.naissance->toString(Qt::ISODate))) : Json();
    c["piece_identite"] = texteOuNul(s.pieceIdentite);
    c["profession"] = texteOuNul(s.profession);
    c["personne_contact"] = texteOuNul(s.personneContact);
    return c;
}

Json nouvelleLigne(const QString &orgId, const Saisie &s)
{
    Json ligne = Json::object();
    ligne["id"] = u8(horsligne::nouvelId());
    ligne["organisation_id"] = u8(orgId);
    // Passing false makes the date come from naissance alone, even if the Saisie was filled from a
    // stored row.
    const Json c = champs(s, false);
    // No field is named "id" or "organisation_id", so the copy cannot overwrite the two
    // identifiers set above.
    for (auto it = c.begin(); it != c.end(); ++it)
        ligne[it.key()] = it.value();
    return ligne;
}

} // namespace membreform
