#pragma once
// The report blocks that meeting reports, the closing report, the member
// sheet and several pages share: the financial summary of a movement list
// per currency, a member's situation and share-out, the cash control of a
// meeting, the punctuality of a member, and the closing sections of every
// currency. Pure functions: they read what they are given, write nothing and
// keep nothing between calls.
//
// Movement amounts are summed as decimals and rounded only when formatted;
// the closing sections and what comes from them are integer minor units.
// A decimal sum of magnitude 0.00001 or less counts as 0 before any sign is
// chosen (credits::sansResidu): 0.1 + 0.2 − 0.3 is no loss.
//
// This module sits with the closing because it runs the closing simulation
// and reads the cash and loan engines, which all live on this floor.

#include "base/json.h"
#include "base/lignes.h"
#include "cash/caisse.h"
#include "closing/cloture.h"
#include "documents/recu.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class InfoDevises;

// A member's situation in the current cycle: the headline statements, then
// the figures behind them.
struct SituationMembre
{
    QList<LigneDoc> resume;
    QList<LigneDoc> details;

    // "VOTRE SITUATION": the summary lines, then the detail lines.
    BlocDoc bloc() const;
};

namespace rapports {

// --- Financial summary ----------------------------------------------------

// The heading of a movement: "amendes_reglees" for fines settled as a
// sanction with details.dette true, "aide_sociale" for an expense with
// details.cas, otherwise the type.
QString _cleRubrique(const Json &mouvement);
// The French label of a heading.
QString libelleRubrique(const QString &cle);
// "+ 1 000,00 CDF", "− 1 000,00 CDF" (U+2212), and the one of the two that
// fits the sign of x (a residue counts as 0, and 0 takes "+ ").
QString _plus(const QString &code, int decimales, double x);
QString _moins(const QString &code, int decimales, double x);
QString _signe(const QString &code, int decimales, double x);

// Per currency (reference first): the table of money in and out by heading
// with its totals and memo notes, then the result block; with two
// currencies or more, a last block "Total par monnaie" whose equivalent
// total in the reference shows only when every rate is known (devises null:
// none is). No block for no movement.
QList<BlocDoc> blocsBilan(const Json &mouvements, const QString &deviseReference, const caisse::DecimalesDe &decimales,
    const InfoDevises *devises, const QString &titre);

// The distinct currency codes of the rows, the reference first, the others
// in plain text order.
QStringList devisesDe(const Json &mouvements, const QString &deviseReference);

// currency → net cash of the movements (outflows subtract, the memo types
// are skipped, any other type adds), in order of first appearance; a
// residue of the decimal sum reads 0.
Json soldesParDevise(Lignes mouvements);

// The currency of a cash-box key: the text after its last "|".
QString deviseCle(const QString &cle);

// --- Member situation and share-out ----------------------------------------

// Where the member stands per currency: gain or loss so far (share of the
// profit and solidarity against the fees paid since the cycle start), what
// they owe, then savings, shares, estimated share, fees and what the closing
// would pay. devises may be null.
SituationMembre situationMembre(const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises,
    const QString &membreId, const QDateTime &maintenant);
SituationMembre situationMembre(
    const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises, const QString &membreId);
// The same over an organisation's bundle: the closing's sections and the
// member's loans from what the bundle keeps, the member's movements only for
// the fines and fees. Gives what the rows give.
SituationMembre situationMembre(const Json &organisation, const DonneesOrg &d, const InfoDevises *devises,
    const QString &membreId, const QDateTime &maintenant);

// One member's share-out block of a closing; titled "7. Awa Diallo · CDF"
// unless a title is given.
BlocDoc blocPartMembre(
    const SectionCloture &section, const LigneCloture &ligne, const std::optional<QString> &titre = std::nullopt);

// --- Cash control, punctuality, closing sections -----------------------------

bool estCaisseSolidarite(const QString &cle);
// "Caisse de solidarité · USD" or "Caisse principale · CDF".
QString libCaisse(const QString &cle);

// The cells a counted box writes alike in every report: "¤non compté" when
// it was not counted, else the counted amount; and the justification of a
// gap, trimmed, or "¤à justifier" when there is none.
QString _celluleCompte(std::optional<double> compte, const QString &code, int decimales);
QString _celluleJustification(const Json &controle);

// The cash control of a meeting from its stored summary (the meeting's
// bilan: any value; only its map "caisse" is read).
BlocDoc blocCaisse(const Json &bilan, const caisse::DecimalesDe &decimales);

// A member's attendance over the cycle from status → count.
BlocDoc blocPonctualite(const Json &comptes);

// The closing simulation of every currency of the organisation's movements
// and loans, in report order. devises may be null (2 decimals everywhere).
QList<SectionCloture> sectionsDe(
    const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises, const QDateTime &maintenant);
QList<SectionCloture> sectionsDe(const Json &organisation, const VueDonnees &donnees, const InfoDevises *devises);

} // namespace rapports
