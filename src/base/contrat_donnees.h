#pragma once
// The contract of the rows: for every table the program writes, each
// column's kind, bound, whether it may be empty, what it references,
// which day a closed period holds, and who may insert, change or delete a
// row; a bound on a row's whole size and on its nesting depth. One
// declaration that the program (before it queues an operation) and the
// test server (its gate, on every verb) both read, and that
// docs/serveur.md states (generated from it, a test holds the two
// together), so that whoever deploys the backend writes the same checks.
//
// Text bounds are bornes_textes' (one table); numbers are bounded by
// nombres::lisibleMax (what the program reads back).

#include "base/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace contrat {

enum class Genre : std::uint8_t {
    Nombre, // a JSON number, finite, within nombres::lisibleMax
    Texte, // a JSON string, within its bound
    Booleen, // true or false
    Date, // a text: a calendar day AAAA-MM-JJ, alone or followed by a time
    Id, // a text naming a row (a uuid, or a code for the few tables keyed so)
    Carte, // a map (JSON object)
    Liste, // a list (JSON array)
};

// Who may write a row of a table (the test server's row security and the
// backend's policies say the rest: which organisation, which right).
enum Qui : std::uint8_t {
    Personne = 0, // no client: written by procedures only
    Membres = 1, // a member of the row's organisation with the right
    Proprietaire = 2, // the organisation's owner, or its managers
    Lui = 4, // the signed-in user, for his own row only
    Editeur = 8, // the publisher's staff, from its console
};

// The sign a number column may take: the program never writes a negative
// (nor -0) where the column says so.
enum class Signe : std::uint8_t {
    Libre,
    NonNegatif, // zero or more, never -0
    Positif, // more than zero
};

struct Colonne
{
    std::string_view nom;
    Genre genre;
    // Whether the column may be null or absent on insert.
    bool videPermis = true;
    // The table whose row the column names (empty: none). A row naming a
    // row of another organisation is refused by both gates.
    std::string_view reference = {};
    // A bound of its own for a text (0: bornes_textes' bound of its name,
    // else kBorneTexteLong).
    int borne = 0;
    // For a number: its sign, and whether it is a whole number.
    Signe signe = Signe::Libre;
    bool entier = false;
};

struct Table
{
    std::string_view nom;
    std::span<const Colonne> colonnes;
    // The day column a closed period holds (empty: none; a row with a
    // parent has its parent's day: a presence is held by its meeting's).
    std::string_view jourCloture = {};
    // For a row without organisation_id: the column naming its parent row,
    // through which its organisation and its closed day are found
    // (presences → reunion_id).
    std::string_view parent = {};
    std::uint8_t inserer = Membres;
    std::uint8_t modifier = Membres;
    std::uint8_t supprimer = Personne;
    // Bytes of the row's compact JSON (0: kTailleLigne).
    int taille = 0;
    // The column holding a schedule ({"lignes": [{"date": …}, …]}) whose
    // lines a closed period holds (empty: none); once one of its lines is on
    // or before the closing, the columns figees keep their values.
    std::string_view echeancier = {};
    std::span<const std::string_view> figees = {};
};

// The whole size of a row, its compact JSON text, in bytes.
inline constexpr int kTailleLigne = 64 * 1024;
// The size of a row that holds an image as text (a logo, a photo, a
// proof: bornes_textes::kBorneImage characters), and of a row of a table
// the contract does not declare.
inline constexpr int kTailleLigneImage = 2 * 1024 * 1024;
// Nesting of a row or a request: maps and lists within one another.
inline constexpr int kProfondeur = 16;
// A request's body (a batch of rows): never more.
inline constexpr qsizetype kTailleRequete = 16 * 1024 * 1024;

// Every declared table, in a fixed order.
std::span<const Table> tables();
// The table of that name, or nullptr when the contract does not declare it.
const Table *table(std::string_view nom);
// The column of a table, or nullptr.
const Colonne *colonne(const Table &t, std::string_view nom);

// The closed-period day column of a table (empty: none, or no such table;
// for a table with a parent, see jourParent).
std::string_view colonneJour(std::string_view table);
struct Reference
{
    std::string_view colonne;
    std::string_view table;
};
// Where a row named by a reference to table may be: the table's id, and
// for a fund also the fund a donor's row makes (bailleurs.fonds_id).
struct Cible
{
    std::string_view table;
    std::string_view colonne;
};
std::span<const Cible> cibles(std::string_view tableReferencee);
// (A table the contract names, declared or referenced; empty for another.)
// The reference columns of a table with the tables they name.
std::span<const Reference> references(std::string_view table);
// The parent reference of a table whose rows hold no organisation_id
// (presences: reunion_id → reunions); none otherwise.
std::optional<Reference> parent(std::string_view table);
// The closed-period day of a table's rows read on their parent row: the
// parent's table and its day column (presences → reunions.date_reunion);
// none for a table without a parent or a parent without a day.
std::optional<Reference> jourParent(std::string_view table);

// The size a row's compact JSON text takes, in bytes (without building it).
qsizetype tailleJson(const Json &v);
// Nesting depth of a value: 0 for a scalar, 1 for a flat map or list…
// (iterative: no recursion on any input).
int profondeur(const Json &v);
// Nesting depth of a raw JSON text, read without parsing it (brackets
// outside of strings), iterative; stops counting past limite.
int profondeurBrute(std::string_view texte, int limite = kProfondeur + 1);

// The sentence refusing a row written to table: an undeclared table or
// column, a cell of the wrong kind ("La colonne capital attend un
// nombre."), an empty one that may not be, a number not finite or beyond
// what the program reads, a number of the wrong sign or not whole where
// its column says so ("La colonne capital attend un nombre positif."), a
// text over its bound or holding NUL, a row over its size or its depth.
// Its nesting is judged first, its size last (a text over its bound keeps
// its own sentence). A cell left as avant held it is not judged. The size
// is the row's after the write (avant with the cells written); a row
// stored over its size before the bound stays changeable as long as the
// write does not make it larger. None when it passes. An insert (avant
// null) also requires the non-empty columns.
std::optional<QString> refusLigne(std::string_view table, const Json &ligne, const Json *avant = nullptr);

// Parameters a procedure the program calls takes, with their kinds:
// unknown parameters stay allowed, a declared one of the wrong kind is
// refused.
struct Procedure
{
    std::string_view nom;
    std::span<const Colonne> parametres;
};
std::span<const Procedure> procedures();
// The sentence refusing a procedure's parameters (kinds, texts, numbers,
// depth); none when they pass.
std::optional<QString> refusParametres(std::string_view procedure, const Json &parametres);

// The sentences.
QString messageTableInconnue(std::string_view table);
QString messageColonneInconnue(std::string_view table, std::string_view colonne);
QString messageGenre(std::string_view colonne, Genre genre);
QString messageVide(std::string_view colonne);
QString messageTaille(int octets);
QString messageProfondeur();
// "La colonne capital attend un nombre positif." ("… positif ou nul." where
// zero is allowed); a movement's amount keeps the movement's own sentence.
QString messageSigne(std::string_view table, std::string_view colonne, Signe signe);
// "La colonne numero attend un nombre entier."
QString messageEntier(std::string_view colonne);
// "Membre introuvable dans cette organisation." and so on: the refusal of
// a reference naming no row of the row's organisation, for every declared
// reference column (and tontine_id, which procedures take); empty for
// another column.
QString messageReference(std::string_view colonne);

// The contract as docs/serveur.md states it (Markdown, a section per
// table), made from these declarations.
QString documentation();

} // namespace contrat
