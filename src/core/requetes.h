#pragma once
// The request key of the calls that create something on the server (a
// cycle, a designation, an attestation, an invitation…). The server keeps
// the first answer of each key: a call sent again after its answer was lost
// gets that answer and creates nothing more.
//
// A key belongs to one request of the person, never to equal parameters:
// the next tour's designation, or another attestation a week later, is
// another request with its own key even when its parameters are the same.
// The key is made when the person asks, written to the store before the
// call is sent, and forgotten once the request's outcome is known: an
// answer, a refusal, or a refresh that shows the thing done. Until then the
// request is pending in its scope (account, procedure and what it acts on,
// e.g. the organisation): the page says so and sends it again with the same
// key and the same choices, after a restart too. The store keeps a digest
// of the parameters salted with the key, never the parameters (no code,
// amount or name in clear), with the page's own non-secret choices to show
// and resend it.
//
// A call made without a request of its own (Local::appeler) gets one from
// pour(): the same gesture repeated while its outcome is unknown is its
// retry; any known outcome on the thing it acts on (a closing answered
// forgets a lost reopening), a new gesture on that thing, keyed or not (a
// revocation forgets a lost invitation of the same donor), or a kept
// answer whose code has expired ends it.
//
// Every procedure of the server the program calls has one row in
// proceduresServeur(): how it is safe to send again, what it acts on, the
// life of the code it gives and its read-only action. The functions below
// read that table.

#include "base/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace requetes {

// The name of the parameter that carries the key.
inline constexpr const char *kParametre = "p_requete";

// How a procedure that changes rows is safe to send again after its answer
// was lost.
enum class Reprise {
    Cle, // the server keeps its first answer per request key (kParametre)
    IdProgramme, // it creates under an id the program chose: a second call finds it made
    Etat, // it sets a state: a second identical call leaves every row as it is
    Lecture, // it changes no row
};

// One procedure of the server the program calls: how it is safe to retry,
// what it acts on and the code it gives. The one table the keyed list, the
// things, the codes' lives, the server's one-result-per-request wrappers,
// its rules' test and docs/serveur.md follow.
struct ProcedureServeur
{
    const char *nom;
    Reprise reprise;
    // What a call acts on beside its scope (choseDe): this prefix, followed
    // by the value of champChose when set. Empty: a creation, its own thing.
    const char *chose = "";
    const char *champChose = nullptr;
    // The days the code it gives lasts (0: no code), or the value of
    // champJours when the call sets it.
    int joursCode = 0;
    const char *champJours = nullptr;
    // The p_action of a call that only reads (sent without a key).
    const char *actionLecture = nullptr;
    // For a creation that gives a code: the procedure that gives a new one
    // to what it created (p_id: the "id" of its answer).
    const char *nouveauCodePar = nullptr;
};
const std::vector<ProcedureServeur> &proceduresServeur();
// Its row, none for a name the program does not call.
const ProcedureServeur *procedureServeur(const QString &nom);

// The procedures the server answers one result per request (Reprise::Cle):
// those that create something, or whose repeat would do the work twice (a
// second code, a second history line, a second schedule version).
const QStringList &proceduresCreatrices();
bool creatrice(const QString &procedure);
// A call of such a procedure that changes nothing (the join link read):
// sent without a key; its answer shows the state of what it reads, which
// tells the outcome of the requests pending on it.
bool lecture(const QString &procedure, const Json &parametres);

// The parameter of a call that gives a code to an access: only while the
// access is still invited (nobody has used a code of it). The server
// refuses it for an access in use, which keeps its user and device.
inline constexpr const char *kInviteSeulement = "p_invite_seulement";

// How long a pending request is kept when it is never sent again.
inline constexpr int kJoursGardee = 30;

// One request of the person, from the moment it is asked until its outcome
// is known.
struct Demande
{
    QString procedure;
    QString portee; // what it acts on: the organisation, or the cycle of a designation
    QString cle; // sent as kParametre
    QString empreinte; // salted SHA-256 of what identifies the request
    QDateTime le; // when it was asked (UTC)
    Json choix = Json::object(); // the page's own choices to show and resend it (nothing secret)
    // Made by pour() for a call without a request of its own: one of the
    // requests pending in its scope, each under its own key.
    bool parAppel = false;
    // What a request of pour() acts on (choseDe): empty for a creation,
    // which only its own outcome ends.
    QString chose;
    // Found pending: sent again with its key, its answer may be the one the
    // server kept.
    bool renvoi = false;

    bool valide() const { return !cle.isEmpty(); }
};

// A new request: its own key, written to the store with the digest of
// identite (the parameters, or the part of them that says what is asked)
// and the choices before it is given. It takes the place of the request
// left pending in the same scope (resolved first, or given up by the
// person). identite is kept in memory for this run (to send it again as it
// was), never in the store.
Demande nouvelle(const QString &procedure, const QString &portee, const Json &identite, Json choix = Json::object());
// The request of that scope whose outcome is not known, for the signed-in
// account, after a restart too; none once kJoursGardee days have passed.
std::optional<Demande> enAttente(const QString &procedure, const QString &portee);
// Its outcome is known: forgotten. Nothing happens when the scope holds
// another request by now. For a request of pour() acting on a thing, every
// request pending on that thing in its scope is forgotten too: whatever
// they asked, this outcome came after them (a closing answered after a
// reopening was lost: that reopening, sent again, is a new request).
void connue(const Demande &demande);
// Whether identite is what the request was made with.
bool memes(const Demande &demande, const Json &identite);
// What the request was made with, while this run lasts; none after a
// restart (the page builds it again from the choices).
std::optional<Json> identiteGardee(const Demande &demande);

// Forgets what this run kept in memory (as a restart does).
void oublierIdentites();

// What to do with the person's request when one may be pending in its scope.
enum class Envoi {
    Nouvelle, // nothing pending: a new request
    Renvoi, // the pending one asked again: sent with its key
    Choisir, // another one is pending: the person says which to keep
};
Envoi envoi(const std::optional<Demande> &enAttente, const Json &identite);

// Whether a call's failure leaves its outcome unknown: no answer (time-out,
// no network) or a passing error of the server, not a refusal.
bool issueInconnue(const std::exception_ptr &erreur);

// "le 17/12/2026 à 13:40" in local time: when a pending request was asked.
QString quand(const QDateTime &le);

// Sends one request (nouvelle(), or the pending one sent again) as
// Local::appeler does a call the server decides: its key goes with the
// call; an answer or a refusal makes its outcome known, a call with no
// answer leaves it pending for its page to offer it again. Parameters whose
// texts the server would refuse are refused with the sentence (Refus), sent
// nowhere, and the request is forgotten (its outcome is known).
QCoro::Task<Json> appeler(Demande demande, Json parametres, int secondes = 10);

// The parameters with the key added.
Json avecCle(Json parametres, const QString &cle);
// For a creating call made without a request of its own (a page that does
// not follow its requests): the one pending with the same parameters in
// the procedure's scope (its organisation or cycle, read from the
// parameters), found by its salted digest and taken as the person's retry
// of the same gesture; else a new one, which on a thing takes the place of
// the requests pending on it (the person asked something else of it since).
Demande pour(const QString &procedure, const Json &parametres);
// The scope read from a call's parameters: p_org, else p_tontine, else
// none.
QString porteeDe(const Json &parametres);
// What a call acts on, beside its scope, read from its row of
// proceduresServeur(): the calls of one thing set its state (the period's
// closing and reopening, the join link, a team row's access, a donor's
// access, a join request, an approval, an attestation, a loan's schedule,
// a cycle's participants, settings or state) and answer for each other,
// keyed or not. Empty for a creation (a cycle, an invitation, a
// reconciliation, a note): only its own outcome ends it.
QString choseDe(const QString &procedure, const Json &parametres);
// The outcome of what the call acts on is known (lecture() answered), or a
// call without a key acts on it (a revocation, a disconnection: another
// gesture on the thing): the requests pending on that thing are forgotten.
void choseConnue(const QString &procedure, const Json &parametres);

// How many days the code a procedure gives lasts, when the program knows
// it (team codes 7 days, a donor's the days asked): none otherwise.
std::optional<int> joursCode(const QString &procedure, const Json &parametres);
// Whether an answer carries a code that has expired: its own end
// (code_expire_le, expire_le) passed, else, without one, the code's life
// counted from demandeLe. Such an answer, given again for a request sent
// long ago, is no answer to the person's gesture today.
bool codeEchu(const QString &procedure, const Json &parametres, const Json &reponse, const QDateTime &demandeLe,
    const QDateTime &maintenant);
// A call sent once more because the answer kept for it carries a code
// that has expired (codeEchu): a new code for the same access, only while
// it is still invited. The first code may have reached someone since (on
// another device): then the access is in use and the server refuses,
// never resetting it. A creation that gives a code (creer_invitation)
// asks its new code of the access it created (nouveauCodePar), instead of
// creating a second one beside it.
struct Relance
{
    QString procedure;
    Json parametres;
    // Kept from the first answer when the procedure changes (the access's
    // "id").
    Json complement = Json::object();
};
Relance relance(const QString &procedure, const Json &parametres, const Json &reponseGardee);
// The request that takes the place of one whose kept answer came back
// with its code expired (forgotten first): a new key in the same place,
// made with identite, the same choices; a request of pour() made with the
// relance's parameters when the first was one, or when the procedure
// changes.
Demande suivante(const Demande &demande, const Json &identite, const Relance &relance);

} // namespace requetes
