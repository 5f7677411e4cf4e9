#pragma once
// What the accounting page shows, as values: the currencies offered and the
// one chosen, the period presets, the amounts and balances as text, the rows
// of the balance sheet, the income statement, the journal, the ledger of one
// account and the trial balance, and the exported document. The page only
// lays these out; every choice is made here from the journal in hand.

#include "cash/comptabilite.h"
#include "documents/recu.h"
#include "engine/devises.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace compta_vue {

// The colour role of a row's text.
enum class Teinte { Normale, Em, Bord, Gris };

// One row of a statement: texts by column; the first two aligned left, the
// others right.
struct Rangee
{
    QStringList cellules;
    Teinte teinte = Teinte::Normale;
    bool fort = false;
    // A class heading of the trial balance: one text across the row.
    bool titre = false;
    bool operator==(const Rangee &) const = default;
};

// A check card: its state and text.
struct Controle
{
    bool ok = false;
    QString texte;
};

// --- Amounts and dates --------------------------------------------------------

// Minor units as text at the currency's decimals, a minus sign kept.
QString mt(qint64 a, int decimales);
// A balance: "0", or the amount with " D" (debit) or " C" (credit).
QString sens(qint64 x, int decimales);
// "Du 01/01/2025 au 31/12/2025".
QString libPeriode(const QDate &du, const QDate &au);
// A calendar date where month 0 is December of the year before and day 0
// the last day of the month before.
QDate dateCalendrier(int annee, int mois, int jour);

// --- Currencies ---------------------------------------------------------------

// The codes of the currencies (reference first), or the reference alone when
// they did not load; then each entry's currency not yet listed, in journal
// order.
QStringList devisesOffertes(const InfoDevises *devises, const QString &reference, const JournalComptable &ecritures);
// The currency shown: the reference when none was chosen yet, the first one
// offered when the chosen one is no longer offered.
QString deviseChoisie(const QString &choisie, const QStringList &offertes, const QString &reference);
// The decimals of a currency, 2 when unknown or when the currencies did not
// load.
int decimalesDe(const InfoDevises *devises, const QString &code);

// --- Periods ------------------------------------------------------------------

struct Periode
{
    QDate du;
    QDate au;
    bool operator==(const Periode &) const = default;
};
// The preset keys in chip order, and their labels.
const QStringList &clesPeriodes();
QString libellePeriode(const QString &cle);
// The "Cycle" chip: cfg.cycle_debut holds at least 10 characters.
bool cycleOffert(const Json &cfg);
// The days of a preset (not "libre"); none for "cycle" when the start of
// the cycle is missing or no date.
std::optional<Periode> periodeDe(const QString &cle, const QDate &aujourdhui, const Json &cfg);
inline const QString messageCycle()
{
    return QStringLiteral("Début du cycle non défini (Réglages protégés › Cycle).");
}

// --- The entries --------------------------------------------------------------

// The entries of one currency, in journal order.
JournalComptable ecrituresDe(const JournalComptable &ecritures, const QString &devise);
// Those dated from du to au, both included, in journal order.
JournalComptable dansPeriode(const JournalComptable &ecritures, const QDate &du, const QDate &au);
// The rows of an entry's lines: number, label, debit, credit (empty below 1).
QList<Rangee> lignesEcriture(const Ecriture &e, const PlanComptable &plan, int decimales);

// --- Bilan --------------------------------------------------------------------

// What the checks say of entries whose date cannot be read (n of them):
// they are in no period, so the figures are not the books'.
QString texteDatesIllisibles(qsizetype n);

struct VueBilan
{
    Controle controle;
    QString titreActif;
    QList<Rangee> actif; // empty: "Rien pour le moment."
    Rangee totalActif;
    QList<Rangee> passif; // the accounts, the earlier results, the period result
    Rangee totalPassif;
};
VueBilan bilan(
    const EtatsFinanciers &etats, const PlanComptable &plan, qsizetype desequilibrees, const QDate &au, int decimales);

// --- Résultat -----------------------------------------------------------------

struct VueResultat
{
    QList<Rangee> produits;
    Rangee totalProduits;
    QList<Rangee> charges;
    Rangee totalCharges;
    Rangee resultat;
    bool gain = true; // ivory card; the alert background otherwise
};
VueResultat resultat(const EtatsFinanciers &etats, const PlanComptable &plan, int decimales);

// --- Journal ------------------------------------------------------------------

// The entries of the period, latest first.
QList<Ecriture> journalPeriode(const JournalComptable &ecritures, const QDate &du, const QDate &au);
// Their positions in ecritures, in the same order.
QList<qsizetype> positionsJournal(const JournalComptable &ecritures, const QDate &du, const QDate &au);
// "n écriture(s), les plus récentes d'abord. …".
QString introJournal(qsizetype n);
// "31/12/2024 · AN · Soldes d'ouverture".
QString enteteEcriture(const Ecriture &e);
// Row k of an entry in the journal: its heading (k = 0), then its lines.
// Each amount takes the decimals of the entry's own currency: a journal read
// across currencies never prints francs with a euro's cents.
Rangee rangeeJournal(const Ecriture &e, qsizetype k, const PlanComptable &plan, const caisse::DecimalesDe &decimales);
// The same for entry i of a journal, read in place.
Rangee rangeeJournal(const JournalComptable &j, qsizetype i, qsizetype k, const PlanComptable &plan,
    const caisse::DecimalesDe &decimales);

// --- Grand livre --------------------------------------------------------------

struct VueLivre
{
    QStringList comptes; // offered; empty: "Aucun compte mouvementé."
    QString compte; // shown
    qint64 ouverture = 0;
    QList<LigneGrandLivre> lignes;
    qint64 cloture = 0;
};
VueLivre grandLivre(const JournalComptable &ecritures, const QString &devise, const PlanComptable &plan,
    const QString &compteLivre, const QDate &du, const QDate &au);
// Date (day/month), "OP · label", the movement ("+…" or "−…"), the balance.
Rangee rangeeLivre(const LigneGrandLivre &l, int decimales);

// --- Balance ------------------------------------------------------------------

struct VueBalance
{
    Controle controle;
    QList<Rangee> rangees; // class headings (titre) and accounts
    Rangee totaux;
    bool vide = true;
};
VueBalance balance(const JournalComptable &ecritures, const QString &devise, const PlanComptable &plan, const QDate &du,
    const QDate &au, int decimales);

// --- Export -------------------------------------------------------------------

// The five blocks of the export (balance sheet, income statement, trial
// balance, journal, note) as one A4 document with its spreadsheet.
DocNuvra documentExport(const EtatsFinanciers &etats, const JournalComptable &ecrituresDevise,
    const PlanComptable &plan, const QString &devise, int decimales, const QDate &du, const QDate &au,
    const QString &orgNom);

} // namespace compta_vue
