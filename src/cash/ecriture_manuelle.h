#pragma once
// A manual journal entry as typed: its lines, their amounts in minor units,
// the templates, the new and the balancing line, the checks before saving
// and the row of ecritures_manuelles that is queued. Also the reversal of a
// saved entry. Pure functions of the values passed.

#include "base/json.h"
#include "cash/comptabilite.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ecriture_manuelle {

// One line of the form: the account and the amount as typed, its side.
struct _LigneSaisie
{
    QString compte;
    QString montant;
    bool debit = true;
    bool operator==(const _LigneSaisie &) const = default;
};

// The amount typed, in minor units: unreadable or negative counts as 0;
// halves away from zero. Only says whether a line has an amount: what is
// summed and saved is read by totaux().
qint64 _u(const QString &montant, int decimales);

// The debits and the credits of the lines, each line read exactly and
// summed with a check; erreur names the first line that cannot count (its
// amount refused, or a total beyond what can be held) and the totals then
// stop before it. An empty or zero line counts for nothing.
struct Totaux
{
    qint64 debit = 0;
    qint64 credit = 0;
    std::optional<QString> erreur;
    bool equilibree() const { return !erreur && debit == credit; }
};
Totaux totaux(const QList<_LigneSaisie> &lignes, int decimales);
// totaux()'s debit and credit.
qint64 totalD(const QList<_LigneSaisie> &lignes, int decimales);
qint64 totalC(const QList<_LigneSaisie> &lignes, int decimales);

// The templates in chip order: key, chip text, label set.
struct Modele
{
    QString cle;
    QString puce;
    QString libelle;
};
const QList<Modele> &modeles();
// The help under the chips, empty for the templates without one.
QString aide(const QString &cle);
// The lines of a template at the chart's numbers, without amounts.
QList<_LigneSaisie> lignesModele(const QString &cle, const PlanComptable &plan);
// A new empty line: a debit while the debits do not exceed the credits.
_LigneSaisie nouvelleLigne(const QList<_LigneSaisie> &lignes, int decimales);
// The line that balances the entry (none when balanced): on the side that
// is short, the difference, on the carry-forward account in "ouverture".
std::optional<_LigneSaisie> ligneEquilibre(
    const QList<_LigneSaisie> &lignes, int decimales, const QString &modele, const PlanComptable &plan);
// "Débit 100 · Crédit 60 · écart 40" or "… · équilibrée"; the line that
// cannot count when there is one.
QString texteTotaux(const QList<_LigneSaisie> &lignes, int decimales);
constexpr int kLignesMax = 50;
// The note of an entry that touches a cash, bank or Mobile Money account of
// the chart (or one of its sub-accounts): the cash pages follow the
// movements, not the manual entries, so the books and those pages will
// differ by it. Empty for any other entry.
QString noteTresorerie(const QList<_LigneSaisie> &lignes, const PlanComptable &plan);

// The entry as the page holds it: what the person changed of it since the
// page opened is lost when leaving.
struct Brouillon
{
    QString modele, libelle, piece;
    QList<_LigneSaisie> lignes;
    QDate date;
    bool operator==(const Brouillon &) const = default;
};

// The account number a line's field holds: the text typed, trimmed, or the
// number before " · " of a suggestion of the field ("658 · Dépenses de
// fonctionnement"). What is not a number stays as it is, for
// numeroCompteValide to refuse.
QString numeroCompte(const QString &compte);

// Why the entry cannot be saved (label, lines with an amount, each line's
// amount and the totals, accounts, balance), in this order; none when it can.
std::optional<QString> erreurSaisie(const QString &libelle, const QList<_LigneSaisie> &lignes, int decimales);

// The row of ecritures_manuelles: label and piece as typed (trimmed; the
// piece only when not empty), the lines with an amount as decimals of the
// currency.
// Only for lines erreurSaisie took: a line it would refuse is left out.
Json ligneEcriture(const QString &id, const QString &org, const QDate &date, const QString &devise, int decimales,
    const QString &libelle, const QString &piece, const QList<_LigneSaisie> &lignes);

// --- The manual entries tab -----------------------------------------------

// The manual entries of a currency (rows of the bundle's ecr), by
// date_ecriture then cree_le, latest first; unsent first within a day.
QList<Json> ecrituresDevise(const Json &ecr, const QString &devise);
// The ids reversed by any entry, every currency, sent or queued.
QSet<QString> contrePassees(const Json &ecr);
// The reversal of a row, dated that day; its label ("Contre-passation · "
// and the row's) kept within its column's bound.
Json contrePassation(const QString &id, const QString &org, const Json &ecriture, const QDate &date);

} // namespace ecriture_manuelle
