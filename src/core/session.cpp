/*
 * Holds no state: each call asks the backend client afresh.
 */
#include "core/session.h"

#include "platform/db.h"

namespace session {

std::optional<Utilisateur> utilisateur()
{
    return appli::db().utilisateur();
}

bool anonyme()
{
    const std::optional<Utilisateur> u = utilisateur();
    // With nobody signed in this is false.
    return u && u->anonyme;
}

QCoro::Task<> deconnecter()
{
    auto t = appli::db().deconnecter();
    co_await std::move(t);
}

} // namespace session
