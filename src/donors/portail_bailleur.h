#pragma once
// The donor portal as values: the rubrics a donor may be shown, the access
// states, log actions and share categories with their labels, and what the
// owner's access card shows and allows for a donor, from the donor row and
// the access row the server reports.

#include "base/json.h"
#include "donors/bailleurs.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace portail_bailleur {

using Table = bailleurs::Table;
// Key and label, in the order they are offered.
const Table &rubriques();
const Table &etats();
const Table &actions();
const Table &categories();
// The label of a code, else the code itself.
QString libelleOuCode(const Table &table, const QString &code);

// "05/03/2026 à 14:07" from a moment's text, in local time; empty when
// unreadable.
QString _dateHeure(const QString &texte);

// Lets the task run on its own; its failure is ignored.
void unawaitedSafe(std::function<QCoro::Task<>()> tache);

// The rubrics chosen at first: the row's "vues" as texts, else all ten.
QStringList vuesDepart(const Json &bailleur);
// The access row of the donor in the server's list, else {etat: aucune}.
Json ligneAcces(const Json &liste, const QString &bailleurId);
// The state shown: the access row's once loaded; before, "invite" for a
// donor with a team row, else "aucune".
QString etat(const Json &bailleur, const std::optional<Json> &ligneAcces);
// The parameters of inviter_bailleur. An access shown invited (its code not
// used, or expired) gets its new code only while it stays so: when the
// first code reached the donor meanwhile, on another device, the server
// says the access is already in use and keeps its donor.
Json parametresInvitation(
    const Json &bailleurId, const Json &vues, int jours, const std::optional<QDate> &fin, const QString &etat);
// The shares shown: not withdrawn, for this donor or for every donor.
Json partagesVisibles(const Json &partages, const QString &bailleurId);
// The access days of an invitation: calendar days from today to the end,
// plus 1; none without an end or once it is past.
std::optional<int> joursAcces(const std::optional<QDate> &fin, const QDate &aujourdhui);
// The day the end-date picker opens on: the end, never before today; a
// year ahead without one.
QDate dateInitialeFin(const std::optional<QDate> &fin, const QDate &aujourdhui);

// What the owner's access card holds for a donor: no card (another role,
// or a closed convention never opened to him), the whole access, the note
// that his convention gives none, or that note and the means to end an
// access he still holds (invited once, his convention now giving no access
// or closed).
enum class GenreCarte { Aucune, Complete, SansAcces, FinSeulement };
GenreCarte genreCarte(const Json &bailleur, bool proprietaire);
// The note of a card without access.
QString noteSansAcces(const Json &bailleur);

// The access buttons shown (each disabled while busy). An access that is
// only to be ended gets no invitation (inviter empty) and no rubrics, only
// Suspend while active and Revoke until revoked.
struct Boutons
{
    QString inviter; // "Créer le lien et le code" or "Nouveau lien et code"
    bool enregistrer = false, suspendre = false, reactiver = false, revoquer = false;
    bool operator==(const Boutons &) const = default;
};
Boutons boutons(const Json &bailleur, const QString &etat, bool portailAbsent);

// A share typed by the owner: its refusal, or none.
std::optional<QString> refusPartage(const QString &titre, const QString &lien);
// The row inserted (bailleur_id left out for every donor), under id when
// given (one per share typed, kept across its retries).
Json lignePartage(const QString &orgId, const QString &bailleurId, const QString &categorie, const QString &titre,
    const QString &periode, const QString &texte, const QString &lien, bool tous, const QString &id = {});
// The line under a share's title: category, period, " · tous les bailleurs".
QString sousTitrePartage(const Json &partage);

inline const QString kSansRubrique = QStringLiteral("Choisis au moins une rubrique que le bailleur pourra voir.");
inline const QString kPortailAbsent = QStringLiteral(
    "Le serveur n'a pas encore le portail v0.22 (rubriques, révocation, journal) : exécute le script SQL v0.22. "
    "En attendant, l'invitation simple reste possible.");

// The rows of table whose colonne is valeur, the latest first by ordre (at
// most limite of them when given).
QCoro::Task<Json> lireRecents(QString table, QString colonne, QString valeur, QString ordre, int limite = 0);
// Shares ligne, which carries its id: sent again after a lost answer, it
// is the same share.
QCoro::Task<Json> ajouterPartage(Json ligne);
// Changes the share's row (its id as stored): maj, its withdrawal.
QCoro::Task<Json> modifierPartage(Json partage, Json maj);

} // namespace portail_bailleur
