#pragma once
// What the test server refuses in what a client writes, whoever the caller:
// texts (no NUL character, free texts within their bound), schedules,
// movements, the end of an access and the changes of a donor's access. The
// backend's column types, check constraints and triggers refuse the same;
// docs/serveur.md lists these rules in one table ("What a written row must
// hold"), which tests/platform/tst_saisies_serveur.cpp tries row by row.
// Every refusal is the backend's P0001 (400) with a French sentence, and
// leaves every row as it was (the REST layer writes nothing of a refused
// request; a procedure puts back what it changed).

#include "base/bornes_textes.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QDateTime>

#include <optional>

namespace serveur_test {

// The bounds of free texts and their sentences: the program's own table
// (base/bornes_textes.h), which the program checks before it queues or
// sends anything.
using bornes_textes::messageCaractereNul;
using bornes_textes::messageTexteTropLong;

// Refuses a NUL character in any text of the row (at any depth, keys
// too) and a free text over its bound (the row's columns, and the keys of
// a map one of them holds: details, conditions, garantie…). table: the
// table written; the tables with bounds of their own (testers' notices,
// the published version) only have the NUL refused. avant: the stored row
// an update or an upsert changes; its cells left as they were are not
// judged (they are not written now).
void exigerTextesLigne(const QString &table, const Json &ligne, const Json *avant = nullptr);
// The same for a procedure's parameters ("p_motif" is bounded as "motif").
void exigerTextesParametres(const Json &parametres);
// The parameters of a procedure by the contract (contrat::refusParametres):
// a declared parameter of the wrong kind ("true" as text for a boolean),
// then the texts and numbers of them all.
void exigerParametres(const QString &procedure, const Json &parametres);

// A moment that is exactly a calendar day (YYYY-MM-DD), alone or followed
// by a time ISO 8601 reads; none otherwise.
std::optional<QDateTime> momentLisible(const Json &valeur);
// Refuses (P0001) an end of access that is neither null nor a readable
// moment: stored, an unreadable end would never come.
void exigerFinLisible(const Json &valeur);
// Refuses (P0001) an end day (a convention's date_fin, a donor's p_fin)
// that is neither null nor a calendar day.
void exigerJourFinLisible(const Json &valeur);

// Refuses (P0001) a schedule that the application could not read whole:
// echeancier must be a map whose "lignes" hold 1 to 360 lines, each with a
// calendar day, and capital, interest (and fees when given) numbers not
// below zero. The lines dated on or before the closing of org are the
// stored schedule's (avant, the loan's current one) on those days, each
// kept exactly once, as it is: none added, doubled or left out.
void exigerEcheancier(const ServeurTest &s, const Json &org, const Json &echeancier, const Json &avant);

// Refuses (P0001) a movement the application would never write: a column
// outside those of a movement, a type outside the 25, an amount that is
// not a number above zero (the type gives the direction), a currency that
// is not the organisation's (its reference or one of organisation_devises),
// a member of another organisation or none at all.
void exigerMouvement(const ServeurTest &s, const Json &ligne);

// The checks of the written rows of a table (Table::controle), after
// `avant` when given: a movement's day then exigerMouvement; a team row's
// ends; a donor's end day.
std::function<void(const Json &)> controleMouvements(const ServeurTest &s, std::function<void(const Json &)> avant);
std::function<void(const Json &)> controleEquipe();
std::function<void(const Json &)> controleBailleurs();

// --- The gate of every write ----------------------------------------------------
// Every write of a row goes through passerPorte, whatever its path: a REST
// insert, update, upsert or delete, and each row a procedure inserted,
// changed or removed (an approval's movements included), judged once the
// procedure has run and before its answer. All its rules are read from the
// contract (base/contrat_donnees.h). In order, for a client's write: a
// table the contract does not declare is refused; the closed period of the
// table's day (Table::jourCloture, or its parent's: a presence of a closed
// meeting), and for a table whose schedule freezes columns
// (Table::echeancier, figees) those columns of a row holding a closed
// line; who may insert, change or delete (Table::inserer, modifier,
// supprimer). Then for every written row: the contract of its table on the
// row it becomes (exigerContrat), its day a calendar day, its declared
// references (exigerReferences, through its parent row for a row without
// organisation_id), the table's `controle`, then its `porte`.
void passerPorte(const ServeurTest &s, const Table &table, const Ecriture &e);

// Refuses (P0001) a row the contract of its table refuses
// (base/contrat_donnees.h: an unknown column, a cell of the wrong kind, an
// empty one that may not be, a text over its bound, a number not finite or
// beyond what the program reads, a row over its size or its nesting); a
// table the contract does not declare has its nesting and size bounded,
// then its texts (exigerTextesLigne) and numbers (exigerNombresLisibles).
void exigerContrat(const QString &table, const Json &ligne, const Json *avant = nullptr);
// Refuses (P0001) the cells a request names (an update's body, an inserted
// row before the table's defaults) that the contract of a declared table
// refuses: judged before anything else of the request.
void exigerCellulesContrat(const QString &table, const Json &cellules);

// Refuses (P0001, "Montant trop grand : au plus 922 337 203 685 477.") a
// number of a written cell, at any depth, beyond what the program reads
// (nombres::lisibleMax, the largest Montant::plafond); avant: cells left
// as the row held them are not judged.
void exigerNombresLisibles(const Json &ligne, const Json *avant = nullptr);
// Refuses (P0001) a reference the contract declares for table
// (contrat::references) that names no row of the row's organisation where
// contrat::cibles says it may be, with contrat::messageReference: "Caisse
// introuvable dans cette organisation." and so on. A fund is a row of fonds
// or a donor's fund (bailleurs.fonds_id, made with the donor's row); a
// reference left as the row held it is not judged.
void exigerReferences(const ServeurTest &s, const QString &table, const Json &ligne, const Json *avant = nullptr);
// The sentence refusing a reference (colonne: caisse_id…); empty for a
// column that is not a reference.
QString messageReferenceIntrouvable(const QString &colonne);
using bornes_textes::messageNombreTropGrand;

// Refuses (P0001, the closed period's sentence) taking away a schedule
// (a loan's, a version's) of org with a line dated on or before its
// closing: the closed books hold that line.
void exigerLignesOuvertes(const ServeurTest &s, const Json &org, const Json &echeancier);
// The loans' gate: a schedule written (insert, or a change of it) is one
// the application reads whole, its closed days as the stored one holds
// them (exigerEcheancier); a loan whose stored schedule has closed lines
// is neither deleted nor given another id or organisation
// (exigerLignesOuvertes).
Porte porteCredits(const ServeurTest &s);
// The donors' gate: a caller without the right "equipe" (the one the
// donor access card's actions need) may not change what access a donor
// row gives: insert a row that names a team row (equipe_id), remove one
// that does, or change its acces, vues or equipe_id, set a closed donor to
// another statut, or move later (or take away) the end of a donor who has
// an access. Refused (P0001) with messageAccesBailleur().
Porte porteBailleurs(const ServeurTest &s);
// "Changer l'accès d'un bailleur…": that refusal's sentence.
QString messageAccesBailleur();
// A loan holding a schedule line of the closed period is given a status
// that ends it (anything but running or awaiting approval) only when the
// repayments the server holds settle it, by the engine's own reckoning
// (credits::etatCredit): else the closed period's refusal. The status the
// program sends after the repayment that settles the loan passes.
void exigerStatutCredit(const ServeurTest &s, const Json &avant, const Json &apres);

// The refusals of who writes, by the contract's Table::inserer, modifier
// and supprimer: a write given to procedures only ("Cette ligne ne se
// supprime pas directement : passe par l'application." and so on), one
// given to the owner (or who manages the team), one given to the row's
// own user.
QString messageEcritureDirecte(Acces acces);
// Refuses (P0001), before row security and whatever rows the request
// would meet, a client's verb on a table the contract does not declare, or
// one it gives to procedures only (an upsert is judged as an insert and as
// a change). Called on a server with the application's schemas
// (kSchemasAppli); a bare server (a REST engine test) keeps the engine's
// behaviour.
void exigerVerbeClient(const QString &table, Acces acces);
QString messageProprietaireSeul();
QString messageLigneDAutrui();
// A write given to the publisher's staff (admins_velmor) from another
// caller.
QString messageEditeurSeul();
// "Identifiant déjà pris par une autre organisation.": a row written under
// the key of another organisation's row, on every verb.
QString messageIdentifiantPris();
// The organisation of a row: its organisation_id, or through its parent
// row (contrat::parent); null when none tells.
Json organisationDe(const ServeurTest &s, const QString &table, const Json &ligne);

} // namespace serveur_test
