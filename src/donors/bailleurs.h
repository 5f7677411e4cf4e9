#pragma once
// Donors of an organisation as the rest of the application asks about them:
// the invited-donor test, the code tables of a donor row with their French
// labels, and the cash movement of money received from or repaid to a donor.

#include "base/json.h"
#include "base/montant.h"
#include "engine/echeancier_bailleur.h"
#include "base/lignes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

struct InfoPaiement;

namespace bailleurs {

// Whether the user was invited into the organisation as a donor: the role
// "partenaire", or a custom role named "Bailleur · tableau de bord".
bool estBailleurInvite(const Json &org);

// Code tables (code, label), in the order of their lists.
using Table = QList<QPair<QString, QString>>;
const Table &typesBailleur();
const Table &naturesFinancement();
const Table &frequencesRapport();
const Table &periodicitesRemboursement();
const Table &modesCalcul();
struct NiveauAcces
{
    QString code, libelle, description;
};
const QList<NiveauAcces> &niveauxAcces();
// The label of a code in a table; the empty text for a code it lacks.
QString libelle(const Table &table, const QString &code);
QString libelleAcces(const QString &code);
// A nature's label as lists show it: the part before " (".
QString natureCourte(const QString &code);

// Any value as a decimal: a number's value, else its text read as a decimal
// (0 when it is not one).
double _n(const Json &valeur);
// "1 500 USD", "1 500,50 USD": no decimals for a whole amount, else 2.
QString _montant(const Json &valeur, const QString &devise);

// The movement of money received from the donor (subvention_recue, or
// pret_recu for a loan) or repaid to it (remboursement_bailleur), on the
// donor's fund, dated today. Builds the row; queues nothing.
Json mouvementBailleur(const Json &bailleur, const QString &devise, const QString &note, const QString &orgId,
    const InfoPaiement &paiement, bool remboursement, double montant);

// A copy of the value when it is a map, else an empty map (the clauses).
Json _m(const Json &valeur);

// The organisation's donors, ordered by grant date, downloaded (15 s) and
// kept under "bailleurs_" + id; the kept copy when the call fails, the
// call's error when nothing is kept.
QCoro::Task<Json> chargerBailleurs(QString orgId);
// The kept copy only; an empty list when there is none.
QCoro::Task<Json> bailleursEnCache(QString orgId);
// The row the server just saved, put into the kept list (when one is kept):
// a movement naming its fund, queued next, is one of the group's.
void garderEnCopie(const QString &orgId, const Json &ligne);
QString cleCopie(const QString &orgId);

// Whether the movement is money of that donor: on its fund, or naming it in
// its details.
bool _duBailleur(Valeur mouvement, const Json &bailleur);
// The schedule with the donor's repayments laid over it in order (those in
// another currency than the donor's left out); a surplus is not reported.
QList<Echeance> etatPret(const Json &bailleur, Lignes mouvements);

// The reports handed to the donor (archive rows "rapport_bailleur" with the
// donor's id as reference and a sending moment), newest first.
Json rapportsEnvoyes(const Json &bailleur, const Json &archive);
struct EtatRapport
{
    std::optional<QDateTime> dernierEnvoi;
    std::optional<QDate> prochain;
    // Calendar days from today to the next report; negative when late.
    std::optional<int> jours() const;
    // Due within a week (0 to 7 days).
    bool bientot() const;
};
EtatRapport etatRapport(const Json &bailleur, const Json &archive);

struct Rappel
{
    QString texte;
    bool urgent = false;
    bool operator==(const Rappel &) const = default;
};
// Reports late or due within a week and loan instalments overdue or due
// within a week, of every open convention; urgent ones first, each group
// in the order made.
QList<Rappel> rappelsBailleurs(const Json &bailleurs, Lignes mouvements, const Json &archive);
// The hub card's title: "Rappel bailleur", or the count and " rappels bailleurs".
QString titreRappels(qsizetype nombre);
// Its subtitle: the first three texts, one a line.
QString sousTitreRappels(const QList<Rappel> &rappels);

// --- Giving a donor its access -------------------------------------------
inline const QString kRoleBailleur = QStringLiteral("Bailleur · tableau de bord");
// The access the convention grants: "aucun" when missing.
QString niveau(const Json &bailleur);
// The custom role row made once per organisation for donors, with a new id.
Json ligneRoleBailleur(const QString &orgId);
// Days of access for a convention ending on fin, today being aujourdhui:
// at least 1 while the end is today or later; none without an end or once
// it is past.
std::optional<int> joursAcces(const std::optional<QDate> &fin, const QDate &aujourdhui);
// The end of access: the end date at 23:59 local time, in UTC, ISO 8601.
QString expiration(const QDate &fin);
// The parameters of creer_invitation for the donor (roleId: the custom
// role, for "tableau").
Json parametresInvitation(const QString &orgId, const Json &bailleur, const std::optional<QString> &roleId);
// The name the invitation is made for: the contact person, else the donor.
QString invite(const Json &bailleur);
// The role shown in the invitation: the access label and " (bailleur)".
QString libelleRole(const QString &niveau);
struct ReponseInvitation
{
    std::optional<QString> code, lien, id;
};
ReponseInvitation lireReponse(const Json &reponse);
inline const QString kSansAcces = QStringLiteral(
    "Sa convention ne prévoit aucun accès. Modifie le bailleur et choisis « Tableau de bord » ou « Lecture complète ».");
inline const QString kSansCode = QStringLiteral("Le serveur n'a pas renvoyé de code. Réessaie.");

// --- The donors list -------------------------------------------------------
// Waits for its access: an access granted, never invited, convention open.
bool attendAcces(const Json &bailleur);
// The card's lines (type and nature, amount, dates, access, closed).
QStringList lignesCarte(const Json &bailleur);
// The owner's access button: "Donner son accès" or "Nouveau lien et code";
// none for a convention closed or without access.
std::optional<QString> boutonAcces(const Json &bailleur);
// Whether to offer the access after adding the donor, and the question.
bool proposerAcces(const Json &bailleur);
QString questionAcces(const Json &bailleur);

// --- The page of one donor ---------------------------------------------------
// The money of the donor's fund in one currency.
struct Flux
{
    double recu = 0, utilise = 0, retours = 0, rembourse = 0;
    double reste = 0; // recu − utilise + retours − rembourse, to the hundredth
};
// Per currency in the order the movements first name it (the empty code
// for a movement without one): every movement of the donor's fund makes its
// currency's record, whatever its type. Empty without a fund.
using FluxFonds = QList<QPair<QString, Flux>>;
FluxFonds fluxFonds(const Json &bailleur, Lignes mouvements);
// The grants and loans received on the donor's fund, per currency (a
// transfer into the fund is not the donor's money).
QList<QPair<QString, double>> recuDuBailleur(const Json &bailleur, Lignes mouvements);

// The movements a donor's page reads, in their order: those of its fund and
// its repayments (from any fund). Found in one pass over the organisation's
// movements, once per page: the flows, the loan, the reminder, the balance
// and the operations are the same over them as over every movement, without
// going through all of them again each.
std::vector<Valeur> mouvementsDuBailleur(const Json &bailleur, Lignes mouvements);

// The reminder of the convention's money not yet received: its title and
// the rest it offers; none for a closed convention, without a fund, without
// an amount, without the cash right or once all is received (to 0.005).
struct RappelNonRecu
{
    QString titre;
    double reste = 0;
};
std::optional<RappelNonRecu> rappelNonRecu(const Json &bailleur, Lignes mouvements, bool droitCaisse);

// One line of a section: label, value, bold, red.
struct LigneFiche
{
    QString libelle, valeur;
    bool fort = false, rouge = false;
    bool operator==(const LigneFiche &) const = default;
};
// The convention's lines, each only when it applies.
QList<LigneFiche> lignesConvention(const Json &bailleur);
// The fund's money of one currency: received, used, returned and repaid
// (those two only above 0), what is left (red below 0).
QList<LigneFiche> lignesArgent(const QString &devise, const Flux &flux);
// The note of a fund without any movement (none when flows exist).
QString noteSansFlux(const Json &bailleur);
// An instalment: "N° 3 · 15/04/2026", "91,66 USD · payé 14,17", red when
// not paid in full and its day is past.
LigneFiche ligneEcheance(const Echeance &e, const QString &devise, const QDate &aujourdhui);
// "Total à rembourser" and "Déjà remboursé".
QList<LigneFiche> totauxEcheances(const QList<Echeance> &echeances, const QString &devise);
// The report lines: promised rhythm, last sent, next (red when late).
QList<LigneFiche> lignesRapports(const Json &bailleur, const EtatRapport &etat);
// The newest reports shown (12).
Json rapportsAffiches(const Json &envoyes);
// The movements of the donor's fund, newest first, at most n (none without
// a fund).
Json operationsFonds(const Json &bailleur, Lignes mouvements, int n = 30);
// "− " for money leaving the fund's flows, "+ " for any other type.
QString signeOperation(const QString &type);
LigneFiche ligneOperation(const Json &mouvement);

// --- Money received from or repaid to the donor -----------------------------
// The currencies offered: the organisation's (once its table is loaded),
// the donor's own added; else the reference currency, else "USD". choisie:
// the donor's currency, else the first.
QStringList devisesOperation(
    const std::optional<QStringList> &codes, const Json &bailleur, const Json &org, QString *choisie = nullptr);
// The amount offered: for a repayment, the rest of the first instalment not
// paid to 0.005; for money received, propose above 0; none otherwise.
std::optional<double> montantPropose(
    bool rembourser, const Json &bailleur, Lignes mouvements, std::optional<double> propose);
// The shortest decimal text that reads back as the number, a whole number
// keeping one decimal ("750.0", "77.49").
QString texteCourt(double valeur);
// The text an amount field is filled with: texteCourt written as a person
// types it, a decimal comma and no ",0" ("92,5", "750").
QString texteSaisie(double valeur);
// What remains owed to the donor in devise, never below 0: for a loan with
// a schedule in the donor's currency, what its instalments still ask; else
// what the fund received from the donor less what was repaid.
double resteDu(const Json &bailleur, Lignes mouvements, const QString &devise);
// Why the amount typed in a money field of the donors' pages (money
// received from or repaid to a donor, the creditor's contribution or
// withdrawal) is not taken: the one reading of every money field
// (Montant::refusChamp), kIndiqueMontant for an empty field; none when it
// holds an amount above zero.
std::optional<QString> refusMontant(const QString &texte, const QString &devise, int decimales);
inline const QString kIndiqueMontant = QStringLiteral("Indique le montant.");
// The amount typed, read exactly in devise, when refusMontant() takes it.
std::optional<double> montantSaisi(const QString &texte, const QString &devise, int decimales);
// Both at once: the refusal and the amount of that one reading, for a form
// that checks a field and then records what the check read.
Montant::Champ lireMontant(const QString &texte, const QString &devise, int decimales);
inline const QString kSansFonds = QStringLiteral(
    "Le fonds de ce bailleur n'existe pas encore : exécute le script SQL v0.18, puis rouvre cette page.");

// The donor role of the organisation on the server (its id, when there is
// one), its creation, and the invited team row tied to the donor.
QCoro::Task<Json> lireRoleBailleur(QString org);
QCoro::Task<Json> creerRoleBailleur(QString org);
QCoro::Task<Json> lierInvitation(QString bailleur, QString equipe);
// Adds (ligne carries its id: sent again, it is the same donor) or changes
// the donor's row; gives the row as the server keeps it.
QCoro::Task<Json> inserer(Json ligne);
QCoro::Task<Json> modifier(QString bailleur, Json ligne);

} // namespace bailleurs
