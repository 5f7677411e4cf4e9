#pragma once
// What the server would refuse at sync, refused before a gesture is queued:
// a row dated inside its organisation's closed period, or naming a row its
// organisation does not hold, by the rules the contract declares
// (base/contrat_donnees.h). Queued, such a gesture would get its receipt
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
#include <unordered_map>
#include <unordered_set>

class DonneesAssemblees;

namespace recevable {

using Ids = std::unordered_set<std::string>;
// Rows by id (the columns a rule reads of them).
using Lignes = std::unordered_map<std::string, Json>;

// What the device holds of one organisation.
struct Copie
{
    // The day up to which its accounts stand closed, if any.
    std::optional<QDate> cloture;
    // The ids of the rows it holds, by the table a reference names
    // ("membres", "credits", "caisses", "fonds", "reunions"). A table left
    // out is one the device does not hold: any id passes there, the server
    // judges.
    std::map<std::string, std::shared_ptr<const Ids>, std::less<>> ids;
    // The rows a rule reads, by table: a meeting's day (its presences are
    // held by it), a loan's schedule and the columns it freezes.
    std::map<std::string, std::shared_ptr<const Lignes>, std::less<>> lignes;
};

// The organisation's copy, or nullptr when the device holds none (nothing
// can be told: every row passes).
using Copies = std::function<const Copie *(const QString &org)>;

// The sentence refusing the first row of operations (a list, queued
// together, in their order) that the server would refuse, by the contract's
// declarations (base/contrat_donnees.h), read here and nowhere else: the
// closed-period day of its table (contrat::colonneJour) on or before its
// organisation's closing, or unreadable while a period is closed; a row
// held by a parent (contrat::parent: presences by their meeting) whose
// parent's day is closed; a change of a column a closed schedule line
// freezes (Table::echeancier, figees); a reference (contrat::references)
// naming no row of its organisation's copy, of its own operation, or of an
// operation before it in the list. A movement without a day takes the day
// of the row its operation inserts with it (the meeting, the loan), else
// today's, as the bundle lays it; the movements an approval request
// carries are written on the day of the approval, today at the earliest.
// None when all pass.
std::optional<QString> refus(const Json &operations, const Copies &copies, const QDate &aujourdhui);

// The copy a bundle holds: its closing, and the ids and rows of the tables
// its snapshot instantane gives (a list the snapshot lacks is not held).
// fondsBailleurs: the funds of the organisation's donors (their rows'
// "fonds_id"), as the device stores them, or null when it stores none.
Copie copieDe(const DonneesAssemblees &bundle, const Json &instantane, const Json &fondsBailleurs);

// Throws Refus with refus()'s sentence for the copies this run holds in
// memory, as its pages read them (no download, no read of the store: an
// organisation whose copy is not held passes, the server judges).
void exiger(const Json &operations);

} // namespace recevable
