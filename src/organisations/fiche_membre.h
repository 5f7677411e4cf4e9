#pragma once
// What the page of one member shows and writes, as plain values: the
// sections its modules open, the personal details, the punctuality over the
// cycle, the loans, the recent history, and the movement rows and receipts
// of the fine actions (a fine, settling the unpaid fines, cancelling them).
// FicheMembre lays these out; the member sheet document reads the same
// gathering so that page and sheet never disagree.

#include "base/json.h"
#include "core/donnees_org.h"
#include "documents/recu.h"
#include "engine/credits_etat.h"
#include "engine/regles.h"
#include "meetings/alertes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class InfoDevises;

namespace fiche_membre {

using Decimales = std::function<int(const QString &)>;
// The decimals of a currency from the organisation's table; 2 without one.
Decimales decimalesDe(const InfoDevises *devises);

// The sections the active modules open.
struct Sections
{
    bool epargne = false;
    bool sanctions = false;
    bool reunions = false;
    bool credit = false;
};
Sections sections(const Json &modules);

// "Féminin" for "F", "Masculin" for "M", else empty.
QString sexe(const Json &membre);

// One row of the personal details; no value when the field says nothing.
struct Detail
{
    QString libelle;
    std::optional<QString> valeur;
};
// The eight rows, in their order.
QList<Detail> details(const Json &membre);
// What a detail row shows: the value, or "Non renseigné" when it is none or
// blank.
QString texteDetail(const std::optional<QString> &valeur);
inline constexpr const char *nonRenseigne = "Non renseigné";

// Whether a day text (or none) lies in the cycle that starts at debut: the
// text, compared as text, at or after the start; every day without a start.
bool dansCycle(const std::optional<QString> &debut, const QString &jour);

// statut → number of the member's attendance rows at meetings of the cycle.
QHash<QString, qint64> comptesPresence(
    const Json &reunions, const Json &presences, const Json &cfg, const QString &membreId);

// One punctuality tag.
struct Ponctualite
{
    QString statut;
    QString texte; // "Présent : 3"
    bool alerte = false; // the unjustified-absence tag with at least one
};
// The five tags in their fixed order.
QList<Ponctualite> ponctualite(const QHash<QString, qint64> &comptes);

// One loan as the page lists it.
struct LigneCredit
{
    QString id;
    QString titre; // "50 000,00 CDF"
    QString sousTitre; // "Échéance 30/06/2024" or "En retard · échéance …"
    QString reste; // remaining amount text, or "Soldé"
    bool enRetard = false;
    bool resteDu = false;
};
// The remaining sum of the five balances in minor units; none for a loan
// whose statut is "solde".
std::optional<qint64> resteDe(const EtatCredit &e);
bool enRetard(const EtatCredit &e);
LigneCredit ligneCredit(const EtatCredit &e);

// The title of a movement: details.categorie, else the type's label, else
// the type code.
QString titreMouvement(const Json &mouvement);

enum class Sens { Neutre, Sortie, Entree };
Sens sensDe(const Json &mouvement);
// "+ 1 000,00 CDF", "− 500,00 CDF" (U+2212), "1 500,00 CDF" for a memo.
QString montantSigne(const Json &mouvement, const Decimales &decimales);

struct LigneHistorique
{
    QString titre;
    QString date; // "—" when missing
    QString montant;
    Sens sens = Sens::Entree;
};
// The newest max rows of the member's movements, newest first.
QList<LigneHistorique> historique(const Json &mouvementsDuMembre, const Decimales &decimales, int max = 25);

// Everything the page draws from one load.
struct Vue
{
    bool trouve = false;
    Json membre;
    Sections sections;
    QString reference;
    ConfigParts parts;
    qint64 partsDetenues = 0;
    double epargne = 0;
    Json amendes = Json::object(); // currency → unpaid
    QHash<QString, qint64> presences;
    QList<EtatCredit> credits;
    Json mouvements = Json::array(); // the member's effective movements, in order
    Json lies = Json::array(); // those and the other rows of the member's loans, in order
    Json prets = Json::array(); // the member's loan rows
};
// The member's view, with one pass over the organisation's movements: the
// member's own rows and those of the member's loans are kept, every figure
// is then computed over them.
Vue vue(const DonneesOrg &d, const InfoDevises *devises, const QString &membreId, const QDateTime &maintenant);

// The organisation's data cut down to what concerns the member (the
// member's row, movements, loans, attendance and receipts; the meetings,
// configuration and modules whole): every check of the alerts about one
// member reads only these, so the member's alerts come out the same at a
// fraction of the cost in a large organisation.
Json donneesDuMembre(const DonneesOrg &d, const Vue &v, const QString &membreId);
// The member's alerts, in the order of the organisation's.
QList<Alerte> alertesDuMembre(const DonneesOrg &d, const Vue &v, const InfoDevises *devises, const QString &membreId);

// "Membre n° 4 · en attente d'envoi"
QString sousTitreIdentite(const Json &membre);
// "3 part(s) × 2 500,00 CDF"; empty when the share rule is off or worth 0.
QString ligneParts(const Vue &v, const Decimales &decimales);
// The savings card's figure: "12 500,00 CDF" in the reference currency.
QString texteEpargne(const Vue &v, const Decimales &decimales);
// The unpaid fines card's line: "Amendes à payer : 1 000,00 CDF + 2,50 USD".
QString texteAmendes(const Vue &v, const Decimales &decimales);

// --- The fine actions ---------------------------------------------------

// A movement row of the page: new id, organisation, member, type, currency,
// amount, the signed-in user, details, today's date.
Json mouvement(const Json &org, const QString &membreId, const QString &type, const QString &devise, double montant,
    Json details, const QString &creePar, const QDate &jour);

// "1 500,5 CDF · grave": the subtitle of a fine in the choice dialog.
QString sousTitreSanction(const Sanction &s);
// "Amende notée : 1500,5 CDF à payer."
QString annonceDifferee(const Sanction &s);

// One row per currency of the unpaid fines (in the map's order, amounts
// above zero only): a settlement (sanction with dette) or a cancellation
// (amende_annulee with the reason).
Json lignesReglement(
    const Json &org, const QString &membreId, const Json &amendes, const QString &creePar, const QDate &jour);
Json lignesAnnulation(const Json &org, const QString &membreId, const Json &amendes, const QString &motif,
    const QString &creePar, const QDate &jour);
// The reason trimmed; none when blank.
std::optional<QString> motifValide(const QString &saisi);

// The receipts of a fine paid on the spot and of a settlement.
recu::ParamsRecu recuSanction(const Json &org, const Json &membre, const Sanction &s, const Json &ligne,
    const Json &amendesAvant, const Decimales &decimales);
recu::ParamsRecu recuReglement(
    const Json &org, const Json &membre, const Json &amendes, const Json &premiereLigne, const Decimales &decimales);

} // namespace fiche_membre
