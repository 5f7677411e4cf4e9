#pragma once
// The figures of the financial situation page: savings, cash per currency
// with the donors' share, the grand total in the reference currency and its
// conversion, and the loans in progress. Plain values computed from the
// organisation's data; the page only lays them out.

#include "base/json.h"
#include "core/donnees_org.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace orgpage {
// x rounded to a whole number (halves away from zero) with a space before
// every group of three digits: 1234567.6 gives "1 234 568".
QString fmt(double x);
} // namespace orgpage

namespace situation {

// The donors' money of one currency.
struct Bailleurs
{
    double recu = 0;
    double utilise = 0;
    double revenu = 0;
    double rembourse = 0;
    // A residue of the decimal sum is 0.
    double reste() const { return credits::sansResidu(recu + revenu - utilise - rembourse); }
};

struct Chiffres
{
    QString reference;
    QStringList modules;
    QList<double> epargnesActifs; // the active members' savings, in member order
    double epargneTotale = 0; // every member's, inactive ones too
    std::optional<qint64> parts; // only under an active share rule of positive value
    QList<QPair<QString, double>> caisse; // cash per currency, first appearance
    QList<QPair<QString, Bailleurs>> bailleurs; // donors' money per currency
    int enCours = 0;
    int enRetard = 0;
    Json dus = Json::object(); // currency → amount still due on loans
    QStringList codes; // currencies of the table (reference first)
    std::optional<double> total; // grand total in the reference, missing without a rate

    int decimales(const QString &code) const;
    std::optional<InfoDevises> devises;
};

// devises: the organisation's currency table, none when it could not be
// loaded; soldes: cash per currency; argent: the donors' money per currency
// ({code: {recu, utilise, revenu, rembourse}}).
Chiffres calculer(const DonneesOrg &d, const std::optional<InfoDevises> &devises, const Json &soldes,
    const Json &argent, const QDateTime &maintenant);

// The currency first proposed for the conversion line.
QString deviseProposee(const Chiffres &c);
// The grand total in that currency; missing without a table, a total or a rate.
std::optional<double> converti(const Chiffres &c, const QString &devise);

// "CDF : reçu 1 000,00 · utilisé … · reste …".
QString ligneBailleurs(const QString &code, const Bailleurs &b, int decimales);

} // namespace situation
