#pragma once
// Following loans without the screen: the loans list (each loan's rank,
// the order, the requests kept in view, the rows), the loan detail (banner,
// terms card, menu, remaining balances, history) and the schedule table's
// cells and statuses.

#include "base/json.h"
#include "base/lignes.h"
#include "engine/credits_etat.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

namespace suivi_credits {

// The meaning a colour carries; the page maps it to the palette.
enum class Teinte { normale, retard, cours, solde, attention, grise };

// ---- Loans list.
// 0 late and not settled, 2 settled, 1 otherwise.
int rang(const EtatCredit &etat);
// A loan counts as settled when its row says so or nothing remains.
bool estSolde(const EtatCredit &etat);
// Sorted by rank, then due date text.
void ordonner(QList<EtatCredit> &etats);
// The requests kept in view: "a_valider", and others (refused) granted
// on or after the day 30 calendar days before today.
Json demandesGardees(const Json &creditsEnAttente, const QDate &aujourdhui);

struct LigneListe
{
    QString id; // loan id (empty for a request)
    QString titre; // member name
    QString sousTitre;
    QString montant; // trailing first line
    Teinte teinteMontant = Teinte::normale;
    std::optional<QString> retard;
    Teinte badge = Teinte::cours;
    bool coche = false; // settled: a check mark
    bool refuse = false; // request refused
};
LigneListe ligneCredit(const EtatCredit &etat, const QString &nom);
// The loan's last day as it stands: the last line of its schedule (changed
// or renewed since the grant), else the day stored at the grant.
QString texteEcheance(const EtatCredit &etat);
LigneListe ligneDemande(const Json &demande, const QString &nom, int decimales);
// "Prêts et créances" / "Crédits", "Nouveau prêt" / "Nouveau crédit".
QString titreListe(const Json &org);
QString libelleNouveau(const Json &org);
QString texteVide();

// ---- Loan detail.
std::optional<QString> banniere(const EtatCredit &etat);
// What the page says when elements of the stored schedule could not be read
// as they stand (a row another client or an older backend wrote): the state
// is made of the lines that could, so what remains due may be wrong.
std::optional<QString> avertissementEcheancier(const EtatCredit &etat);
struct LigneCarte
{
    QString libelle;
    QString valeur;
    bool fort = false;
    Teinte teinte = Teinte::normale;
};
QList<LigneCarte> carte(const EtatCredit &etat);
QString titreEcheancier(const EtatCredit &etat);
// The remaining balances, then "Total".
QList<LigneCarte> reste(const EtatCredit &etat);
struct EntreeMenu
{
    QString valeur;
    QString libelle;
};
// peut: the right check (equipe::peut) of an action.
QList<EntreeMenu> menu(const EtatCredit &etat, const std::function<bool(const QString &)> &peut);
// The movements of the loan, most recent first: label (through libelleType),
// date, amount and whether it is an outflow.
struct LigneHistorique
{
    QString libelle;
    QString date;
    QString montant;
    bool sortie = false;
};
QList<LigneHistorique> historique(
    const EtatCredit &etat, Lignes mouvements, const std::function<QString(const QString &)> &libelleType);
// The same lines, each made when it is read: the loan's movements are
// picked once, their texts made for the rows shown. Reads the rows it was
// given: valid as long as they are.
class Historique
{
public:
    Historique() = default;
    Historique(const EtatCredit &etat, Lignes mouvements, std::function<QString(const QString &)> libelleType);
    qsizetype size() const { return qsizetype(m_lignes.size()); }
    LigneHistorique operator[](qsizetype i) const;

private:
    std::vector<Valeur> m_lignes; // most recent first
    int m_decimales = 2;
    QString m_devise;
    std::function<QString(const QString &)> m_libelleType;
};

// ---- Schedule table.
struct CelluleEch
{
    QStringList textes; // N°, Date, Capital, Intérêt, Payé, Reste, Capital restant, État
    QString statut; // payee, en_retard, a_venir, partielle
    bool resteNul = false;
};
QString libelleStatut(const QString &statut);
Teinte teinteStatut(const QString &statut);
QList<CelluleEch> tableauEcheances(const EtatCredit &etat);
// The same lines, each made when it is read: a table shows a dozen of a
// schedule's hundreds of lines. Holds its own copy of the state.
class LignesEcheances
{
public:
    LignesEcheances() = default;
    explicit LignesEcheances(EtatCredit etat);
    qsizetype size() const { return m_restants.size(); }
    CelluleEch operator[](qsizetype i) const;
    // The lines whose texts are the widest of their column, to size the
    // columns by: the first and last, those of each column's largest and
    // smallest figure, the first with its interest cancelled, and one of
    // each status.
    QList<qsizetype> plusLarges() const;

private:
    struct Chiffres
    {
        qint64 capital = 0, interet = 0, paye = 0, reste = 0;
    };
    Chiffres chiffres(qsizetype i) const;
    QString statut(qsizetype i) const;

    std::optional<EtatCredit> m_etat;
    QList<qint64> m_restants; // capital left after each line
};
std::optional<QString> noteAnnule(const EtatCredit &etat);

// ---- Versions.
QString titreVersion(const Json &version);
QString sousTitreVersion(const Json &version);
QStringList lignesVersion(const Json &version, int decimales, const QString &devise);

// Every version of the loan's schedule the server keeps, newest first.
QCoro::Task<Json> lireVersions(QString credit);

} // namespace suivi_credits
