#pragma once
// The request key of the calls that create something on the server (a
// cycle, a designation, an attestation, an invitation…). The server keeps
// the first answer of each key: a call sent again after its answer was lost
// gets that answer and creates nothing more. The key stays the same for
// the same request (procedure and parameters) until one of its calls
// succeeds; the next request, even an identical one, gets a new key.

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

// The key of the request: a new one the first time, the same one while
// the request has not succeeded. Empty for a procedure that creates
// nothing.
QString cle(const QString &procedure, const Json &parametres);
// The request succeeded: the next identical one is a new request.
void aboutie(const QString &procedure, const Json &parametres);
// The parameters with the request's key added (unchanged for a procedure
// that creates nothing).
Json avecCle(const QString &procedure, Json parametres);

} // namespace requetes
