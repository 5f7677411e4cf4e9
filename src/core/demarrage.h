#pragma once
// What a launch does once it has tried to take the store's lock and to open
// the store: go on to the window, or end with a sentence for the user.

#include "platform/instance_unique.h"

#include <QString>
#include <exception>

namespace demarrage {

struct Suite
{
    bool continuer = true;
    // Shown (and printed) before the program ends; empty: nothing to say.
    QString texte;
    // The program's exit code when it ends.
    int code = 0;
};

// verrou: what taking the lock gave; premiereAvertie: with the lock held by
// another process, whether that one received the call to come forward;
// stockage: why the store did not open (null when it opened, or when it was
// not tried).
Suite suite(InstanceUnique::Issue verrou, bool premiereAvertie, const std::exception_ptr &stockage);

} // namespace demarrage
