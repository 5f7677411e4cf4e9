#pragma once
// The organisation's alerts in the form the meeting page and its checklist
// read them (member, level, sentence).

#include "base/json.h"
#include "base/lignes.h"
#include "engine/devises.h"
#include "meetings/reunion_modele.h"

namespace reunion {

QList<AlerteReunion> alertesOrg(const VueDonnees &bundle, const InfoDevises *devises);

} // namespace reunion
