#pragma once
// The closing of accounting periods as the accounting page offers it: the
// header of the closing tab, the history of closings and reopenings, the
// first closable day, the day proposed, the refusals before a closing and
// the reopening's motive and bounds. Pure functions of the values passed.

#include "base/json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cloture_periode {

// "Clôturé jusqu'au 31/03/2025 inclus", or "Aucune période clôturée".
QString enTete(const std::optional<QDate> &cloture);

struct LigneHistorique
{
    bool cloture = true; // a closing; a reopening otherwise
    QString titre;
    QString sousTitre; // day, author and motive, the free texts cut for a list
    QString motif; // the whole motive, when the sub-title shows it cut (read in a detail)
};
// The clot rows, latest by "le" first; authors named through noms.
QList<LigneHistorique> historique(const Json &clot, const Json &noms);

// The day after the closed one, or 1 January 2015 when nothing is closed.
QDate premierJour(const std::optional<QDate> &cloture);
// Why no closing can start: operations of the organisation still waiting
// on this device (enAttente: their types, whichever account queued them),
// said with how many of each kind; or everything closed up to today.
std::optional<QString> refusCloture(const QStringList &enAttente, const QDate &premier, const QDate &aujourdhui);
// The last day of the previous month, else today when that falls before
// the first closable day.
QDate jourPropose(const QDate &premier, const QDate &aujourdhui);
// The last day a reopening may keep closed (the day before the closed
// one), none when no day from 1 January 2015 remains: "Tout rouvrir" only.
std::optional<QDate> dernierJourGarde(const QDate &cloture);
// What the page says once the server answered a closing up to demandee
// and the books were downloaded again: the closing date they then show
// (affichee) decides, so the sentence never says what the page's own
// reload contradicts.
QString annonceCloture(const QDate &demandee, const std::optional<QDate> &affichee);
// The same for a reopening that keeps garde closed (none: everything).
QString annonceReouverture(const std::optional<QDate> &garde, const std::optional<QDate> &affichee);
// A reopening needs a motive of at least 5 characters once trimmed.
bool motifValide(const QString &motif);
inline QString messageMotif()
{
    return QStringLiteral("Indique le motif de la réouverture (au moins 5 caractères).");
}

} // namespace cloture_periode
