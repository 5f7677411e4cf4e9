#pragma once
// The loan grant without its screen: what the treasurer typed and chose
// (Etat), the figures the page shows from it, the rules that move dates and
// apply a product, the checks that refuse a loan in their fixed order, and
// the rows that grant it (loan, disbursement, fee and interest at the grant,
// the rows of a two-person request) with the member's receipt.

#include "base/date_saisie.h"
#include "base/json.h"
#include "base/lignes.h"
#include "credits/echeancier_ui.h"
#include "credits/editeur_echeancier_modele.h"
#include "documents/recu.h"
#include "engine/devises.h"
#include "engine/regles.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nouveau_credit {

// What the grant page holds. Texts of fields as typed; amounts of the
// schedule (ech) in minor units of dev.
struct Etat
{
    Json org = Json::object();
    Json cfg = Json::object();
    std::optional<InfoDevises> infoDevises;
    QString champMontant, champTaux, champTauxRetard, champPenaliteTaux, champPenaliteMontant, champGarantie;
    std::optional<QString> membreChoisi;
    QString dev;
    QString periodiciteChoisie = QStringLiteral("mensuel");
    QString modePenalite = QStringLiteral("pourcentage");
    QString basePenalite = QStringLiteral("reste_echeance");
    bool repeterPenalite = true;
    QDate dateOctroi;
    QDate echeance;
    // A date typed into its field and refused there (the day above is then
    // the last one taken, never to be granted on).
    std::optional<date_saisie::Refus> octroiRefuse;
    std::optional<date_saisie::Refus> echeanceRefusee;
    ConfigGroupe regles;
    bool interetOctroi = false;
    bool prive = false;
    bool echPossible = false;
    ReglageEch ech;
    bool contratAccepte = false;
    std::optional<Json> produitChoisi;
    int versionEditeur = 0;
    Json produits = Json::array();
    std::optional<QString> fondsChoisi;
    Json bailleursOuverts = Json::array();
};

// The page's start: the organisation's rules and late-payment terms, the
// default schedule, grant date today and due date 30 calendar days later.
Etat depart(Json org, Json cfg, std::optional<InfoDevises> devises, std::optional<QString> membreInitial,
    const QDate &aujourdhui);

// Whether the person changed anything of the form since its start (a field
// typed, a choice made, a date or a schedule setting changed): leaving then
// loses it. What the page derives by itself (the schedule's lines, proposed
// totals) does not count.
bool saisieFaite(const Etat &depart, const Etat &courant);

// Label tables of the page's choices, in display order.
const Libelles &libellesPeriodicite(); // hebdomadaire, mensuel, autre
const Libelles &libellesPenalite(); // pourcentage, fixe, aucune
const Libelles &libellesBasePenalite();

// ---- Figures.
int decDe(const Etat &e, const QString &code);
int dec(const Etat &e);
// The amount typed, read exactly in the loan's currency; 0 when it does
// not read or is refused (refusMontant).
double montant(const Etat &e);
qint64 capitalU(const Etat &e);
// Why the amount typed cannot be taken as it stands (too large, finer than
// the currency's minor unit, letters, a negative, an ambiguous "5.000");
// none otherwise, an empty field or 0 included (refusSaisie names those).
std::optional<QString> refusMontant(const Etat &e);
// The readings of the typed fields, the sentence of why a text is not
// taken (naming the field) or empty: what the page's fields say when left
// and what granting refuses (refusSaisie, refusConditions).
QString lectureMontant(const Etat &e, const QString &texte);
QString lectureTaux(const QString &texte);
QString lectureTauxRetard(const QString &texte); // empty: the loan's own rate
QString lecturePenaliteTaux(const QString &texte);
QString lecturePenaliteMontant(const Etat &e, const QString &texte);
double tauxSaisi(const Etat &e);
// Flat interest of a single-due-date loan, minor units (rate in hundredths
// of a percent, rounded half away from zero).
qint64 interetU(const Etat &e);
double tauxPeriode(const Etat &e);
std::optional<qint64> interetTotal(const Etat &e);
// "Taux d'intérêt (%) par an" / "Taux d'intérêt (%)".
QString libelleTaux(const Etat &e);
// The helper under the rate, none when it has nothing to say.
std::optional<QString> aideTaux(const Etat &e);
// The lines of the single-due-date card.
QStringList carteInteret(const Etat &e);
// The schedule editor's view of the loan.
editeur_ech::Hote hote(const Etat &e);

// Signed sum in minor units of code of every movement in that currency
// (memo types skipped, outflows negative): the private creditor's capital.
qint64 disponibleU(const Etat &e, Lignes mouvements, const QString &code);
// The balance of a donor fund in one currency, minor units.
qint64 soldeFonds(Lignes mouvements, const QString &fondsId, const QString &devise, int decimales);
QString ligneFonds(const Etat &e, Lignes mouvements);
// The row of bailleursOuverts of the chosen fund, or null.
Json bailleurChoisi(const Etat &e);

// The member's savings and debts line ("Épargne : … · Crédits en cours : …")
// and whether the member still owes something.
struct LigneEpargne
{
    QString texte;
    bool doit = false;
};
LigneEpargne ligneEpargne(
    const Etat &e, double epargne, const Json &prets, Lignes mouvements, const QDateTime &maintenant);

// The savings-ceiling refusal for an amount in units of dev, or none. Loans
// awaiting approval count among the member's debts.
std::optional<QString> depassement(const Etat &e, double montant, double epargne, const Json &accordes,
    const Json &creditsEnAttente, Lignes mouvements, const QDateTime &maintenant);

// ---- Gestures.
// A grant date chosen: the due date moves 30 days past it when it is not
// after it; the first instalment moves one month past it when not after it.
void choisirDateOctroi(Etat &e, const QDate &jour);
// A product applied (none: the fields keep their values).
void appliquerProduit(Etat &e, const std::optional<Json> &produit);
// The applied product's dossier fee on the amount typed.
void majFraisProduit(Etat &e);
// The rate changed: hand-edited lines get their interest again.
void tauxChange(Etat &e);

// ---- Checks, in their order. The page runs the right and limit checks
// before, the period check between the two parts, and the ceiling after.
// The first: a member, an amount, dates that were taken (the due date only
// without a schedule).
std::optional<QString> refusSaisie(const Etat &e);
// Then: product, donor fund, rate, schedule, payment, private creditor,
// penalty. The schedule's lines are brought up to date (ech changes).
std::optional<QString> refusConditions(Etat &e, Lignes mouvements, const std::optional<QString> &erreurPaiement);

// ---- Records.
struct Ids
{
    QString credit, decaissement, frais, interet;
};
struct Enregistrement
{
    Json credit; // the loan row
    Json decaissement; // the disbursement movement
    std::optional<Json> frais;
    std::optional<Json> interet;
    bool aValider = false;
    // The rows of a two-person request: disbursement, fee, interest.
    Json lignesValidation() const;
    // The operations of the grant, in the order they are queued together:
    // the loan with its disbursement, then the fee and the interest, each
    // a movements operation of its own; held for approval, the loan without
    // its disbursement, then demande (the request of the second person).
    Json operations(const QString &org, const std::optional<Json> &demande = std::nullopt) const;
};
// The rows of the grant. detailsPaiement and champsPaiement are the
// payment capture's details and row fields; aujourdhui is the day of
// recording (the private creditor's contract acceptance).
Enregistrement enregistrement(const Etat &e, const Ids &ids, const QString &utilisateur, const Json &champsPaiement,
    const Json &detailsPaiement, const QDate &aujourdhui);

// The receipt of a loan recorded at once. dettesAvant: the member's debts
// before the loan (currency → amount).
recu::ParamsRecu recuCredit(
    const Etat &e, const Enregistrement &r, const Json &membre, double epargne, const Json &dettesAvant);

// The two-person request's label.
QString libelleDemande(const Json &membre);

} // namespace nouveau_credit
