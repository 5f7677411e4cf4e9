/*
 * Checks the texts and numbers of JSON rows and procedure parameters before they are written, and
 * gives the French sentence for the first fault found. refusLigne and refusParametres are the
 * entry points: they walk the members, look for NUL characters, measure texts through
 * borneDepassee and test numbers through nombresLisibles. The bounds come from one constant table,
 * read by borneDe for a column's own text and by borneEnProfondeur for texts nested in a map or
 * list. The functions keep no state and recurse through nested values; an empty optional means
 * nothing to refuse.
 */
#include "base/bornes_textes.h"

#include "base/montant.h"
#include "base/nombres.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bornes_textes {

namespace {

// Looked up by exact, case-sensitive name, first match winning, so a second entry for the same
// name would have no effect.
constexpr std::array kBornesColonnes = {
    BorneColonne{"nom", kBorneNom},
    BorneColonne{"nom_complet", kBorneNom},
    BorneColonne{"contact_nom", kBorneNom},
    BorneColonne{"caisse_nom", kBorneNom},
    BorneColonne{"personne_contact", kBorneNom},
    BorneColonne{"profession", kBorneNom},
    BorneColonne{"domicile", kBorneNom},
    BorneColonne{"piece_identite", kBorneNom},
    BorneColonne{"motif", kBorneTexte},
    BorneColonne{"note", kBorneTexte},
    BorneColonne{"notes", kBorneTexte},
    BorneColonne{"description", kBorneTexte},
    BorneColonne{"libelle", kBorneTexte},
    BorneColonne{"objet", kBorneTexte},
    BorneColonne{"commentaire", kBorneTexte},
    BorneColonne{"justification", kBorneTexte},
    BorneColonne{"question", kBorneTexte},
    BorneColonne{"titre", kBorneTexte},
    BorneColonne{"categorie", kBorneTexte},
    BorneColonne{"texte", kBorneTexteLong},
    BorneColonne{"message", kBorneTexteLong},
    BorneColonne{"clauses", kBorneTexteLong},
    BorneColonne{"contrepartie", kBorneTexteLong},
    BorneColonne{"numero_compte", kBorneNom},
    BorneColonne{"periodicite", kBorneCode},
    BorneColonne{"nature", kBorneCode},
    BorneColonne{"rapport_frequence", kBorneCode},
    BorneColonne{"acces", kBorneCode},
    BorneColonne{"pays_code", kBorneCode},
    BorneColonne{"devise_reference", kBorneCode},
    BorneColonne{"logo", kBorneImage},
    BorneColonne{"photo", kBorneImage},
    BorneColonne{"image", kBorneImage},
};

// A text exactly at its bound passes: 200 characters under "nom" are accepted, 201 return 200.
std::optional<int> borneTexteDepassee(const Json &v, int borne)
{
    if (v.is_string() && caracteresUtf8(v.get_ref<const std::string &>()) > borne)
        return borne;
    return std::nullopt;
}

// Every text inside a column's value, each by the key it lies under (the
// members of a list by the list's key).
std::optional<int> borneDedansDepassee(std::string_view cle, const Json &v)
{
    if (v.is_string())
        return borneTexteDepassee(v, borneEnProfondeur(cle));
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (const auto b = borneDedansDepassee(it.key(), it.value()))
                return b;
    } else if (v.is_array()) {
        // Elements have no key of their own, so they keep the list's: a string in a list under
        // "motif" is held to 500, while an object in that list switches to its own keys.
        for (const Json &e : v)
            if (const auto b = borneDedansDepassee(cle, e))
                return b;
    }
    return std::nullopt;
}

} // namespace

std::span<const BorneColonne> bornesColonnes()
{
    // The span views a constant of static storage, so it stays valid after the call.
    return kBornesColonnes;
}

std::optional<int> borneDe(std::string_view colonne)
{
    const auto it = std::find_if(kBornesColonnes.begin(), kBornesColonnes.end(),
        [colonne](const BorneColonne &b) { return b.colonne == colonne; });
    return it == kBornesColonnes.end() ? std::nullopt : std::optional<int>(it->caracteres);
}

int borneEnProfondeur(std::string_view cle)
{
    return borneDe(cle).value_or(kBorneTexteLong);
}

QString messageTexteTropLong(int borne)
{
    return QStringLiteral("Texte trop long : %1 caractères au plus.").arg(borne);
}

QString messageCaractereNul()
{
    return QStringLiteral("Caractère interdit : un texte ne peut pas contenir le caractère nul (U+0000).");
}

qsizetype caracteresUtf8(std::string_view texte)
{
    qsizetype n = 0;
    // Counts the bytes that start a character and skips UTF-8 continuation bytes (10xxxxxx). "é"
    // is C3 A9: C3 counts, A9 masks to 0x80 and does not, giving 1.
    for (const char c : texte)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool contientNul(const Json &v)
{
    if (v.is_string())
        return v.get_ref<const std::string &>().find('\0') != std::string::npos;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key().find('\0') != std::string::npos || contientNul(it.value()))
                return true;
        return false;
    }
    if (v.is_array())
        for (const Json &e : v)
            if (contientNul(e))
                return true;
    return false;
}

std::optional<int> borneDepassee(std::string_view cle, const Json &valeur)
{
    // A column the table does not bound holds a typed value on the backend
    // (an id, a day, a number); what it holds inside is bounded all the same.
    if (valeur.is_string()) {
        // Only a column's direct text may go unbounded: 3000 characters under an unlisted name
        // pass here, but the same text one level down returns 2000.
        const std::optional<int> borne = borneDe(cle);
        return borne ? borneTexteDepassee(valeur, *borne) : std::nullopt;
    }
    return borneDedansDepassee(cle, valeur);
}

bool nombresLisibles(const Json &v)
{
    if (v.is_number()) {
        // The finite test comes with the limit because NaN and infinities are no amounts; fabs
        // applies the limit to negative numbers too.
        const double x = v.get<double>();
        return std::isfinite(x) && std::fabs(x) <= nombres::lisibleMax;
    }
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (!nombresLisibles(it.value()))
                return false;
    } else if (v.is_array()) {
        for (const Json &e : v)
            if (!nombresLisibles(e))
                return false;
    }
    return true;
}

QString messageNombreTropGrand()
{
    return Montant::texteTropGrand(QString(), 0);
}

std::optional<QString> refusLigne(const Json &ligne)
{
    // Without columns there is no name to look a bound up by, so only NUL is checked.
    if (!ligne.is_object())
        return contientNul(ligne) ? std::optional<QString>(messageCaractereNul()) : std::nullopt;
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        // The three checks run on one column before the next, so the first faulty column in
        // iteration order decides the message, even if a later one holds a NUL.
        if (it.key().find('\0') != std::string::npos || contientNul(it.value()))
            return messageCaractereNul();
        if (const auto b = borneDepassee(it.key(), it.value()))
            return messageTexteTropLong(*b);
        if (!nombresLisibles(it.value()))
            return messageNombreTropGrand();
    }
    return std::nullopt;
}

std::optional<QString> refusParametres(const Json &parametres)
{
    if (contientNul(parametres))
        return messageCaractereNul();
    if (!parametres.is_object())
        return std::nullopt;
    for (auto it = parametres.begin(); it != parametres.end(); ++it) {
        std::string_view cle = it.key();
        // Only the parameter's own name loses the prefix: "p_motif" is looked up as "motif" and
        // bounded at 500, while keys inside its value are looked up unchanged.
        if (cle.starts_with("p_"))
            cle.remove_prefix(2);
        if (const auto b = borneDepassee(cle, it.value()))
            return messageTexteTropLong(*b);
    }
    // Numbers come after the whole loop, so a too-long text in any parameter is reported ahead of
    // a too-large number in an earlier one, unlike in refusLigne.
    if (!nombresLisibles(parametres))
        return messageNombreTropGrand();
    return std::nullopt;
}

} // namespace bornes_textes
