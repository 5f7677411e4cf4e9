#pragma once
// Repayment schedules of loans: the instalment record, the vocabularies of a
// schedule, the stored JSON form and its readers, the check of an edited
// schedule, due-day arithmetic and small helpers on lists of lines.

#include "base/json.h"
#include "base/libelles.h"
#include "engine/avec.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>
#include <span>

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

// A repayment fed to the replay of a schedule.
struct PaiementEch
{
    enum Type { capital, interet, frais }; // remboursement_capital, remboursement_interet, frais_credit
    QDate jour;
    Type type = capital;
    qint64 montant = 0;
};

// One instalment after the replay of the repayments.
struct EtatLigne
{
    LigneEch ligne;
    qint64 capitalPaye = 0;
    qint64 interetPaye = 0; // may exceed the line's interest on the last line
    qint64 fraisPaye = 0;
    bool interetAnnule = false;
    // Capital taken from each payment, with its day: mostly one or two, held
    // in place rather than in an allocation per line.
    QVarLengthArray<QPair<qint64, QDate>, 2> morceaux;

    qint64 resteCapital() const { return std::max<qint64>(ligne.capital - capitalPaye, 0); }
    qint64 resteInteret() const;
    qint64 resteFrais() const { return std::max<qint64>(ligne.frais - fraisPaye, 0); }
    qint64 du() const { return resteCapital() + resteInteret() + resteFrais(); }
};

// The state of every instalment at a reference moment.
struct EtatEch
{
    QList<EtatLigne> lignes;
    QDateTime reference;

    QDate jourReference() const { return reference.date(); }
    // Due when its day is before the reference day.
    bool _echue(const EtatLigne &l) const { return l.ligne.date < jourReference(); }
    const EtatLigne *premiereEnRetard() const;
    const EtatLigne *prochaine() const;
    QList<const EtatLigne *> _exigibles() const;
    qint64 exigibleCapital() const;
    qint64 exigibleInteret() const;
    qint64 exigibleFrais() const;
    qint64 capitalRestant() const;
    qint64 interetRestant() const;
    qint64 fraisRestant() const;
    qint64 arriere() const;
    qint64 interetTotal() const;
    qint64 interetAnnule() const;
    qint64 joursRetard() const;
};

namespace echeancier_credit {

using Libelles = ::Libelles; // code → label, in display order

const Libelles &modes(); // classique, constant, degressif, degressif_marque, montants, personnalise, interets_seuls
const Libelles &methodes(); // fixe, degressif, aucun, manuel
const Libelles &frequences(); // quotidienne, hebdomadaire, bimensuelle, mensuelle, trimestrielle
const Libelles &unitesTaux(); // duree, mois, semaine, jour, an
QString libelle(const Libelles &l, const QString &code); // empty when the code is not listed

// Stored value → minor units: numbers, and texts that read as a decimal
// number with "."; anything else (null, "12,5", not finite, too large) is 0.
qint64 _u(const Json &valeur, int decimales);

struct OptionsJson
{
    int differe = 0;
    Json extra = Json::object();
    std::optional<double> tauxSaisi = {};
    std::optional<QString> unite = {};
};
Json echeancierJson(int decimales, const QString &frequence, const QList<LigneEch> &lignes, const QString &methode,
    const QString &mode, const OptionsJson &options = {});

// The stored lines of a loan row, or null when it has no usable schedule.
std::optional<QList<LigneEch>> lignesCredit(const Json &credit, int decimales);
// What the state of a loan needs from its schedule, read in one pass over the
// row without text conversions: the lines, whether interest runs on the
// declining capital (methodeEcheancier is "degressif") and the days of one
// late period (joursParPeriodeEch of frequenceEcheancier).
// Read into a value the caller holds: a usual schedule's lines stay in it,
// without an allocation per loan. False when the row has no usable schedule.
struct EcheancierLu
{
    QVarLengthArray<LigneEch, 64> lignes;
    bool degressif = false;
    int joursRetard = 30;
};
bool lireEcheancier(const Json &credit, int decimales, EcheancierLu &lu);
// The stored lines, or the one line of a loan without schedule.
QList<LigneEch> lignesOuUnique(const Json &credit, int decimales);

// How the readers above take one element of a stored schedule's lines.
// They never refuse a schedule: an element that is not a map or has no
// readable day is skipped, and an amount that is not a number, a decimal
// text or nothing counts 0 (one below zero is taken as it is). Rows written
// by another client or an older backend may hold such lines: a page says
// so, since what remains due then may be wrong.
enum class LectureLigneEch {
    Lue, // read as it stands
    Ignoree, // skipped: not a map, or its day cannot be read
    MontantFaux, // kept, with an amount that cannot be read or below zero
};
LectureLigneEch lectureLigne(const Json &ligne, int decimales);
// The elements of the loan row's stored schedule that were not read as they
// stand (skipped, or kept with a false amount); 0 without a stored list.
int lignesIllisibles(const Json &credit, int decimales);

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
std::optional<QString> verifierLignes(
    const QList<LigneEch> &lignes, qint64 capital, const QDate &octroi, int decimales);

// Replay of the repayments over the lines, oldest payment first.
EtatEch etatLignes(
    const QList<LigneEch> &lignes, QList<PaiementEch> paiements, const QDateTime &reference, const QString &methode);
// The same with the method already read: degressif when it is "degressif".
// The payments are put in day order in place.
EtatEch rejouerLignes(
    std::span<const LigneEch> lignes, std::span<PaiementEch> paiements, const QDateTime &reference, bool degressif);
inline EtatEch rejouerLignes(
    const QList<LigneEch> &lignes, std::span<PaiementEch> paiements, const QDateTime &reference, bool degressif)
{
    return rejouerLignes(
        std::span<const LigneEch>(lignes.constData(), size_t(lignes.size())), paiements, reference, degressif);
}
// Late interest: each started late period of capital paid late or still unpaid.
qint64 interetRetardEcheancier(const EtatEch &e, qint64 tauxRetardBp, int joursParPeriode);
// A repayment of a scheduled loan: what is due now first, then the rest.
Imputation imputerEcheances(const Soldes &reste, const Soldes &exigible, qint64 paiement);

// ---- Generation of a schedule from the settings a user chose.

double tauxParPeriode(const QString &unite, const QString &frequence, int nombre, double taux);
qint64 interetTotalDuree(qint64 capital, double taux);

struct OptionsGeneration
{
    QList<QDate> dates = {}; // due days to use instead of computed ones, by position
    int differe = 0; // lines without capital at the start
    qint64 fraisPremiere = 0;
    std::optional<QList<qint64>> totaux = {}; // instalment totals of mode "montants"
};
QList<LigneEch> genererLignes(qint64 capital, const QString &frequence, std::optional<qint64> interetTotal,
    const QString &methode, const QString &mode, int nombre, double taux, const QDate &premiere,
    const OptionsGeneration &options = {});
QList<qint64> _capitalEgal(qint64 capital, int nombre, int differe);
QList<qint64> _capitalDegressif(qint64 capital, int nombre, int differe);
QList<qint64> _annuite(qint64 capital, int nombre, int differe, double taux);
QList<qint64> repartirInteretTotal(const QList<qint64> &parts, qint64 capital, qint64 total, const QString &methode);
QList<qint64> partagerProportionnel(qint64 total, const QList<double> &poids);
QList<LigneEch> repartirMontants(qint64 capital, const QList<QDate> &jours, qint64 frais,
    std::optional<qint64> interetTotal, const QString &methode, const QList<qint64> &totaux, double tauxPct = 0);
QList<LigneEch> recalculerInterets(const QList<LigneEch> &lignes, qint64 capital, const QString &methode,
    std::optional<qint64> interetTotal, double taux);
double tauxEquivalent(const QList<LigneEch> &lignes, qint64 capital, const QString &methode);

QString _iso(const QDate &date);
QString _fr(const QDate &date);
QString _f(qint64 unites, int decimales);

} // namespace echeancier_credit
