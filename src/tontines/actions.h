#pragma once
// What the cycle page decides, as plain functions of values: the member
// labels, which controls show for a status and the user's rights, the
// designation's parameters and its answer, the amounts and texts of a
// contribution and of a payout, the movement they queue, and the proof of
// distribution of a tour.

#include "cash/paiements.h"
#include "documents/recu.h"
#include "tontines/tontine.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace tontine {

// Member id → "numero. nom_complet" (each part empty when absent).
QHash<QString, QString> nomsMembres(const Json &membres);
// The label of a member: its entry, else its id.
QString nomOuId(const QHash<QString, QString> &noms, const QString &id);

// The controls of the cycle page for a status and the user's rights.
struct Controles
{
    bool designer = false; // when the current tour has no beneficiary
    bool cotiser = false; // for a member who still owes
    bool verser = false; // when the tour has a beneficiary and a net pot
    bool gestion = false; // the management card
    QString boutonStatut; // "Suspendre la tontine", "Reprendre la tontine" or empty
    QString statutVise; // what the status button asks: "suspendue" or "active"
};
Controles controles(const QString &statut, bool peutDesigner, bool droitEpargne, bool droitCaisse);
// The designation button's text for an order mode.
QString libelleDesignation(const QString &mode);

// The bid typed in the auction dialog, read once in the cycle's currency
// and its decimals (Montant::lireChamp): 0 when empty, only once
// lectureEnchere took it. lectureEnchere says why a text is no bid
// (letters, "5OOO", an ambiguous "5.000", a negative, "1,5" in a currency
// without decimals), naming the field: never read as no bid nor rounded.
double lireEnchere(const QString &texte, const QString &devise, int decimales);
QString lectureEnchere(const QString &texte, const QString &devise, int decimales);
// The designation dialog's own rule, checked once its bid is read: the
// member chosen, and for a priority the assembly's decision.
std::optional<QString> refusDesignation(bool priorite, bool membre, bool decision);
// Member → tours already designated to it.
QHash<QString, int> toursDesignes(const EtatTontine &etat);
// The members that may still be chosen (priority or auction): those with a
// hand not designated yet, in the order of the cycle's members.
QStringList membresOfferts(const EtatTontine &etat);
// The parameters of designer_beneficiaire.
Json parametresDesignation(const QString &cycleId, const std::optional<QString> &membre, double enchere,
    const std::optional<QString> &decision);
// The message after a designation; answer may be anything.
QString messageDesignation(const Json &reponse, const QString &mode);

// A designation whose answer was lost stays pending per cycle.
inline const QString kDesignation = QStringLiteral("designer_beneficiaire");
// What is kept with the request to show and send it again: the tour it
// designates, the member and the decision chosen (never the bid, an
// amount: it is typed again after a restart).
struct ChoixDesignation
{
    int tour = 0;
    std::optional<QString> membre;
    std::optional<QString> decision;
};
Json versChoix(const ChoixDesignation &c);
ChoixDesignation depuisChoix(const Json &choix);
// Whether the cycle shows the request's tour with a beneficiary: its work
// is done, whatever became of the answer.
bool designationFaite(const ChoixDesignation &c, const EtatTontine &etat);
// Whether a pending designation can be sent again without a dialog: in
// the modes that choose nobody (order, draw), or with what this run kept.
bool renvoiDirect(const QString &mode, bool identiteGardee);
// The sentence on the tour's card while the answer is unknown.
QString noteDesignationEnAttente(const QDateTime &le, int tour);
// The question when another designation is asked while one is pending.
QString questionAutreDesignation(const QDateTime &le, int tour);
inline const QString kSansDecision = QStringLiteral(
    "Priorité votée : enregistre d'abord la décision ADOPTÉE de l'assemblée (rubrique « Décisions de l'assemblée »).");

// Whether the boxes hold a mobile-money or bank box (a contribution then
// asks which box received it).
bool avecCaisseExterne(const Json &caisses);
// The active boxes: those whose actif is not false.
Json caissesActives(const Json &caisses);
// The first box that is neither mobile money nor bank, none without one.
std::optional<QString> premiereCaissePhysique(const Json &caisses);

// The payout's dialog text.
QString texteVersement(const EtatTontine &etat, const TourTontine &tour, const QString &beneficiaire);
// The hands of the participants who still owe on the tour (one per hand).
int mainsImpayees(const EtatTontine &etat, const TourTontine &tour);

// The movement of a contribution or a payout, keys in the order the
// server's readers expect.
struct Mouvement
{
    QString type; // cotisation_tontine or versement_tontine
    QString membreId;
    int tour = 0;
    double montant = 0;
    std::optional<InfoPaiement> paiement;
};
Json ligneMouvement(const Json &org, const Json &cycle, const Mouvement &m, const QString &id, const QString &creePar,
    const QString &date);

// The proof of distribution of a tour.
DocNuvra preuveDistribution(
    const Json &org, const EtatTontine &etat, const TourTontine &tour, const QHash<QString, QString> &nomsMembres);
// The tour as it stands once paid out with its net pot.
TourTontine tourVerse(const TourTontine &tour);

} // namespace tontine
