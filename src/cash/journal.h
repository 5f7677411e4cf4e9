#pragma once
// The words of the movement ledger: the French label of each movement type,
// and the label of one movement row as the operations journal shows it.
// Every page or report that names a movement type looks it up here.

#include "base/json.h"
#include "base/lignes.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace journal {

// The 25 movement types with their labels, in display order.
const QList<QPair<QString, QString>> &libellesTypes();
// The label of a type code; empty when the code is not in the table (each
// caller then applies its own fallback).
QString libelleType(const QString &type);

// The row's details when they are a map, else an empty map.
Json _det(const Json &ligne);

// The label of one movement row, first rule that applies:
// "Demande d'annulation" for a cancellation request; "Annulation refusée" /
// "Annulation validée" for a validation (refused when details.refuse is not
// null); then details.categorie; a transfer leg's type label (its way)
// followed by its motif; then details.motif, then the type's label, then the
// type code itself.
QString _libelle(const Json &ligne);

// The time of a row: its cree_le in local time, "05/03/2025 09:07"; without
// a readable cree_le (a row recorded here, not yet downloaded) the day of
// its date_mouvement, "05/03/2025".
QString _quand(const Json &ligne);

// ---- The operations journal and its cancellations ----
//
// A movement is never changed nor deleted: a cancellation is a new
// "annulation" row naming it, approved or refused by a "validation" row
// naming the request. An automatic request (nobody else could decide) takes
// effect at once.

// At most this many cards are built; counts cover every row.
inline constexpr int cartesMax = 400;

enum class Etat { normal, enAttente, annule };

// The journal's reading of a bundle, made once per display.
struct Vue
{
    std::vector<Valeur> lignes; // every movement, requests and decisions included
    QSet<QString> annulees; // ids of cancelled movements
    QSet<QString> decidees; // ids of requests approved or refused
    std::vector<Valeur> enAttente; // undecided, non-automatic requests, in row order
    QHash<QString, Valeur> demandeDe; // movement id -> its latest request

    Etat etat(Valeur ligne) const;
    // The row of that id, when the journal holds it.
    std::optional<Valeur> ligne(const QString &id) const;
};
// tous: the bundle's every movement (mvTous; when the bundle has none, give
// its movements in effect); annulees: the bundle's cancelled ids.
Vue vue(Lignes tous, const Json &annulees);

// The rows of a filter ("tout", "attente" or "annulees"): "tout" and
// "annulees" by cree_le (else date_mouvement) as text, newest first;
// "attente" in row order. At most limite rows: only those are put in order,
// so a large journal gives its first screen at once.
std::vector<Valeur> filtrer(const Vue &v, const QString &filtre, size_t limite = size_t(-1));
// "À valider (n)", "Annulées (n)".
QString puceAttente(const Vue &v);
QString puceAnnulees(const Vue &v);

// "Par …": the name of cree_par, else "Moi" for the signed-in user, else
// "Inconnu"; then the time, the device, and "Membre : N. Nom" for a known
// member; joined by " · ".
QString secondeLigne(const Json &ligne, const Json &noms, const QString &moi, const Json &membres);

// True when someone other than moi can approve a cancellation: another
// owner, or another active president or treasurer with an account.
bool autreValideur(const Json &org, const Json &equipe, const QString &moi);

// Whether moi asked that cancellation (its cree_par): nobody decides his
// own request.
bool propreDemande(const Json &demande, const QString &moi);
// The refusal of a cancellation row marked automatic (details.auto) while
// someone other than moi could approve it: the program marks a request
// automatic only when nobody else could (autreValideur); the backend
// refuses any other with this sentence. None for any other row.
std::optional<QString> refusAutomatique(const Json &org, const Json &equipe, const QString &moi, const Json &ligne);
// The backend's refusal of a cancellation asked in another person's name.
QString refusAuNomDAutrui();

// The sentence refusing to cancel that movement here, or none.
std::optional<QString> refusAnnulation(const Json &mouvement);
// The dialog's line: label, amount at 2 decimals, currency.
QString ligneDialogue(const Json &mouvement);
QString noteDialogue(bool automatique);
QString motifVide();
QString refusPropreDemande();

// The cancellation row of one movement.
Json annulation(const QString &orgId, const Json &mouvement, const QString &motif, bool automatique, const QString &moi,
    const QDate &aujourdhui);
// The decision row on one request.
Json validation(const QString &orgId, const Json &demande, bool approuve, const QString &moi, const QDate &aujourdhui);
// The cancellation rows for a movement: one, or one per leg of a transfer
// not yet cancelled (a single leg cancelled would make or destroy money).
Json annulationsPour(const QString &orgId, const Vue &v, const Json &mouvement, const QString &motif, bool automatique,
    const QString &moi, const QDate &aujourdhui);
// The decision rows on a request: one, or one per pending request of the
// same transfer, so both legs go or stay together.
Json validationsPour(const QString &orgId, const Vue &v, const Json &demande, bool approuve, const QString &moi,
    const QDate &aujourdhui);

} // namespace journal
