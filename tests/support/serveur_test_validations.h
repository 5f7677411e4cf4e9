#pragma once
// The second person, held by the test server as the backend holds it: the
// gates of the validation requests and of the movements, beside the
// procedures of schema_validations.cpp. Each rule is the program's own
// function (team/validations.h, cash/journal.h), so that what the program
// queues and what the server takes never drift apart.

#include "support/serveur_test.h"

namespace serveur_test {

// A request written (insert, upsert, update) whose stated amount is not
// what its movements take out (validations::refusMontantDemande) is
// refused; a write that leaves its amount, currency and movements as they
// were is not judged.
Porte porteValidations(const ServeurTest &s);
// A movement written directly (not by a procedure: an approval records
// what the second person accepted) that is an outflow at the group's
// threshold outside a meeting (validations::mouvementAValider: a
// reunion_id counts only when it names an open meeting of its organisation
// on the movement's own day, one locked before taking no new movement); a
// cancellation asked in another person's name, or marked automatic while
// someone else could approve it (journal::refusAutomatique); a decision on
// a cancellation by the person who asked it (journal::propreDemande). A
// write that leaves the cells a rule reads as they were is not judged by it.
Porte porteMouvements(const ServeurTest &s);

} // namespace serveur_test
