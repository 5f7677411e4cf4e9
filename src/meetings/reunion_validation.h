#pragma once
// What the validation of a meeting writes: the meeting's one operation and
// the archive of its members' receipts, queued together in one write of the
// store. A program stopped at any moment then leaves either both or
// neither: never a validated meeting without its archive, nor an archive
// queued twice.

#include "base/json.h"
#include "base/lignes.h"
#include "engine/devises.h"

#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace reunion_validation {

// The operations of one validation, in their order: the meeting's, then
// "recus" with the archive rows (not sent) of the receipt of every member
// with an attendance row at the meeting; the meeting's alone when there is
// none. apres: the bundle with the meeting's operation laid over it (the
// receipts are those of the meeting as it will show).
Json operations(const Json &org, const VueDonnees &apres, const InfoDevises *devises, Json operationReunion);

// Builds them on the organisation's bundle with the meeting laid over it,
// and queues them as one step and one write (Local::empilerPlusieurs).
// Throws, with nothing queued, when the bundle cannot be had or the store
// refuses the write.
QCoro::Task<> enregistrer(Json org, Json operationReunion, std::optional<InfoDevises> devises);

// The sentence for a validation that could not be checked or queued; the
// entries stay on the page.
QString messageEchec(const std::exception_ptr &erreur);

} // namespace reunion_validation
