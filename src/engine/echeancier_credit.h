#pragma once
// Repayment schedules of loans: the instalment record, the vocabularies of a
// schedule, the stored JSON form and its readers, the check of an edited
// schedule, due-day arithmetic and small helpers on lists of lines.

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// One instalment: amounts in minor units, due day as a calendar day.
struct LigneEch
{
    int n = 1;
    QDate date;
    qint64 capital = 0;
    qint64 interet = 0;
    qint64 frais = 0;

    struct Changement
    {
        std::optional<qint64> capital = {};
        std::optional<QDate> date = {};
        std::optional<qint64> interet = {};
    };
    // A copy with any of capital, date and interest replaced: l.avec({.interet = 50}).
    LigneEch avec(const Changement &c) const;
    bool operator==(const LigneEch &) const = default;
};

namespace echeancier_credit {

using Libelles = QList<QPair<QString, QString>>; // code → label, in display order

const Libelles &modes();          // classique, constant, degressif, degressif_marque, montants, personnalise, interets_seuls
const Libelles &methodes();       // fixe, degressif, aucun, manuel
const Libelles &frequences();     // quotidienne, hebdomadaire, bimensuelle, mensuelle, trimestrielle
const Libelles &unitesTaux();     // duree, mois, semaine, jour, an
QString libelle(const Libelles &l, const QString &code); // empty when the code is not listed

// Stored value → minor units: numbers, and texts that read as a decimal
// number with "."; anything else (null, "12,5", not finite, too large) is 0.
qint64 _u(const Json &valeur, int decimales);

struct OptionsJson
{
    int differe = 0;
    Json extra = Json::object();
    std::optional<double> tauxSaisi;
    std::optional<QString> unite;
};
Json echeancierJson(int decimales, const QString &frequence, const QList<LigneEch> &lignes,
                    const QString &methode, const QString &mode, const OptionsJson &options = {});

// The stored lines of a loan row, or null when it has no usable schedule.
std::optional<QList<LigneEch>> lignesCredit(const Json &credit, int decimales);
// The stored lines, or the one line of a loan without schedule.
QList<LigneEch> lignesOuUnique(const Json &credit, int decimales);

QString modeEcheancier(const Json &credit);
QString methodeEcheancier(const Json &credit);
QString frequenceEcheancier(const Json &credit);
// Days of one late period of a frequency (1, 7, 14, 30 or 91; 30 otherwise).
int joursParPeriodeEch(const QString &frequence);
// Days of one period used for rates (365 / 12 for a month, 91.25 for a quarter).
double joursTauxPeriode(const QString &frequence);
Json _carte(const Json &valeur);
QString libelleModeEch(const Json &echeancier);

QDate dateEcheance(const QDate &premiere, const QString &frequence, int i);
QDate _plusMois(const QDate &date, int mois);

QList<qint64> capitalRestantApres(const QList<LigneEch> &lignes, qint64 capital);
QList<qint64> capitalAvant(const QList<qint64> &parts, qint64 capital);
std::optional<int> premiereHausse(const QList<LigneEch> &lignes);
std::optional<QString> verifierLignes(const QList<LigneEch> &lignes, qint64 capital, const QDate &octroi,
                                      int decimales);

QString _iso(const QDate &date);
QString _fr(const QDate &date);
QString _f(qint64 unites, int decimales);

} // namespace echeancier_credit
