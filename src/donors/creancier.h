#pragma once
// A private lender's figures, computed at each display from the
// organisation's effective movements and its loans (nothing is stored): the
// indicators of each currency, the loans in arrears to follow up, the
// percentages written from them, the creditor's sheet kept in the
// organisation's settings, the checks of a capital movement and the
// dashboard document. No widget.

#include "base/json.h"
#include "base/lignes.h"
#include "credits/credits.h"
#include "documents/recu.h"
#include "engine/credits_etat.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class InfoDevises;

namespace creancier {

using DecimalesDe = std::function<int(const QString &)>;

// The indicators of one currency; amounts in currency units.
struct IndicCreancier
{
    QString devise;
    double apports = 0;
    double retraits = 0;
    double disponible = 0;
    double prete = 0;
    double capitalRembourse = 0;
    double interets = 0;
    double penalites = 0;
    double frais = 0;
    double depenses = 0;
    double capitalRestant = 0;
    double interetsAttendus = 0;
    double impayes = 0;
    double capitalDouteux = 0;
    double par30 = 0;
    double du = 0;
    double payeSurDu = 0;
    int debiteurs = 0;
    int soldes = 0;
    int enRetard = 0;
    int douteux = 0;
    bool operator==(const IndicCreancier &) const = default;
};

// Currencies in the order they were first met (movements, then loans).
using Indicateurs = QList<IndicCreancier>;

// A loan with its state at the moment asked, and its days late read once
// (sorting and the texts read them many times).
struct Creance
{
    RangeeCredit credit;
    EtatCredit etat;
    qint64 jours = 0; // etat.joursRetard()
};

// Every loan with its state, each computed once from its own movements (one
// pass over the movements groups them by loan). The indicators, the loans to
// follow and the members' reminders all read it, so that a page computes the
// states once for all of them. Valid as long as the movement rows given.
struct Portefeuille
{
    // loan id -> its movements (shared with the bundle when made from one)
    std::shared_ptr<const credits::ParCredit> parCredit;
    QList<Creance> prets; // in the loans' order
};

// partage(i), when given: the i-th loan row as its holder keeps it
// (DonneesOrg::credit), so that the states share it instead of a copy.
Portefeuille portefeuille(const Json &prets, Lignes mouvements, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<std::shared_ptr<const Json>(qsizetype)> &partage = {});

// The same over an organisation's bundle: its loans read once and its
// movements grouped by loan, both kept with it (credits::pretsLusDe,
// credits::parCreditDe); the states share the bundle's rows (d.credit(i)).
Portefeuille portefeuille(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant);
// Each of the bundle's loans with its state handed to visiter, as parcourir
// over the rows; returns the bundle's movements grouped by loan.
std::shared_ptr<const credits::ParCredit> parcourir(const DonneesOrg &d, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<void(Creance &&, const credits::ParCredit &)> &visiter);

// The same loans with their states, each handed to visiter as soon as it is
// computed and dropped after, in the loans' order: a caller that keeps only a
// summary of each loan reads its movements while they are still at hand and
// holds no schedule state. Returns the movements grouped by loan.
credits::ParCredit parcourir(const Json &prets, Lignes mouvements, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<std::shared_ptr<const Json>(qsizetype)> &partage,
    const std::function<void(Creance &&, const credits::ParCredit &)> &visiter);

// partage for a portfolio read within the life of prets (its results keep
// no loan row): the states share the rows of prets without a copy.
std::function<std::shared_ptr<const Json>(qsizetype)> rangeesTenues(const Json &prets);

// mouvements: the ones the portfolio was made from.
Indicateurs tableauCreancier(const Portefeuille &pf, Lignes mouvements, const QDateTime &maintenant);
// Loans in arrears, the most days late first (with or without disbursement).
QList<Creance> creancesASuivre(const Portefeuille &pf);

// The same, each making its own portfolio. The claims share the loan rows
// of prets rather than copy them: they are valid as long as prets.
Indicateurs tableauCreancier(
    const Json &prets, Lignes mouvements, const DecimalesDe &decimales, const QDateTime &maintenant);
QList<Creance> creancesASuivre(
    const Json &prets, Lignes mouvements, const DecimalesDe &decimales, const QDateTime &maintenant);
// The same over an organisation's bundle (parcourir over it): the claims
// share the bundle's rows. The table reads the movements through the
// bundle's typed columns and each loan's own movements as the bundle read
// them once, the rows only where those differ from what it counts.
Indicateurs tableauCreancier(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant);
QList<Creance> creancesASuivre(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant);
// The indicators of a currency, or none.
const IndicCreancier *indicDe(const Indicateurs &indicateurs, const QString &devise);

// --- Derived figures -------------------------------------------------------
double fondsPropres(const IndicCreancier &i);
// None when nothing fell due yet.
std::optional<double> tauxRemboursement(const IndicCreancier &i);
// None when nothing was lent.
std::optional<double> rentabilite(const IndicCreancier &i);
// 0 when no capital is owed.
double risque30(const IndicCreancier &i);
// "97.5 %" (one decimal, a point), "—" for none.
QString pourcent(std::optional<double> taux);
// Flagged in the losses colour: a rate below 95 (none counts as 100), a
// negative profitability (none counts as 0).
bool tauxSignale(std::optional<double> taux);
bool rentabiliteSignalee(std::optional<double> r);

// A loan's arrears in minor units: 0 when settled; the schedule's arrears;
// without schedule, capital + interest + fees once a period is late.
qint64 arriere(const EtatCredit &etat);
// Doubtful: more than 90 days late, or "impaye".
bool douteux(const Creance &c);
// "2 200,00 USD".
QString texteArriere(const Creance &c);
// "Arriéré 2 200,00 USD · 130 jour(s) de retard · créance douteuse".
QString resumeCreance(const Creance &c);

// --- The creditor's sheet ---------------------------------------------------
// (code, label): particulier, entreprise, organisation.
const QList<QPair<QString, QString>> &statuts();
// The label of a status code; the raw text for another.
QString libelleStatut(const QString &code);
// cfg.creancier when cfg and it are maps, else an empty map.
Json ficheDe(const Json &cfg);
// The card: the sheet's name else the organisation's; the status label
// (else "Statut à préciser"), phone and identifier joined by " · ".
QString titreFiche(const Json &fiche, const Json &org);
QString sousTitreFiche(const Json &fiche);
// The status the dialog starts on: the sheet's, else the organisation's
// variante, else "particulier"; lower-cased, "particulier" when unknown.
QString statutInitial(const Json &fiche, const Json &org);
struct SaisieFiche
{
    QString nom, statut, telephone, adresse, identifiant;
};
// The starting values of the dialog.
SaisieFiche saisieInitiale(const Json &cfg, const Json &org);
// A copy of cfg whose creancier is the entry, its texts trimmed.
Json cfgAvecFiche(const Json &cfg, const SaisieFiche &saisie);

// --- Capital movements ------------------------------------------------------
// The currencies offered: the table's codes, else the reference alone
// ("USD" when missing); and the one chosen first ("USD" when offered).
QStringList devisesCapital(const InfoDevises *devises, const Json &org);
QString deviseInitiale(const QStringList &codes);
// A withdrawal above what is available (beyond 0.00001): the refusal.
std::optional<QString> refusRetrait(double montant, double disponible, const QString &devise, int decimales);
// The movement row (details: the payment's, then categorie and note).
Json ligneCapital(const QString &id, const QString &orgId, std::optional<QString> caisseId, bool apport,
    const QString &devise, double montant, const QString &utilisateur, Json detailsPaiement, const QString &note,
    const QString &jour);

// --- What the group owes the lenders of its money ---------------------------
// A donor's loan still in the group's hands, in one currency (minor units):
// what its movements brought in as a loan less what was repaid to it, never
// below 0 (a grant returned to its donor is no repayment of a debt).
struct DettePreteur
{
    QString devise;
    QString nom; // the donor's name as its movements carry it, else "Bailleur"
    qint64 montant = 0;
    bool operator==(const DettePreteur &) const = default;
};
// Every donor loan still owed, per donor (its id, else its fund) and
// currency, in the order first met; none at 0. A private creditor's capital
// is no part of it: its contributions and withdrawals never enter the money
// a closing expects in the boxes, so none of it can be shared out.
QList<DettePreteur> dettesPreteurs(Lignes mouvements, const DecimalesDe &decimales);

// --- Dashboard document -------------------------------------------------------
DocNuvra document(const Json &org, const Indicateurs &indicateurs, const QList<Creance> &creances,
    const QHash<QString, QString> &noms, const DecimalesDe &decimales, const Json &fiche, const QDate &aujourdhui);

} // namespace creancier
