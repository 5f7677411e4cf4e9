#pragma once
// The group's financial indicators per currency and its health check: six
// controls of good practice of a savings group. Computed on the device at
// each display from the organisation's rows; nothing is stored or sent.
//
// The indicators are decimal amounts in units of their currency (rates,
// shares and percentages stay doubles); the loan balances they start from
// are the loan engine's exact minor units.

#include "base/json.h"
#include "base/lignes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class DonneesOrg;

// The indicators of one currency.
struct IndicDevise
{
    QString codeDevise = {};
    double totalEpargne = 0; // savings less withdrawals
    double encours = 0; // outstanding capital of the open loans
    double risque1 = 0; // of which late
    double risque30 = 0; // more than 30 days late
    double risque90 = 0; // more than 90 days late
    double provision = 0; // advised loan-loss provision
    double revenus = 0; // interest, late interest, penalties and fines paid
    double tresorerie = 0; // cash in less cash out
    qint64 nbEnCours = 0;
    qint64 nbEnRetard = 0;
    QList<QPair<QString, double>> parTranche = {}; // age bucket label → late capital, first reached first

    // Portfolio at risk after 1, 30 and 90 days, in percent of the
    // outstanding capital (0 without any).
    double par1() const;
    double par30() const;
    double par90() const;
    // Share of the loan fund lent out, in percent: outstanding ÷ (cash, 0
    // when negative, + outstanding).
    double utilisationFonds() const;
    // Income over savings, in percent (0 without savings).
    double rendementEpargne() const;
    // Late capital of one bucket, 0 when none fell into it.
    double tranche(const QString &libelle) const;
    bool operator==(const IndicDevise &) const = default;
};

// Per currency, in the order each currency first got an entry.
using Indicateurs = QList<IndicDevise>;

// One row of the provision scale.
struct TrancheProvision
{
    qint64 premierJour;
    std::optional<qint64> dernierJour;
    double taux;
    QString libelle;
};

// One health-check control; niveau 2 green, 1 orange, 0 red.
struct Controle
{
    QString titre = {};
    QString detail = {};
    QString conseil = {};
    qint64 niveau = 0;
};

namespace performance {

// 1–30 days 10 %, 31–90 25 %, 91–180 50 %, beyond 100 %.
const QList<TrancheProvision> &baremeProvision();
// The rate of an age of arrears in days; 0 below 1 day.
double tauxProvision(qint64 jours);

// The indicators from the loans granted (bundle "cr") and the movements in
// effect, at today's date. Each loan's state is computed once from its own
// movements. A loan with a schedule is late from its first overdue
// instalment, one without from its due date; "impaye" is late whatever the
// dates, at least 1 day.
Indicateurs indicateursFinanciers(const Json &credits, Lignes mouvements,
    const std::function<int(const QString &)> &decimalesDe, const QDate &aujourdhui);
// The same over an organisation's bundle, whose loans are read once and kept
// with it (credits::pretsLusDe).
Indicateurs indicateursFinanciers(
    const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe, const QDate &aujourdhui);
// The entry of a currency, null when it has none.
const IndicDevise *indicDe(const Indicateurs &indicateurs, const QString &code);

// Savings per active member (actif not false); none without one.
std::optional<double> epargneMoyenne(const IndicDevise &indic, const Json &membres);

// "12.5 %": one decimal with a point, exact ties away from zero.
QString pourcent1(double v);
// "71 %": no decimal.
QString pourcent0(double v);

// The six controls, always in the same order: attendance, meetings,
// savings, loans, cash count, loyalty. Today is the date of maintenant in
// its own zone; day counts are calendar days.
QList<Controle> bilanSante(const QDateTime &maintenant, const Json &comptages, const Indicateurs &indicateurs,
    const Json &membres, Lignes mouvements, const Json &presences, const Json &reunions);

// The whole from the number of green controls: 2 (5 or 6), 1 (3 or 4), 0.
qint64 niveauGlobal(const QList<Controle> &controles);

} // namespace performance
