#pragma once
// Tontine cycles as the device sees them: the rows of a cycle and of its
// designated tours (the server's tables, kept on the device under
// "tontines_" + organisation id), their loading, and the state of a cycle
// recomputed from those rows and the organisation's movements in effect
// (contributions "cotisation_tontine", payouts "versement_tontine"), so
// that a movement still waiting in the queue counts at once.
//
// The device never writes the cycle tables: the server creates cycles,
// designates beneficiaries and changes their status through procedures.

#include "base/json.h"
#include "base/lignes.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// One tour of a cycle.
struct TourTontine
{
    int numero = 0;
    std::optional<QString> beneficiaireId;
    double enchere = 0;
    // Member id → sum of that member's contributions to this tour, in the
    // order of their first contribution.
    QList<QPair<QString, double>> cotisations;
    bool verse = false;
    double montantVerse = 0;
    double frais = 0;

    // What the member paid on this tour (0 when nothing).
    double cotise(const QString &membreId) const;
    double collecte() const;
    double aVerser() const { return collecte() - enchere - frais; }
};

// The state of one cycle: its row and its tours (tour n at position n - 1).
class EtatTontine
{
public:
    EtatTontine() = default;
    // The participants are read once from the row here: the row is not to
    // be changed afterwards.
    EtatTontine(Json tontine, QList<TourTontine> tours);

    Json tontine;
    QList<TourTontine> tours;

    QStringList participants() const; // one entry per hand, in order
    QStringList membres() const; // distinct participants, first appearance
    int mains(const QString &membreId) const;
    double montant() const;
    QString devise() const;
    double frais() const;
    double attenduParTour() const;
    double attenduTotal() const;
    double encaisse() const;
    double distribue() const;
    double soldeCaisse() const;
    int toursVerses() const;
    // The first tour not paid out; none when every tour is.
    const TourTontine *enCours() const;
    std::optional<QString> prochainBeneficiaire() const;
    // What the member still owes on the tour, within [0, due].
    double reste(const TourTontine &tour, const QString &membreId) const;
    // Members who received a pot and still owe on the current tour.
    QStringList risques() const;
    // Member → unpaid sum over the paid-out tours and the current one whose
    // planned day is before aujourdhui (nobody is late for a tour whose day
    // has not come), in the order of their first arrear.
    QList<QPair<QString, double>> arrieres(const QDate &aujourdhui) const;
    // Served member → what it still owes on the tours not paid out.
    QList<QPair<QString, double>> obligationsServis() const;
    // The planned date of tour n.
    QDate datePrevue(int n) const;

private:
    QStringList m_participants;
    // Served: beneficiaries of paid-out tours, in order of first appearance.
    QStringList servis() const;
};

namespace tontine {

// An amount of at most this much is zero.
inline constexpr double kZero = 0.00001;

using Table = QList<QPair<QString, QString>>;
const Table &libellesFrequence();
const Table &libellesModeOrdre();
const Table &libellesRegles();
// The label of code in table; empty when the table lacks it.
QString libelle(const Table &table, const QString &code);

// The state of one cycle from its row, all the organisation's tour rows and
// its movements in effect.
EtatTontine etatTontine(const Json &cycle, const Json &tours, Lignes mouvements);
// The states of several cycles, in their order, with one pass over the
// movements.
QList<EtatTontine> etatsTontines(const Json &cycles, const Json &tours, Lignes mouvements);

bool peutCreerTontine(const Json &org);
bool peutDesigner(const Json &org);

struct Chargement
{
    Json tontines = Json::array();
    Json tours = Json::array();
    bool horsLigne = false;
};
QString cleCopie(const QString &orgId);
// The cycles and tour rows of the organisation, from the server (then kept
// on the device) or, when it cannot be read, from the kept copy.
QCoro::Task<Chargement> chargerTontines(QString orgId);

// The assembly's adopted decisions (at most 30, newest number first), read
// for a priority vote; none when they cannot be read.
QCoro::Task<Json> decisionsAdoptees(QString orgId);

// How a load ends, apart from the network: the fresh lists when the read
// succeeded (a failed write of the copy keeps them), else the kept copy
// when it is a map, else nothing (the caller lets the error through).
std::optional<Chargement> issueChargement(const std::optional<std::pair<Json, Json>> &lu, const Json &copie);

} // namespace tontine
