#pragma once
// The irregularities of an organisation, computed from its data bundle at
// each render and never stored: loans late or soon due, fines to pay,
// receipts not handed out, absences and late arrivals, meetings below the
// minimum of shares, grave breaches of the rules, incomplete member sheets
// and a gap at the last count of a cash box.

#include "base/json.h"
#include "base/lignes.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DonneesOrg;
class InfoDevises;

// Alert levels, the most severe first: ordering by level sorts by this index.
enum class Niveau { grave = 0, attention = 1, info = 2 };

// The role of the glyph drawn in front of an alert (alertes::nomIcone).
enum class IconeAlerte {
    paiements, // late loan (banknote)
    calendrier, // loan due
    marteau, // fines to pay (gavel)
    courrier, // receipts not handed out (unread mail)
    calendrierOccupe, // absences (calendar with a cross)
    horloge, // late arrivals
    tirelire, // shares below the minimum (piggy bank)
    rapport, // grave breach of the rules (warning sign)
    badge, // incomplete member sheet (identity badge)
    portefeuille, // gap at a cash count (wallet)
};

struct Alerte
{
    std::optional<QString> membreId; // none: about the organisation as a whole
    Niveau niveau = Niveau::info;
    IconeAlerte icone = IconeAlerte::badge;
    QString message;
    bool operator==(const Alerte &) const = default;
};

namespace alertes {

// The device's three switches (all on by default); they hide checks on this
// device only.
struct Interrupteurs
{
    bool echeances = true; // due dates of loans
    bool recus = true; // receipts not handed out
    bool absences = true; // absences, late arrivals, shares below the minimum

    // The switches as the preferences hold them now (Pref).
    static Interrupteurs depuisPreferences();
};

// The alerts of the bundle, sorted by level (grave first; within a level in
// the order the checks made them). devises may be null: every currency then
// has 2 decimals. maintenant is the local moment of the computation.
QList<Alerte> calculerAlertes(
    const Json &donnees, const InfoDevises *devises, const Interrupteurs &interrupteurs, const QDateTime &maintenant);
// The same with the switches of the preferences and the clock's moment.
QList<Alerte> calculerAlertes(const Json &donnees, const InfoDevises *devises);
// The same from the bundle's keys and its movements in effect given apart
// (DonneesOrg's cles() and mouvements(): no copy of the movements).
QList<Alerte> calculerAlertes(const Json &cles, Lignes mouvements, const InfoDevises *devises,
    const Interrupteurs &interrupteurs, const QDateTime &maintenant);
QList<Alerte> calculerAlertes(const Json &cles, Lignes mouvements, const InfoDevises *devises);
// The same over an organisation's bundle, whose loans are read once and kept
// with it (credits::pretsLusDe).
QList<Alerte> calculerAlertes(
    const DonneesOrg &d, const InfoDevises *devises, const Interrupteurs &interrupteurs, const QDateTime &maintenant);
QList<Alerte> calculerAlertes(const DonneesOrg &d, const InfoDevises *devises);
// The alerts of an organisation's bundle now, with the preferences'
// switches: computed once for the bundle, the currency table, the switches
// and the clock's minute, then kept with the bundle, so that the hub and the
// alerts page it opens share one computation.
QList<Alerte> alertesDe(const DonneesOrg &d, const InfoDevises *devises);

// One member's alerts (membreId none: the organisation-wide ones).
struct AlertesMembre
{
    std::optional<QString> membreId;
    QList<Alerte> alertes;
};
// Grouped by member, members in the order of their first alert, each list in
// the input's order.
QList<AlertesMembre> parMembre(const QList<Alerte> &alertes);
// The alerts of one member in that grouping (empty when none).
QList<Alerte> duMembre(const QList<AlertesMembre> &groupes, const QString &membreId);

// A member's badge: an error glyph for any grave alert, else a warning
// glyph for any attention alert; none for no alert or only info alerts.
struct Pastille
{
    enum class Icone { erreur, avertissement };
    Icone icone = Icone::avertissement;
    int taille = 18;
    QColor couleur;
};
std::optional<Pastille> pastille(const QList<Alerte> &alertesMembre);

// grave: the losses colour; attention: the attention colour; info: muted text.
// The icon font's name of an alert's glyph, the same on every page.
QString nomIcone(IconeAlerte i);
QColor couleurNiveau(Niveau niveau);

// Names of the member-sheet fields the incomplete-sheet check reports.
QString nomChamp(const QString &cle);

// What the alerts page shows of an organisation's alerts.
struct VuePage
{
    int toutes = 0; // every alert, whatever the filter
    int graves = 0; // the grave ones among them
    QList<Alerte> organisation; // the visible organisation-wide alerts
    struct Membre
    {
        Json ligne; // the member's row
        QList<Alerte> alertes; // its visible alerts, in the engine's order
    };
    // Members of the bundle holding a visible alert: the most severe first,
    // then by numero.
    QList<Membre> membres;
    bool vide() const { return organisation.isEmpty() && membres.isEmpty(); }
};
// toutes: the engine's alerts; membres: the bundle's members; gravesSeules:
// only the grave alerts are visible. An alert of a member the bundle does
// not hold counts, and shows nowhere.
VuePage vuePage(const QList<Alerte> &toutes, const Json &membres, bool gravesSeules);

} // namespace alertes
