#pragma once
// The closing of a cycle, one currency at a time: the cycle's movements,
// each active member's savings, shares and debts, the debts taken out of the
// savings, the profit and the solidarity fund to share and the share-out by
// largest remainder; the conversion of several currencies into one; and the
// small texts the closing page and report write. A simulation: nothing is
// written, everything is computed afresh at each call.
//
// All amounts are integers in minor units of the section's currency; each
// movement amount is rounded once when read (credits::_u), everything after
// that is exact integer arithmetic.

#include "base/json.h"
#include "base/lignes.h"
#include "documents/recu.h"
#include "donors/creancier.h"
#include "engine/regles.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class DonneesOrg;
class InfoDevises;

// One member's line of the share-out.
struct LigneCloture
{
    Json membre; // the member row
    qint64 epargne = 0; // net savings of the cycle, floored at 0
    qint64 parts = 0; // shares, floored at 0 (0 when not sharing by shares)
    qint64 deduit = 0; // debts taken out of the savings
    qint64 partBenefices = 0;
    qint64 partSolidarite = 0;
    qint64 aPercevoir = 0; // savings left + profit share + solidarity share
    qint64 resteDu = 0; // debts still owed after the deduction
    bool operator==(const LigneCloture &) const = default;
};

// The closing of one currency.
struct SectionCloture
{
    QString devise;
    int decimales = 2;
    qint64 epargneTotale = 0; // active members' savings, each floored at 0
    qint64 beneficesAPartager = 0; // never below 0
    qint64 solidariteAPartager = 0; // never below 0
    qint64 totalParts = 0;
    qint64 interetsEncaisses = 0; // ordinary and late interest received in the cycle
    qint64 amendesNettes = 0; // fines and penalties less expenses on fines (may be < 0)
    qint64 interetsDeduits = 0; // unpaid (late) interest taken from savings
    qint64 penalitesDeduites = 0; // unpaid penalties, fees and fines taken from savings
    bool parParts = false; // shared by shares (else by savings)
    qint64 encoursCredit = 0; // remaining capital of loans still owed
    qint64 portefeuilleARisque = 0; // of which late
    qint64 creditsAccordes = 0; // disbursements in the cycle
    qint64 creditsEnRetard = 0;
    qint64 argentAttendu = 0; // money the boxes should hold (all dates)
    QList<LigneCloture> lignes; // one per active member, in member order
    QList<QPair<QString, QPair<qint64, qint64>>> parType; // type → (count, total), first appearance
    QList<QPair<QString, qint64>> depensesParMotif; // expense reason → total

    // "1 234,56 CDF" of an amount in minor units of the section.
    QString n(qint64 montant) const;
    // The (count, total) of a type in the cycle; (0, 0) when absent.
    QPair<qint64, qint64> duType(const QString &type) const;
    bool operator==(const SectionCloture &) const = default;
};

// Sections converted into one currency. Amounts absent where a rate is missing.
struct Consolide
{
    std::optional<double> totalCaisse;
    QList<QPair<QString, std::optional<double>>> aPercevoir; // member id → amount, first appearance
    QList<QPair<QString, Json>> membresParId; // member id → row (last section's)

    std::optional<double> aPercevoirDe(const QString &membreId) const;
};

namespace cloture {

// The closing of one currency from the bundle (keys m, mv, cr, cfg). Shares
// drive the share-out only in the reference currency, and count only the
// reference currency's savings (plus any movement with an explicit numeric
// details.parts): amounts of other currencies are not units of a share value.
// maintenant is the moment the loan states are computed at.
SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees,
    const ConfigParts &parts, const QString &deviseReference, const QDateTime &maintenant);
// The same at the clock's moment.
SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees,
    const ConfigParts &parts, const QString &deviseReference);
using DecimalesDe = std::function<int(const QString &)>;
// The same over an organisation's bundle, at decimalesDe(devise): its loans
// are read once and kept with it (credits::pretsLusDe, at decimalesDe).
SectionCloture calculerSection(const QString &devise, const DonneesOrg &d, const DecimalesDe &decimalesDe,
    const ConfigParts &parts, const QString &deviseReference, const QDateTime &maintenant);

// What the closing over a bundle reads of its movements, read now and kept
// with it (as the first closing over it would): for a caller preparing a
// bundle ahead of its pages.
void preparer(const DonneesOrg &d);

// The currencies that get a section: those of the whole mv, then of cr, the
// reference first, the others in text order.
QStringList devisesSections(const VueDonnees &donnees, const QString &deviseReference);
// The same over the rows of any lists (each a list of rows, or not a list:
// nothing).
QStringList devisesDesListes(const QList<Lignes> &listes, const QString &deviseReference);
// Every section of the organisation, in that order, with the currency
// table's decimals (2 without a table or entry).
QList<SectionCloture> sections(
    const VueDonnees &donnees, const InfoDevises *devises, const QString &deviseReference, const QDateTime &maintenant);
QList<SectionCloture> sections(
    const DonneesOrg &d, const InfoDevises *devises, const QString &deviseReference, const QDateTime &maintenant);

// The value of one share at the end of the cycle, in minor units:
// (savings + profit) ÷ shares rounded halves away from zero; 0 without shares.
qint64 valeurPart(const SectionCloture &section);

// "33,3 %" of 1 and 3: a × 100 ÷ b with one decimal; "0 %" when b is 0.
QString _pct(qint64 a, qint64 b);

// The lines of the interest earned in the cycle, the total in bold last.
QList<LigneDoc> lignesInterets(const SectionCloture &section);

// The sections converted into cible (a section in cible needs no rate).
Consolide consolider(const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &cible);

// "1 234,50 USD" of a converted amount, "taux manquant" when absent.
QString _m(std::optional<double> montant, const QString &code, const std::function<int(const QString &)> &decimalesDe);

// --- The closing report -------------------------------------------------------

// Whether a row's date (its text, empty when absent) lies in the cycle that
// starts at debut: plain text order; every row without a start.
bool dansCycle(const QString &date, const std::optional<QString> &debut);

// The general report of the cycle: start, planned length, members, meetings
// held and attendance (bundle cfg, m, reun, pres).
QList<LigneDoc> rapportGeneral(const VueDonnees &donnees);
// The cash controls of the cycle's meetings, one row per counted box.
BlocDoc blocCaissesDuCycle(const VueDonnees &donnees, const std::function<int(const QString &)> &decimalesDe);
// "Total général en caisse": each section's expected cash, the total in the
// reference currency and its value in every other listed currency.
BlocDoc blocTotalGeneral(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference);
// The rows "Ce qui équivaut à" under the total in the reference currency:
// the total converted into each other currency of devisesConsolidees, or
// "taux manquant". Money held in one currency only shows the conversions
// that have a rate: a currency the group merely lists, without a rate, says
// nothing about its money.
QList<LigneDoc> equivalents(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference);
// The currencies the consolidated figures are offered in: the reference,
// the table's codes, then the sections', each once.
QStringList devisesConsolidees(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference);
// Whether the consolidated share-out is shown: two sections or more, or a
// chosen currency other than the reference.
bool avecPartageConsolide(
    const QList<SectionCloture> &sections, const QString &deviseChoisie, const QString &deviseReference);
// The members of a section as the closing page lists them, one row per
// line: the lines of a member's card as columns ("Parts" and "Part du total
// des parts" only when the section follows shares). Cells carry the
// report marks ("§" bold, "¤" losses colour); a column a member has nothing
// in ("Impayés déduits", "Reste dû") is empty.
QStringList colonnesMembres(const SectionCloture &section);
QList<QStringList> rangeesMembres(const SectionCloture &section);
// The sums of a section's member rows, which the page's and the report's
// total rows both show.
struct TotauxCloture
{
    qint64 parts = 0, epargne = 0, deduit = 0, benefices = 0, solidarite = 0, percevoir = 0, reste = 0;
};
TotauxCloture totauxMembres(const SectionCloture &section);
// The total row under those rows: the sum of each money column (and of the
// shares), "TOTAL" in the name's column, every cell bold.
QStringList totalMembres(const SectionCloture &section);

// What the share-out pays beyond the group's own money: the money expected
// in the boxes less what the group still owes the lenders of its money (a
// donor's loan sits in the boxes but is not the group's to share). The
// excess, the payouts' total, what is owed and to whom, and the members
// whose debts the savings do not cover, with what they still owe.
struct EcartPartage
{
    qint64 exces = 0;
    qint64 verse = 0; // the payouts' total
    QList<QPair<Json, qint64>> dettesNonCouvertes; // member row, rest owed
    qint64 duPreteurs = 0; // still owed to lenders in the section's currency
    QList<QPair<QString, qint64>> preteurs; // lender, owed
    // The money expected less what is owed to lenders.
    qint64 argentPropre(const SectionCloture &section) const { return section.argentAttendu - duPreteurs; }
};
// None when the payouts stay within the group's own money. dettes: every
// lender's debt, of any currency (only the section's counts).
std::optional<EcartPartage> ecartPartage(
    const SectionCloture &section, const QList<creancier::DettePreteur> &dettes = {});
// The warning said before anything is paid: by how much, the money that is
// not the group's, and whose debts.
QString texteEcart(const SectionCloture &section, const EcartPartage &ecart);

// The closing report: general report, cash controls, cycle totals, total
// cash, consolidated share-out, then each currency's summary, interest,
// shares and share-out, with the warning of a share-out beyond the group's
// own money. deviseChoisie none means the reference currency.
DocNuvra ficheCloture(const Json &org, const VueDonnees &donnees, const QList<SectionCloture> &sections,
    const InfoDevises *devises, const std::optional<QString> &deviseChoisie);

} // namespace cloture
