#pragma once
// What the validations page, the pending-validations card and the thresholds
// page show and decide, as plain functions over the request rows and the
// typed fields.

#include "base/json.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace validations {

// The label of a nature ("depense" → "Dépense"); an unknown one as its code.
QString libelleNature(const QString &nature);

// The status of a request as the page writes and colours it.
enum class Teinte { Action, Perte, Muet, Attention };
struct Statut
{
    QString texte;
    Teinte teinte;
};
Statut statutDe(const Json &demande);

bool estLocale(const Json &demande);
bool estEnAttente(const Json &demande);
// Asked by moi, or still in this device's queue.
bool estMienne(const Json &demande, const QString &moi);

// Why a request can never be approved: the sentence the server gives to
// the first of its movements it would refuse (a text over its bound or
// holding the NUL character, a number the program cannot read, no amount
// above zero, not a movement at all), then to a stated amount that is not
// what its movements take out (refusMontantDemande); none when it may be.
// A request written by another client may hold anything.
std::optional<QString> refusApprobation(const Json &demande);
// What the card of such a request says.
QString texteNonApprouvable(const QString &raison);

// The buttons of a request's card: Refuser alone for a request that can
// never be approved (refusApprobation).
enum class Boutons { Aucun, Retirer, Decider, Refuser };
Boutons boutonsDe(const Json &demande, const QString &moi, bool peutValider);

// What a request takes out of the group, as its card and its confirmation
// say it (sortiesDemande): each currency's total, "250 000,00 CDF + 10,00
// USD"; "0,00 CDF" in its stated currency when its movements take nothing
// out, "— CDF" when a total is beyond what an amount holds.
QString texteSorties(const Json &demande);

// The card's lines. Each stored text is cut as lists cut it
// (extrait::pourListe), with room to break a long word, before any layout:
// a request written by another client may hold a megabyte of motive.
QString titreDemande(const Json &demande);
QString libelleDemande(const Json &demande);
// "Membre : 4. Amani Furaha".
QString ligneMembre(const Json &membre);
QString ligneContenu(const Json &mouvement);
// "Motif : …" of a decided request; empty without one.
QString ligneMotif(const Json &demande);
QString ligneDemandee(const Json &demande, const QString &moi);
// The dialog's text when deciding.
QString texteDecision(const Json &demande, bool approuver);

// The waiting requests, and the first 30 decided ones.
QPair<Json, Json> partager(const Json &demandes);

// The pending card's count: the rows asked by someone other than moi.
int compterAutres(const Json &lignes, const QString &moi);

// The thresholds page. A threshold's field text: empty, a whole number
// without decimals, else the shortest decimal text with a comma.
QString texteSeuil(std::optional<double> seuil);
// The thresholds map from the fields (code, text) in order, or the message
// of the first wrong field.
struct LectureSeuils
{
    Json seuils = Json::object();
    QString erreur;
};
LectureSeuils lireSeuils(const QList<QPair<QString, QString>> &champs);
// cfg with its validation replaced whole by {seuils}.
Json cfgAvecSeuils(Json cfg, const Json &seuils);
// The team rows whose statut is "actif".
int equipiersActifs(const Json &equipe);

} // namespace validations

#include <qcoro/qcorotask.h>

namespace validations {

// The pending card's count: 0 without the right valider or on any failure.
QCoro::Task<int> compterEnAttente(Json org);
// The thresholds page's probe of the backend's validations table (throws).
QCoro::Task<> sonderValidations();
// The parameters of the backend's procedures decider_validation (the
// reason trimmed) and retirer_validation.
Json parametresDecision(const QString &id, bool approuver, const QString &motif);
Json parametresRetrait(const QString &id);

} // namespace validations
