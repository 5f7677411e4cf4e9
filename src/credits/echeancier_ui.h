#pragma once
// Repayment schedules on the credit pages: the settings of a schedule being
// prepared (ReglageEch) and the lines made from them, the rounding of
// proposed instalment totals, which kinds of schedule an organisation may
// use, the renewal of an interest-only schedule, and the word for the
// people of an organisation.

#include "base/json.h"
#include "documents/recu.h"
#include "engine/echeancier_credit.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The schedule settings of one loan while a user prepares them, with the
// lines made from them. Amounts in minor units of the loan's currency. The
// editor changes the fields in place and calls generer() at every redraw.
struct ReglageEch
{
    QString mode = QStringLiteral("classique"); // echeancier_credit::modes()
    QString methode = QStringLiteral("degressif"); // echeancier_credit::methodes()
    QString frequence = QStringLiteral("mensuelle");
    QString unite = QStringLiteral("duree"); // unit of the typed rate (read by the grant page)
    int n = 6; // number of instalments
    QDate premiere; // due day of the first instalment
    int differe = 0; // leading instalments without capital
    qint64 frais = 0; // dossier fees, 0 = none
    QString fraisQuand = QStringLiteral("decaissement"); // or "premiere"
    QList<LigneEch> lignes;
    bool modifie = false; // lines edited by hand: generer() leaves them
    std::optional<QList<qint64>> totaux; // mode "montants": amount of each instalment
    std::optional<qint64> cleTotaux; // capital + interest total when totaux were proposed

    // A schedule is used (any mode but "classique").
    bool actif() const { return mode != u"classique"; }

    // Makes the lines again from the settings unless the mode is "classique"
    // or the lines were edited by hand; in mode "montants" proposes the
    // totals again when there are none, their count is not n, or capital +
    // interest total changed.
    void generer(qint64 capital, int decimales, std::optional<qint64> interetTotal, double tauxPeriode);

    // The settings a new loan starts from: a private creditor ("credit_prive")
    // gets mode "constant" with method "fixe", any other organisation
    // "classique" with "degressif"; first due day one month after the grant.
    static ReglageEch parDefaut(const Json &organisation, const QDate &octroi);
};

#include <QString>

namespace echeancier_ui {

// Instalment totals brought to whole currency units, the last taking the
// rest; the totals unchanged when fewer than 2, or when the rest would be
// 0 or less or above the last rounded total.
QList<qint64> totauxArrondis(const QList<qint64> &totaux, int decimales);

// The same day one month later, days beyond the month carried over
// (31 January → 3 March, or 2 March in a leap year).
QDate unMoisApres(const QDate &jour);

// Whether loans of the organisation get repayment schedules: the
// configuration's own boolean "echeanciers", else the default of its type.
bool echeanciersActifs(const Json &organisation, const Json &cfg);
// Whether the interest-only mode is offered (private creditor, "libre",
// microfinance).
bool interetsSeulsPermis(const Json &organisation);

// "membre"/"membres", or "débiteur"/"débiteurs" for a private creditor;
// majuscule: first letter in upper case.
struct OptionsMot
{
    bool majuscule = false;
    bool pluriel = false;
};
QString motMembre(const Json &organisation, const OptionsMot &options = {});

// The schedule extended by n periods: the last line keeps its number, day,
// interest and fees but no capital; n new lines follow a period apart with
// the same interest, no fees, and the former capital on the final one.
// Unchanged when there is no line or n < 1.
QList<LigneEch> renouvelerLignes(const QList<LigneEch> &lignes, int n, const QString &frequence);

// The loan contract of a loan row: the parties, the conditions, the whole
// repayment table, the late-payment conditions, the clauses and the
// signature lines. A private creditor ("credit_prive") speaks of creditor
// and debtor and adds its own clause. Reads only its arguments (and today's
// date for the file name).
DocNuvra contratPret(const Json &cfg, const Json &pret, int decimales, const Json &membre, const Json &organisation);

} // namespace echeancier_ui
