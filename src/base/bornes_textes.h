#pragma once
// The bounds of the free texts a row or a procedure takes, and the refusal
// of the NUL character: one table for the program and the test server. The
// backend refuses what goes over them (docs/serveur.md, "What a written
// row must hold"); the program refuses it first, before anything is queued
// or sent (a queued operation the server refuses at sync would lose the
// person's gesture), and its forms stop the typing at the bound. A length
// counts characters (Unicode code points, as the database counts them).

#include "base/json.h"

#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace bornes_textes {

// A real group never reaches them; the pages that list such texts stay
// usable.
inline constexpr int kBorneNom = 200; // names and short fields
inline constexpr int kBorneTexte = 500; // motives, notes, descriptions, labels
inline constexpr int kBorneTexteLong = 2000; // a report, a pasted message, a convention's clauses
// A code read from one of the program's lists (a loan's frequency, a
// donor's nature or access, a country, a currency): far below it.
inline constexpr int kBorneCode = 64;
// An image stored as text (a logo, a photo, a payment's proof): the
// largest the program prepares (600 kB before base64) with room to spare.
inline constexpr int kBorneImage = 1000000;

struct BorneColonne
{
    std::string_view colonne; // a column, or a parameter without its "p_"
    int caracteres;
};
// Every bounded free text, by the name of its column or parameter.
std::span<const BorneColonne> bornesColonnes();
// The bound of a column or of a key of the map a column holds; none for a
// text this table does not bound.
std::optional<int> borneDe(std::string_view colonne);
// The bound of a text inside a column's map or list, at any depth: its
// key's bound, else the longest of the free texts (kBorneTexteLong), so
// that no text a row holds is unbounded.
int borneEnProfondeur(std::string_view cle);

// "Texte trop long : N caractères au plus."
QString messageTexteTropLong(int borne);
// The refusal of a text holding the NUL character.
QString messageCaractereNul();

// Characters of a UTF-8 text.
qsizetype caracteresUtf8(std::string_view texte);
// Whether a text of v holds the NUL character, at any depth, in a value or
// a key.
bool contientNul(const Json &v);
// The bound the value of column cle goes over: its own text when the
// table bounds the column, or any text inside the map or list it holds,
// at any depth (details.motif, details.x.motif, contenu[0].details.motif),
// by borneEnProfondeur; none when within.
std::optional<int> borneDepassee(std::string_view cle, const Json &valeur);

// Whether every number of v, at any depth, is one the program reads back:
// finite, and no larger than nombres::lisibleMax (the largest
// Montant::plafond). A stored 1e308 would turn every sum it enters into
// no amount at all.
bool nombresLisibles(const Json &v);
// "Montant trop grand : au plus 922 337 203 685 477."
QString messageNombreTropGrand();

// The sentence refusing a written row (a map of columns), column by
// column: a NUL character, then a text over its bound, then a number
// beyond what the program reads; none when it passes.
std::optional<QString> refusLigne(const Json &ligne);
// The same for a procedure's parameters: a NUL character anywhere, then a
// text over its bound ("p_motif" bounded as "motif"), then a number
// beyond what the program reads.
std::optional<QString> refusParametres(const Json &parametres);

} // namespace bornes_textes
