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
// below zero. A line dated on or before the closing of org must be a line
// of the stored schedule (avant, the loan's current one), as it is.
void exigerEcheancier(const ServeurTest &s, const Json &org, const Json &echeancier, const Json &avant);

// Refuses (P0001) a movement the application would never write: a column
// outside those of a movement, a type outside the 25, an amount that is
// not a number above zero (the type gives the direction), a currency that
// is not the organisation's (its reference or one of organisation_devises),
// a member of another organisation or none at all.
void exigerMouvement(const ServeurTest &s, const Json &ligne);

// The checks of the written rows of a table (Table::controle), after
// `avant` when given: a movement's day then exigerMouvement; a loan's
// schedule; a team row's ends; a donor's end day.
std::function<void(const Json &)> controleMouvements(const ServeurTest &s, std::function<void(const Json &)> avant);
std::function<void(const Json &)> controleCredits(const ServeurTest &s);
std::function<void(const Json &)> controleEquipe();
std::function<void(const Json &)> controleBailleurs();

// The donors' rule: regle, and a change of a donor's access (acces, vues,
// equipe_id, an end date moved later or taken away) or a closed donor set
// back is refused (P0001) to a caller without the right "equipe", the one
// the donor access card's actions need.
Regle avecAccesBailleurGere(const ServeurTest &s, Regle regle);
// "Changer l'accès d'un bailleur…": that refusal's sentence.
QString messageAccesBailleur();

} // namespace serveur_test
