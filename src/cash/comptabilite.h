#pragma once
// The group's double-entry accounts, derived each time they are shown from
// the movements, the effective cancellations and the manual entries: the
// chart of accounts (roles → numbers, the organisation's own numbering kept
// in cfg.plan_comptable), the context the posting rules read, the posting
// rules themselves, the sorted journal, the trial balance, the ledger of one
// account and the statements of one currency.
//
// Every amount is an integer of minor units of one currency (the movement
// amount rounded once, as credits::_u does for the cash pages, so that both
// agree to the unit); currencies are never mixed. Account numbers are texts
// of 2 to 10 digits compared and sorted as text, whose first digit is the
// class. Nothing here is stored: pure functions of the values passed.

#include "base/json.h"
#include "base/lignes.h"
#include "cash/caisse.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class DonneesOrg;

// The chart of accounts of one organisation: the 21 roles in their fixed
// order, each with its account number and label. Built once, never changed.
class PlanComptable
{
public:
    // The roles in table order; the index of a role is its place.
    enum Role {
        Capital,
        Reserves,
        Report,
        Resultat,
        Subventions,
        Emprunts,
        Credits,
        Epargne,
        Solidarite,
        Tontine,
        Attente,
        Banque,
        Mobile,
        Caisse,
        Virements,
        Depenses,
        InteretsPayes,
        Frais,
        Amendes,
        Interets,
        Penalites,
        NombreRoles
    };
    struct Compte
    {
        QString role; // role key ("caisse")
        QString numero; // account number text
        QString libelle; // label
    };

    // The chart of the overrides (whatever cfg.plan_comptable holds): the
    // default chart, each valid override replacing the number (and the label
    // when not empty) of its role. Unknown keys, values that are not maps
    // and numbers that are not 2 to 10 digits are skipped.
    static PlanComptable de(const Json &overrides);
    // The default chart.
    static const PlanComptable &parDefaut();
    // The role keys in table order.
    static const QStringList &clesRoles();
    // The index of a role key, or -1.
    static int indexDe(const QString &role);

    // The 21 roles, in table order.
    const QList<Compte> &roles() const { return m_roles; }
    // Account number → label; a number held by two roles has the later one's.
    const QHash<QString, QString> &libelles() const { return m_libelles; }
    // The account number of a role key (one of the 21).
    QString compte(const QString &role) const;
    const QString &compte(Role role) const { return m_roles[role].numero; }
    // The chart's label of the number, else the label of its class, else
    // "Compte " and the number.
    QString libelle(const QString &numero) const;
    // Every number of the chart once, sorted as text.
    QStringList numeros() const;

private:
    QList<Compte> m_roles;
    QHash<QString, QString> m_libelles;
};

namespace comptabilite {

// An account number: 2 to 10 decimal digits and nothing else.
bool numeroCompteValide(const QString &numero);
// The label of an account class (first digit 1 to 8), empty for others.
QString libelleClasse(QChar premier);

// Lookups by the UTF-8 text of an id, without making a QString per row.
struct HachageVue
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TableTextes = std::unordered_map<std::string, QString, HachageVue, std::equal_to<>>;

// The text of an id as the bundle compares it: a text as it is, any other
// value as its JSON, empty when absent or null.
std::string texteId(Valeur v);

} // namespace comptabilite

// What the posting rules read besides the movement: the chart, the nature
// of each fund, the type of each cash box, the decimals of each currency and
// the members' names.
struct ContexteCompta
{
    PlanComptable plan;
    comptabilite::TableTextes natureFonds; // fund id → nature
    comptabilite::TableTextes typeCaisse; // box id → physique | banque | mobile_money
    caisse::DecimalesDe decimales; // currency code → decimals
    comptabilite::TableTextes noms; // member id → nom_complet

    // From a bundle map (keys cfg, fonds, caisses, m; absent lists count as
    // empty).
    static ContexteCompta depuis(const Json &bundle, caisse::DecimalesDe decimales);
    static ContexteCompta depuis(const DonneesOrg &donnees, caisse::DecimalesDe decimales);

    // The treasury account of a movement: the box's type first, then
    // details.canal when the box is unknown, else cash.
    const QString &tresorerie(Valeur mouvement) const;
};

struct LigneEcriture
{
    QString compte;
    qint64 debit = 0;
    qint64 credit = 0;
    bool operator==(const LigneEcriture &) const = default;
};

// One journal entry: OP (a movement), AN (the reversal of a cancelled
// movement) or OD (a manual entry).
struct Ecriture
{
    QString id;
    // Invalid when the row's date cannot be read: the entry is then in no
    // period (the statements count it, see datesIllisibles).
    QDate date;
    QString devise;
    QString libelle;
    QString journal;
    QList<LigneEcriture> lignes;

    // The sums of the lines, held at the 64-bit limit when they leave it
    // (depasse() then says so).
    qint64 debit() const;
    qint64 credit() const;
    // A side whose sum leaves 64-bit units: the entry cannot balance.
    bool depasse() const;
};

class EcritureVue;

// The journal as it is derived: hundreds of thousands of entries held in a
// few large blocks mapped apart from the heap (memoire_vive::Bloc) instead
// of a few small allocations per entry: the entries in one array, their
// lines in another (each entry a range of them), their ids and labels in
// one text, accounts, currencies and journal codes as places in tables of
// the few distinct ones. Made at each opening of the accounts and gone with
// the page, it is handed back to the system whole when it goes.
//
// Immutable once made; a copy, or a selection of its entries, shares the
// blocks. Reads an entry in place (date(i), ligne(i, k)...) or as a copy
// that owns its texts (operator[], for a row shown).
class JournalComptable
{
public:
    JournalComptable();
    JournalComptable(const QList<Ecriture> &ecritures);
    JournalComptable(std::initializer_list<Ecriture> ecritures);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // A copy of entry i.
    Ecriture operator[](qsizetype i) const;
    Ecriture at(qsizetype i) const { return (*this)[i]; }
    // Every entry as a copy, in order.
    operator QList<Ecriture>() const;

    // Entry i read in place.
    QDate date(qsizetype i) const;
    const QString &devise(qsizetype i) const;
    const QString &journal(qsizetype i) const;
    QString id(qsizetype i) const;
    QString libelle(qsizetype i) const;
    qsizetype nombreLignes(qsizetype i) const;
    LigneEcriture ligne(qsizetype i, qsizetype k) const;
    // Entry i as a view that keeps the blocks alive.
    EcritureVue vue(qsizetype i) const;

    // The entries for which garder(i) holds, in order, sharing the blocks.
    JournalComptable selection(const std::function<bool(qsizetype)> &garder) const;

    struct Stockage;
    struct Selection;
    // What the journal's own readers go through (cash/stockage_journal.h).
    const Stockage *stockage() const { return m_s.get(); }
    const Selection *selectionnees() const { return m_sel.get(); }
    explicit JournalComptable(std::shared_ptr<const Stockage> s, std::shared_ptr<const Selection> sel = {});

private:
    qsizetype place(qsizetype i) const;
    std::shared_ptr<const Stockage> m_s;
    // The places kept in m_s, or none: every entry.
    std::shared_ptr<const Selection> m_sel;
};

// One entry of a journal read where it is held, the journal's blocks kept
// alive while it is: a line of a ledger refers to its entry so, without a
// copy of its texts per line.
class EcritureVue
{
public:
    EcritureVue() = default;
    QDate date() const;
    const QString &devise() const;
    const QString &journal() const;
    QString id() const;
    QString libelle() const;

private:
    friend class JournalComptable;
    std::shared_ptr<const JournalComptable::Stockage> m_s;
    qsizetype m_place = 0;
};

// The totals of one account over a set of entries.
struct SoldeCompte
{
    QString compte;
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 solde() const { return debit - credit; }
    bool operator==(const SoldeCompte &) const = default;
};

// The statements of one currency over one period.
struct EtatsFinanciers
{
    QList<SoldeCompte> charges; // classes 6, and 8 with a debit balance
    QList<SoldeCompte> produits; // classes 7, and 8 otherwise
    QList<SoldeCompte> actif; // at the end date
    QList<SoldeCompte> passif; // at the end date
    qint64 resultat = 0; // income minus charges of the period
    qint64 resultatAnterieur = 0; // of every entry before the period
    // A sum of the entries beyond 64-bit units: the figures held at the
    // limit are not the books' and the statements cannot balance.
    bool depasse = false;
    // Entries of the currency whose date cannot be read: in no period, so
    // the figures miss them.
    qsizetype datesIllisibles = 0;

    // Held at the 64-bit limit when the sum leaves it (depasse() then).
    qint64 totalCharges() const;
    qint64 totalProduits() const;
    qint64 totalActif() const;
    // Liabilities plus both results.
    qint64 totalPassif() const;
    // depasse, or a total beyond 64-bit units.
    bool totauxDepasses() const;
    bool equilibre() const { return !totauxDepasses() && totalActif() == totalPassif(); }
};

// One line of an account's ledger with the running balance after it.
struct LigneGrandLivre
{
    EcritureVue ecriture;
    LigneEcriture ligne;
    qint64 solde = 0;
};

namespace comptabilite {

// Amount → minor units: a number as it is, anything else read as a decimal
// text with a point (0 when unreadable); halves away from zero.
qint64 _u(Valeur valeur, int decimales);
// The calendar date of an ISO date or moment text; 1 January 2000 when
// missing or unreadable.
QDate _date(Valeur valeur);
// The same, nothing when missing or unreadable: the journal places no entry
// on a day the row does not give.
std::optional<QDate> dateLue(Valeur valeur);
// A copy of a map, or an empty map.
Json _m(Valeur valeur);
// The label of an entry derived from a movement: the accounting label of
// its type, the member's name, the first of motive, category and donor.
QString _libelleOperation(Valeur mouvement, const ContexteCompta &contexte);
// The accounting label of a movement type; the type itself when unknown.
QString libelleTypeCompta(const QString &type);

// The lines of one movement, none when it gives no entry.
QList<LigneEcriture> lignesOperation(Valeur mouvement, const ContexteCompta &contexte);

// id of each cancelled movement → the cancellation row that takes effect
// (automatic or validated, never refused; the later one wins).
QHash<QString, Valeur> annulationsEffectives(const Lignes &mouvements);

// The entries of the currency whose date cannot be read.
qsizetype datesIllisibles(const JournalComptable &ecritures, const QString &devise);

// The whole journal, sorted by date (those whose date cannot be read
// first), then OD < OP < AN < others, then the order of building. mouvements: every movement (the bundle's mvTous);
// ecritures: the bundle's manual entries.
JournalComptable ecrituresDu(const Lignes &mouvements, const ContexteCompta &contexte, const Json &ecritures);

// Accounts of the income statement: numbers beginning with 6, 7 or 8.
bool _gestion(const QString &compte);

// Totals per account of the entries of the currency dated on or before au
// (and on or after du when given), sorted by number as text.
QList<SoldeCompte> balance(
    const JournalComptable &ecritures, const QString &devise, const QDate &au, std::optional<QDate> du = std::nullopt);
// Debit minus credit of the account before the date.
qint64 soldeAvant(const JournalComptable &ecritures, const QString &devise, const QString &compte, const QDate &date);
// The lines of the account from du to au, each with the running balance
// that includes every earlier line.
QList<LigneGrandLivre> grandLivre(
    const JournalComptable &ecritures, const QString &devise, const QString &compte, const QDate &au, const QDate &du);
// Income statement and balance sheet of the period du..au.
EtatsFinanciers etatsFinanciers(
    const JournalComptable &ecritures, const QString &devise, const QDate &au, const QDate &du);
// The entries whose debits and credits differ, in list order.
QList<Ecriture> ecrituresDesequilibrees(const JournalComptable &ecritures);

// --- The chart-of-accounts editor -------------------------------------------

// One row of the editor: a role as the chart of the overrides has it.
struct LignePlan
{
    QString role;
    QString numero;
    QString libelle;
    // The overrides hold the role's key ("Modifié (par défaut : " + numeroDefaut + ")").
    bool modifie = false;
    QString numeroDefaut;
};
// The 21 roles of the chart of the overrides, sorted by number as text (two
// roles on one number keep the table's order).
QList<LignePlan> lignesPlan(const Json &surcharges);
// Why a number typed for a role is refused, empty when it is accepted: not
// 2 to 10 digits once trimmed, or the number of another role.
QString erreurNumero(const Json &surcharges, const QString &role, const QString &saisi);
// A copy of the overrides (a map, else an empty one) in which the role holds
// the trimmed number and label (an empty label means the default one).
Json avecCompte(const Json &surcharges, const QString &role, const QString &numero, const QString &libelle);
// A copy of the configuration (a map, else an empty one) whose
// plan_comptable is the overrides; every other key as it was.
Json cfgAvecPlan(const Json &cfg, const Json &surcharges);

} // namespace comptabilite
