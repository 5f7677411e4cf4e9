#pragma once
// What the server would refuse at sync, refused before a gesture is queued:
// a row dated inside its organisation's closed period, or naming a member,
// a loan, a cash box, a fund, a meeting or a tontine cycle that its
// organisation does not hold. Queued, such a gesture would get its receipt
// and its success message, then end among the refused operations while the
// person believes it recorded. Every queueing goes through exiger
// (Local::empilerPlusieurs), whatever page made the operations.

#include "base/json.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

class DonneesAssemblees;

namespace recevable {

using Ids = std::unordered_set<std::string>;

// What the device holds of one organisation.
struct Copie
{
    // The day up to which its accounts stand closed, if any.
    std::optional<QDate> cloture;
    // The ids of the rows it holds, by table ("membres", "credits",
    // "caisses", "fonds", "reunions", "tontines"). A table left out is one
    // the device does not hold: any id passes there, the server judges.
    std::map<std::string, std::shared_ptr<const Ids>, std::less<>> ids;
};

// The organisation's copy, or nullptr when the device holds none (nothing
// can be told: every row passes).
using Copies = std::function<const Copie *(const QString &org)>;

// The sentence refusing the first row of operations (a list, queued
// together, in their order) that the server would refuse: a day
// (mouvements.date_mouvement, ecritures_manuelles.date_ecriture,
// reunions.date_reunion, comptages_caisse.date_comptage) on or before its
// organisation's closing, or unreadable while a period is closed; a
// reference naming no row of its organisation's copy, of its own operation,
// or of an operation before it in the list. A movement without a day takes
// its meeting's (its loan's grant day for a disbursement), else today's, as
// the bundle lays it; the movements an approval request carries are written
// on the day of the approval, today at the earliest. None when all pass.
std::optional<QString> refus(const Json &operations, const Copies &copies, const QDate &aujourdhui);

// The copy a bundle holds: its closing, and the ids of the tables its
// snapshot instantane gives (a list the snapshot lacks is not held).
// fondsBailleurs: the funds of the organisation's donors (their rows'
// "fonds_id"), as the device stores them, or null when it stores none.
Copie copieDe(const DonneesAssemblees &bundle, const Json &instantane, const Json &fondsBailleurs);

// Throws Refus with refus()'s sentence for the copies this run holds in
// memory, as its pages read them (no download, no read of the store: an
// organisation whose copy is not held passes, the server judges).
void exiger(const Json &operations);

} // namespace recevable
