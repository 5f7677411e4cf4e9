#pragma once
// The signed-in user as pages see it, and signing out, without reaching the
// backend client themselves.

#include "platform/backend.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace session {

// The signed-in user; nothing when nobody is.
std::optional<Utilisateur> utilisateur();
// Whether the signed-in user joined by a code (an anonymous account).
bool anonyme();
// Ends this device's session, as the backend client does.
QCoro::Task<> deconnecter();

} // namespace session
