#pragma once
// A validated meeting as the group reads it afterwards: each member's
// receipt of the meeting, the meeting's report, and the values the meetings
// hub and the meeting's detail page show. Everything here reads the
// organisation's data bundle and returns values; the pages only lay them out.

#include "base/json.h"
#include "base/lignes.h"
#include "cash/caisse.h"
#include "documents/recu.h"
#include "engine/devises.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace reunions {

// The decimals of a currency: the table's, 2 when it has none or is absent
// (caisse::decimalesDe).
using Decimales = caisse::DecimalesDe;

// Where one meeting stands in time, to split the movements into those
// before it and those up to it. A movement of a meeting counts by that
// meeting's number (a queued one by its provisional number), never by its
// date; a movement outside any meeting counts by its date, strictly before
// the meeting's day: one dated on the meeting's own day is in neither set.
class _Moment
{
public:
    _Moment(Json reunion, const Json &reunions);
    bool avant(Valeur mouvement) const;
    bool jusqua(Valeur mouvement) const;

private:
    Json m_reunion;
    QString m_id;
    QString m_date;
    std::optional<qint64> m_numero;
    QHash<QString, qint64> m_numeros;
};

// currency → sum of montant, currencies in order of first appearance.
Json _somme(Lignes lignes);
// Savings less withdrawals of one member, whatever the currency.
double _epargne(Lignes lignes, const QString &membreId);
// "14:30" of 14:30 or 14:30:00; empty when absent or too short.
QString _heure(const Json &valeur);
// "reunion|<meeting id>|<member id>": the receipt's archive key.
QString cleRecuReunion(const Json &reunion, const Json &membre);
// "12-3" for member 3 at meeting 12.
QString numeroRecu(const Json &reunion, const Json &membre);
// The label of an attendance status, the code itself when it has none.
QString libelleStatut(const QString &code);
// The label, empty when the code has none.
QString libelleStatutConnu(const QString &code);
// The active modules of the bundle (the defaults when none is stored).
QStringList modules(const VueDonnees &bundle);
// "15/03/2025", then " à 14:30" when the meeting has an hour.
QString dateEtHeure(const Json &reunion);

// --- One meeting inside the bundle -------------------------------------------------
// The meeting row of that id; null when the bundle has none.
Json reunionDe(const VueDonnees &bundle, const QString &reunionId);
// The movements of the meeting, in the bundle's order.
Json mouvementsDe(const VueDonnees &bundle, const QString &reunionId);
// The rows of one type among them, of one member when given.
Json duType(const Json &mouvements, const QString &type, const QString &membreId = {});
// member id → status of the meeting's attendance rows (the last row wins).
QHash<QString, QString> presencesDe(const VueDonnees &bundle, const QString &reunionId);
// The members with an attendance row at the meeting, in the bundle's order,
// inactive ones included.
Json membresDe(const VueDonnees &bundle, const QString &reunionId);
// Whether the meeting's shares are counted (module epargne, an active rule
// with a share value above 0).
bool partsUtilisees(const VueDonnees &bundle);

// --- Documents ---------------------------------------------------------------------
DocNuvra recuReunion(
    const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const Json &reunion, const Json &membre);
DocNuvra ficheReunion(const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const Json &reunion);
// The receipts archived with the meeting at its validation: one per member
// with an attendance row at the meeting; none when the meeting is not in the
// bundle.
QList<DocNuvra> recusAArchiver(
    const Json &org, const VueDonnees &bundle, const InfoDevises *devises, const QString &reunionId);
// Whether the member's receipt of the meeting was handed out.
bool recuEnvoye(const VueDonnees &bundle, const Json &reunion, const Json &membre);

// --- The detail page -----------------------------------------------------------------
// "5 présent(s) · 1 en retard · 0 excusé(s) · 0 malade(s) · 2 absent(s)".
QString comptesPresences(const QHash<QString, QString> &presences);
// One line of a currency section of the summary.
struct LigneResume
{
    QString libelle;
    double valeur = 0;
    bool fort = false;
    bool perte = false; // a loss: "− " before a value above 0, losses colour
    bool rouge = false; // losses colour only
};
struct SectionResume
{
    QString devise;
    QString titre; // "En CDF (monnaie principale)"
    QList<LigneResume> lignes;
};
QList<SectionResume> resume(const VueDonnees &bundle, const QString &reference, const QString &reunionId);
// One cash box of the cash control.
struct LigneCaisse
{
    QString cle;
    QString libelle;
    QString devise;
    double attendu = 0;
    std::optional<double> compte;
    enum Genre { Juste, Excedent, Manque } genre = Juste;
    double ecart = 0; // counted less expected
    QString justification; // " · " + the text, or " · à justifier"
};
QList<LigneCaisse> controleCaisse(const Json &reunion);
// "Membres · 1 reçu(s) envoyé(s) sur 8. Touche le nom pour la fiche, l'icône pour le reçu."
QString titreMembres(int envoyes, int total);
// The second line of a member's row on the detail page.
QString detailMembre(const VueDonnees &bundle, const QString &reunionId, const QString &membreId, const QString &statut,
    const Decimales &dec);

// --- The meetings hub ----------------------------------------------------------------
struct LigneHistorique
{
    QString id;
    QString titre; // "Réunion n° 12", " · en attente d'envoi" when queued
    QString sousTitre; // date, hour, "6 présent(s) sur 8"
    QString epargne; // per-currency savings of the meeting
};
// Newest first: the queued meetings (at the end of reun) come first.
QList<LigneHistorique> historique(const VueDonnees &bundle, const Decimales &dec);
// "À faire à la prochaine réunion" with " (date)"; none without tasks.
struct CarteProchaine
{
    QString titre;
    QString taches;
};
std::optional<CarteProchaine> prochaineReunion(const VueDonnees &bundle);
// The active members, in the bundle's order.
Json membresActifs(const VueDonnees &bundle);
// "12 500,00 CDF · 3 part(s)" of an active member; empty without module epargne.
QString ligneEpargneMembre(const VueDonnees &bundle, const QString &reference, const QString &membreId,
    const Decimales &dec, const Json &parts);

// One shortcut chip of the hub.
struct Raccourci
{
    QString texte;
    QString page; // the page's name in the registry
    QString rubrique; // protected section; empty: opened directly
    bool toujours = false;
    bool alerte = false; // its icon in the losses colour
};
// The page name of the "Dépense" chip, which opens the expense dialog.
inline constexpr const char *raccourciDepense = "Depense";
// The chips in their order, each under its condition (modules, visible
// sections). alertes: the alerts that are not info; aEnvoyer: receipts of
// the archive not yet handed out.
QList<Raccourci> raccourcis(const Json &org, const VueDonnees &bundle, int alertes, int aEnvoyer);
// Rows of the archive without envoye_le.
int recusAEnvoyer(const VueDonnees &bundle);

} // namespace reunions
