#pragma once
// The operations a page queues, one builder per type. A page never writes
// {"type": …} by hand: it calls the builder, which gives every inserted row an
// id made on the device (so that a write whose answer was lost after the
// server applied it is not inserted twice when it is sent again), then hands
// the result to Local::empiler (or PageOrg::empiler).
//
// The table of types (code, French label, how it shows in the organisation's
// bundle, which lists of the operation hold inserted rows) is the one place
// that says what each type is; the queue labels, the checks of the queue and
// the bundle read it.

#include "base/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <string_view>

namespace operations {

// The gestures with which an operation shows in its organisation's bundle
// (the downloaded copy) until a downloaded copy holds it: the bundle gives
// them to each type's rule, one operation at a time, sent ones first, then
// pending ones, in their order. Lists are the bundle's ("m", "cr", "reun",
// "caisses"…; a new name makes a new list of the bundle); movements go
// through mouvement() only, and what the bundle works out ("annulees",
// "tot", "crAttente", "mods") is no rule's to touch.
class Superposition
{
public:
    virtual ~Superposition() = default;
    // Adds ligne (a map) at the end of the list unless a row of the list
    // has the same key: the values of the fields cle (a list is always
    // keyed by the same fields). Gives the row added, or nullptr.
    virtual Json *ajouterCle(std::string_view liste, Json ligne, std::span<const std::string_view> cle) = 0;
    // The same, keyed by "id".
    Json *ajouter(std::string_view liste, Json ligne);
    // The first row of the list whose "id" is id (compared as text), or
    // nullptr.
    virtual Json *ligne(std::string_view liste, const Json &id) = 0;
    // The number the next row of the list takes: one more than the largest
    // "numero" of its rows (those added included).
    virtual qint64 numeroSuivant(std::string_view liste) = 0;
    // A movement (a map), once per id: without its date it takes
    // dateParDefaut (when not null).
    virtual void mouvement(const Json &ligne, const Json &dateParDefaut) = 0;
    // Replaces the bundle's map under cle ("cfg").
    virtual void remplacer(std::string_view cle, Json carte) = 0;
    // When the operation was queued: its "cree_local", else now.
    virtual Json creeLe() = 0;
};

// What an operation writes to a table: the row (a map) or the rows (a list
// of maps) under one of its keys. The sync run sends them there, and the
// program judges them by that table's contract before they are queued.
struct Ecrit
{
    const char *cle; // the operation's key
    const char *table;
    // The value under cle is that one column's (the settings "cfg" are the
    // column config of the organisation's row).
    const char *colonne = nullptr;
    // A change of a row that exists: the operation's key holding its id
    // (nullptr: the rows under cle are the rows themselves, inserted or
    // merged by their own ids).
    const char *id = nullptr;
    // The row written when the value under cle is no row but says what to
    // write (a settle's true: the loan's status); null: nothing written.
    Json (*faire)(const Json &valeur) = nullptr;
};

struct Type
{
    const char *code;
    // The French label of a queued operation of this type.
    QString (*libelle)(const Json &operation);
    // How the operation (well formed, see bienFormee) changes its
    // organisation's bundle; nullptr: it changes nothing there.
    void (*poser)(Superposition &bundle, const Json &operation);
    // The key of the operation holding its inserted row ("membre", "credit"…)
    // or its list of inserted rows ("mouvements", "recus"…); empty when the
    // type updates a row instead.
    QStringList lignes;
    QStringList listes;
    // Rows the operation may carry or not ("mouvement" of a loan).
    QStringList facultatives = {};
    // Every row the operation writes, by table.
    QList<Ecrit> ecrits = {};
};

// Every type the sync run knows, in a fixed order.
const QList<Type> &types();
// The type of that code, or nullptr for a code this version does not know.
const Type *type(const QString &code);
// The French label of a queued operation (local operations page).
QString libelle(const Json &operation);
// False for what a damaged queue may hold and readers skip: not a map, a
// type or organisation that is not text, a row of the type's table that is
// not a map, a list of inserted rows that is not a list of maps.
bool bienFormee(const Json &operation);

// The table the key cle of an operation of that type writes to; nullptr
// when it writes none there.
const char *tableDe(const QString &type, std::string_view cle);
// The row the key of e writes for operation (the row under it, that
// column's map, or what faire makes of it); null when it writes nothing.
Json ligneEcrite(const Ecrit &e, const Json &operation);

// The sentence refusing an operation one of whose rows the server would
// refuse at sync by the contract of its table (base/contrat_donnees.h: an
// unknown column, a cell of the wrong kind, a text over its bound or
// holding NUL, a number not finite or beyond what the program reads, a
// row over its size or its nesting): each row under the type's ecrits, the
// cells it gives (the builders give the columns a row requires; the server
// requires them). The movements an approval carries are its column
// contenu, bounded at any depth. An operation of a type this version does
// not know has its texts and numbers judged as bornes_textes judges any
// row. None when it passes.
std::optional<QString> refusContrat(const Json &operation);

// Whether operation can never pass as it stands: today's contract, which
// the server reads as well, refuses one of its rows (refusContrat), so
// sending it again would be refused again. Its sentence, or none (a refusal
// for a reason that may pass later: a closed period reopened, a row still
// to come, a newer contract that declares what this one did not).
std::optional<QString> jamais(const Json &operation);
// What to do with such an operation: "Elle ne passera jamais telle
// quelle : retire-la dans Paramètres › Synchronisation, puis refais le
// geste."
QString conseilJamais();

// What the person reads, on the page of a thing (a loan, a member), of the
// refused operations (the "echecs" list: operations with their "erreur")
// of org that name it: a row, or the operation itself, holding id under
// colonne ("credit_id", "membre_id"), or the row it inserts being it (the
// meeting under "reunion" for "reunion_id"). One sentence each, naming the gesture
// and where to resend or remove it: "Opération refusée par le serveur :
// Remboursement de 1 000,00 CDF (Amani Kavira). Raison : <cause> …"; one
// that can never pass (jamais) is said so, with conseilJamais, and is not
// offered again. Only the operations of the user uid (and those that name
// no user).
QStringList refusNommant(
    const Json &echecs, const QString &org, std::string_view colonne, const QString &id, const QString &uid);

// Gives ligne an id when it has none (or a null one).
Json avecId(Json ligne);
// The operation with the member it is for named ("membre_nom"), for its
// label in the queue and among the refused operations: kept on the device,
// never sent.
Json avecMembre(Json operation, const QString &nom);

// --- Builders: org is the organisation's id ------------------------------
Json membre(const QString &org, Json ligne);
Json membreMaj(const QString &org, const QString &membreId, Json champs);
Json reunion(const QString &org, Json reunion, Json presences, Json mouvements);
Json mouvements(const QString &org, Json lignes);
Json credit(const QString &org, Json credit, Json mouvement = Json());
Json remboursement(const QString &org, const QString &creditId, Json mouvements, bool solde);
Json orgConfig(const QString &org, Json cfg);
Json orgMaj(const QString &org, Json champs);
Json comptage(const QString &org, Json ligne);
Json caisse(const QString &org, Json ligne);
Json taux(const QString &org, Json ligne);
Json deviseOrg(const QString &org, const QString &devise);
Json recus(const QString &org, Json lignes);
Json recu(const QString &org, Json ligne);
Json preuve(const QString &org, Json ligne);
Json validation(const QString &org, Json ligne);
Json ecriture(const QString &org, Json ligne);

} // namespace operations
