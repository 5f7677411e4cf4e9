#pragma once
// Two-person approval of large outflows. An organisation sets a threshold
// per currency (cfg.validation.seuils); an outflow outside a meeting that
// reaches it is not recorded but queued as a validation request carrying
// the rows it would write, until another person approves it on the server.

#include "base/json.h"
#include "base/montant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace validations {

// The threshold of a currency: a number above 0 (a text holding one is
// read too), else nothing.
std::optional<double> seuilValidation(const Json &cfg, const QString &code);
// Whether an operation of that type and amount needs a second person: one of
// the five outflow types, a threshold in its currency, amount ≥ threshold.
bool exigeValidation(const Json &cfg, const QString &type, double montant, const QString &code);
// The same for a movement as written: never one of a meeting (its
// reunion_id set: the assembly itself validates). The program sends such a
// movement as a request and the backend refuses it written directly, both
// by this rule, so that neither lets through what the other would stop.
bool mouvementAValider(const Json &cfg, const Json &mouvement);
// The backend's refusal of such a movement written directly.
QString messageSortieAValider();

// --- What a request does ----------------------------------------------------
// A request is shown, confirmed and judged by what its movements do once
// approved, never by the amount it states: another client may write any.
//
// Whether a movement takes money out of the group: an outflow (the cash
// book's, a transfer leg aside: it moves money between the group's own
// boxes), or the cancellation of a movement that brought money in.
bool sortDuGroupe(const Json &mouvement);
// What a request takes out of the group, per currency, in the order its
// movements first name them, at 2 decimals as the requests are written. A
// movement without a currency is in the request's. Movements that take
// nothing out, or whose amount is not a number above zero, count nothing.
// None when a currency's total leaves 64-bit units.
std::optional<QList<Montant>> sortiesDemande(const Json &demande);
// Why the backend never records a request: its stated amount (montant in
// devise_code) is not the total its movements take out in that currency,
// or they take nothing out in it. A request in several currencies states
// one of them; each is shown from its movements. None when it holds.
std::optional<QString> refusMontantDemande(const Json &demande);
QString messageMontantDemande();

// The request (operation "validation"), for the caller to queue with the
// rest of its gesture. It states in code what its rows take out in that
// currency (sortiesDemande), so that it always holds refusMontantDemande.
// The label is trimmed and cut to 200 characters, and left out when blank;
// each row is copied with the organisation's id.
Json demande(const Json &org, const QString &code, const QString &libelle, const std::optional<QString> &membreId,
    const Json &lignes, const QString &nature, const std::optional<QString> &creditId = std::nullopt);
// Queues that request alone.
QCoro::Task<> demanderValidation(Json org, QString code, QString libelle, std::optional<QString> membreId, Json lignes,
    QString nature, std::optional<QString> creditId = std::nullopt);

// The notice shown to the person who asked, until it is closed.
QCoro::Task<> annoncerDemande(QPointer<QObject> contexte, QString sujet, double montant, QString code);
// Its text.
QString texteAnnonce(const QString &sujet, double montant, const QString &code);

// The request an outflow of a movement needs (a threshold reached outside a
// meeting), or nothing when the page records the movement itself. The page
// queues the request in place of the movement, in the same write as the rest
// of its gesture, then announces it (annoncerDemande).
QCoro::Task<std::optional<Json>> demandeSiSeuil(Json org, Json mouvement, QString nature, QString libelle);

// Called by a page before it records an outflow: true when the movement was
// turned into a request (the page then records nothing), false when the page
// goes on. A movement of a meeting is never diverted. A failing queue write
// fails the call.
QCoro::Task<bool> soumettreSiSeuil(
    QPointer<QObject> contexte, Json org, Json mouvement, QString nature, QString sujet, QString libelle = {});

// The requests of an organisation: those still in the queue (marked _local,
// status en_attente) that the server does not list yet, then the server's
// 80 newest. Never fails: without the server, the local ones and the error
// sentence.
QCoro::Task<std::pair<Json, std::optional<QString>>> chargerValidations(QString orgId);

// A copy of the value when it is a map, else an empty map.
Json _m(const Json &valeur);

// How the notice is shown: a dialog with a title, a text and one button,
// completing once it is closed. The pages library sets it at start-up;
// without one the notice is skipped.
using Annonceur = std::function<QCoro::Task<>(QObject *contexte, QString titre, QString texte, QString bouton)>;
void definirAnnonceur(Annonceur annonceur);

} // namespace validations
