#pragma once
// The risk check of a scheme that promises gains: is it a recruitment
// pyramid, a Ponzi scheme (old participants paid with new participants'
// money) or a multi-level sale resting on real sales? The analysis as typed
// (AnalyseReseau, with its JSON form kept on the device), the pure analysis
// (class, where the money comes from and goes, 36 months of simulated cash,
// alerts) and the report document. No storage, no network, no link with the
// organisation's own books: an analysis concerns an outside scheme.

#include "base/json.h"
#include "documents/recu.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The flows observed during one period of the analysed scheme.
struct PeriodeReseau
{
    QString libelle;
    qint64 nouveaux = 0; // joined during the period
    qint64 participants = 0; // in all at the period's end
    double adhesions = 0; // money paid in by the new memberships
    double ventes = 0; // real sales to outside customers
    double commissions = 0; // commissions and bonuses paid
    double paiements = 0; // gains, returns and withdrawals paid
    double charges = 0; // running costs

    // Tolerant reading: missing or wrongly typed values read as empty or 0;
    // a count is a stored number truncated.
    static PeriodeReseau de(const Json &m);
    Json versJson() const;
    bool operator==(const PeriodeReseau &) const = default;
};

struct AnalyseReseau
{
    QString nom;
    bool produitReel = false;
    bool recrutementRemunere = false;
    double rendementPromisMois = 0; // percent per month
    double engagements = 0; // promised and not yet paid
    qint64 populationCible = 0; // 0: not given
    QList<PeriodeReseau> periodes; // oldest first

    static AnalyseReseau de(const Json &m);
    Json versJson() const;
    bool operator==(const AnalyseReseau &) const = default;
};

struct ResultatRisque
{
    QString classe; // pyramide, ponzi, mlm, indetermine
    bool frauduleux = false;
    double partAdhesions = 0; // fraction
    double financeParEntrants = 0; // amount
    double couverture = 0; // fraction
    std::optional<int> moisCessation;
    QList<double> caisseMois; // months 1 to 36
    QStringList avertissements;
};

namespace risques {

// The label of a class code; a code without one is shown as itself.
QString libelleClasse(const QString &code);

ResultatRisque analyserReseau(const AnalyseReseau &a);

// 0.756 → "76 %"; "—" for a value that is no number.
QString _pct(double fraction);

// An amount with no decimals ("1 500"), or "—" for a value that is no
// number (an overflowing simulation): such a value never reaches fmtd.
QString montant0(double valeur);
// One decimal with a point ("2.5", "10.0"); "—" likewise.
QString unDecimal(double valeur);

DocNuvra rapportRisque(const Json &org, const AnalyseReseau &a, const ResultatRisque &r);

// --- What the pages type, read, list and store --------------------------

// Beyond this a typed number means nothing for a scheme's flows or head
// count, and would only overflow the simulation: it is refused.
inline constexpr double saisieMax = 1e12;

// A typed number: its value, or 0 with the field's message when refused.
struct LectureChamp
{
    double valeur = 0;
    QString erreur;
};
// nombres::lireChamp: 0 when left empty; letters, a negative or a number
// beyond saisieMax refused with the field's name, never read as 0 unseen.
LectureChamp lireChamp(const QString &texte, const QString &libelle);
// A head count: a whole number read the same way ("5.000" is ambiguous).
LectureChamp lirePopulation(const QString &texte, const QString &libelle);

// The editor's state, as typed.
struct EtatAnalyse
{
    QString nom, rendement, engagements, population;
    bool produit = false;
    bool recrutement = false;
    QList<PeriodeReseau> periodes;
};
inline const QString nomParDefaut = QStringLiteral("Système analysé");
QString libelleRendement();
QString libelleEngagements();
QString libellePopulation();
// From a stored analysis, or blanks for a new one.
EtatAnalyse etatInitial(const std::optional<AnalyseReseau> &a);
// The analysis shown: trimmed name or "Système analysé", numbers read (a
// refused one counts 0), the state's periods.
AnalyseReseau analyseDe(const EtatAnalyse &e);
// The refused fields' messages, in the form's order.
QStringList erreursDe(const EtatAnalyse &e);
// A number as the editor shows it again: "1500.0", "2.5"; empty unless above 0.
QString texteDecimal(double v);

// The period dialog: its eight labels, their prefill (a new period is
// proposed "Mois " + (count + 1)), and the period read from eight texts
// (counts rounded halves away from zero; the first refused field's message).
QStringList libellesPeriode();
QStringList textesPeriode(const std::optional<PeriodeReseau> &p, qsizetype nombrePeriodes);
struct LecturePeriode
{
    PeriodeReseau periode;
    QString erreur;
};
LecturePeriode periodeDe(const QStringList &textes);
// A period's row in the editor.
QString titrePeriode(const PeriodeReseau &p);
QString sousTitrePeriode(const PeriodeReseau &p);

// The stored list after a save: a new analysis first, an edited one in its
// place (a position outside the list: first, so nothing is lost).
Json listeApres(Json liste, std::optional<qsizetype> position, Json analyse);
// Key of the device store holding an organisation's analyses.
QString cle(const QString &orgId);

} // namespace risques
