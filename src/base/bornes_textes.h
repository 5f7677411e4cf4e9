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

// "Texte trop long : N caractères au plus."
QString messageTexteTropLong(int borne);
// The refusal of a text holding the NUL character.
QString messageCaractereNul();

// Characters of a UTF-8 text.
qsizetype caracteresUtf8(std::string_view texte);
// Whether a text of v holds the NUL character, at any depth, in a value or
// a key.
bool contientNul(const Json &v);
// The bound the value of column cle goes over: its own text, or a text
// under a bounded key of the map it holds (details.motif, conditions.clauses);
// none when within.
std::optional<int> borneDepassee(std::string_view cle, const Json &valeur);

// The sentence refusing a written row (a map of columns), column by
// column: a NUL character, then a text over its bound; none when it passes.
std::optional<QString> refusLigne(const Json &ligne);
// The same for a procedure's parameters: a NUL character anywhere, then a
// text over its bound ("p_motif" bounded as "motif").
std::optional<QString> refusParametres(const Json &parametres);

} // namespace bornes_textes
