#pragma once
// What some pages read or write on the server directly, outside the
// organisation's copy and its queue: the module switches and the conformity
// sheet, the join requests, the deletion of an organisation. Each call
// needs a connection and throws as the backend does.

#include "base/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace serveur_org {

// The rows a module page is drawn from, in one map: "catalogue" (every
// module: code, nom, description, sensible, disponible, ordre; by ordre),
// "actifs" (the organisation's rows {module_code, actif}), "conformite"
// (its conformity sheet: a list of at most one row) and "reglemente"
// ([{reglemente}] of the organisation).
QCoro::Task<Json> lireModules(QString org);
// Switches a module of the organisation on or off.
QCoro::Task<> basculerModule(QString org, QString code, bool actif);
// Saves the conformity sheet (merged on organisation_id), then the
// organisation's "reglemente".
QCoro::Task<> enregistrerConformite(QString org, Json fiche, bool reglemente);

// The organisation's join requests, newest first (at most limite), and the
// ids of those waiting (at most limite).
QCoro::Task<Json> demandesAdhesion(QString org, int limite);
QCoro::Task<Json> demandesEnAttente(QString org, int limite);

} // namespace serveur_org
