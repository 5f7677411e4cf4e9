#pragma once
// The request key of the calls that create something on the server (a
// cycle, a designation, an attestation, an invitation…). The server keeps
// the first answer of each key: a call sent again after its answer was lost
// gets that answer and creates nothing more. The key stays the same for
// the same request (account, procedure and parameters) until one of its
// calls succeeds or the server refuses it; the next request, even an
// identical one, gets a new key. The keys under way are kept in the store
// ("requetes"), so a retry after the program was closed or killed while the
// answer was lost still gets the first answer.

#include "base/json.h"

#include <QString>
#include <QStringList>

namespace requetes {

// The name of the parameter that carries the key.
inline constexpr const char *kParametre = "p_requete";

// The procedures that create something, or whose repeat would do the work
// twice (a second code, a second history line).
const QStringList &proceduresCreatrices();
bool creatrice(const QString &procedure);

// The key of the request: a new one the first time (written to the store
// before it is given), the same one while the request has not succeeded,
// across restarts. Empty for a procedure that creates nothing.
QString cle(const QString &procedure, const Json &parametres);
// The request succeeded, or the server refused it: the next identical one
// is a new request.
void aboutie(const QString &procedure, const Json &parametres);
// How long a key under way is kept for a retry.
inline constexpr int kJoursGardee = 30;
// The parameters with the request's key added (unchanged for a procedure
// that creates nothing).
Json avecCle(const QString &procedure, Json parametres);

} // namespace requetes
