#pragma once
// The join link and the join requests of an organisation: the link's
// address, the parameters of each call, how the requests read are split
// and counted, and the texts of the page. Plain functions; the page is in
// organisations/ui/lien_adhesion_page.h.

#include "base/json.h"

#include <QString>

#include <exception>
#include <optional>

namespace ajout_membres {

// The join address: the maker's site, "/adherer/?g=" and the code,
// percent-encoded as a query value (a code holding "&", "#" or "+" keeps
// its meaning).
QString lienAdhesion(const QString &code, const QString &site);
QString lienAdhesion(const QString &code); // with the site of the settings
// The day of an ISO 8601 moment in local time, "jj/mm/aaaa"; empty when the
// value is missing or not such a moment.
QString dateFrCourte(const Json &valeur);

} // namespace ajout_membres

namespace adhesion {

// How many requests the page reads, and how many treated ones it lists.
constexpr int kDemandesLues = 100;
constexpr int kTraiteesMontrees = 30;
// How many waiting requests the member-list card counts at most.
constexpr int kCompteCarte = 300;

// The parameters of lien_adhesion: p_org, p_action, and p_message (the
// trimmed text) only for the action "message".
Json parametresLien(const QString &orgId, const QString &action, const QString &message);
// The link of an answer: a copy when it is a map, else none.
std::optional<Json> lienDe(const Json &reponse);

// The requests read, split: the waiting ones (statut "en_attente") in list
// order, and the first kTraiteesMontrees of the others.
struct Demandes
{
    Json attente = Json::array();
    Json traitees = Json::array();
};
Demandes repartir(const Json &lignes);
// "Demandes en attente (n)".
QString titreAttente(const Demandes &d);
// The non-empty ones of telephone and email, joined by " · ".
QString contactDe(const Json &demande);
// "Reçue le " and the request's day.
QString ligneRecue(const Json &demande);
// "Acceptée le …" for statut "acceptee", "Refusée le …" otherwise.
QString ligneTraitee(const Json &demande);
bool estAcceptee(const Json &demande);

// The message after treating a request: "<nom> est membre n° <numero>."
// when accepted (the answer's numero, empty when missing), "Demande
// refusée." when refused.
QString messageTraitement(const Json &demande, bool accepter, const Json &reponse);

// The invitation text sent with the link.
QString texteInvitation(const QString &nomOrg, const QString &lien);

} // namespace adhesion
