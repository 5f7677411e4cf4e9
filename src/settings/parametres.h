#pragma once
// What the settings screen decides, apart from its widgets: the name and
// the texts it shows, the sign-out warning, and whether the signed-in
// account belongs to the maker's staff.

#include "base/json.h"
#include "platform/backend.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace parametres {

// The display name: the metadata's "nom" as text; empty without a user or a name.
QString nomUtilisateur(const std::optional<Utilisateur> &u);
// The same for the signed-in user.
QString nomUtilisateur();
// The avatar's letter: the upper-cased first character, or "?" for no name.
QString initiale(const QString &nom);

// "Thème … · texte … · animations oui|non".
QString resumeAffichage(const QString &theme, double police, bool animations);

// The body of the sign-out dialog: pending operations first, then the
// invitation-code account, then the plain reminder.
QString texteDeconnexion(int enAttente, bool anonyme);

// "Nuvra v0.26.0 · Velmor" (settings entry) and "Version 0.26.0 (construction 30)".
QString versionCourte();
QString versionLongue();

// The site's account-deletion page and download page (empty without a site).
QString pageSuppression();
QString pageTelechargement();

} // namespace parametres

namespace admin {

// Only the boolean true counts as yes.
bool reponseAdmin(const Json &reponse);
// Asks the backend (10 s) whether the signed-in account is of the maker's
// staff. Never fails: any failure, or any answer other than true, is false.
QCoro::Task<bool> estAdminVelmor();

} // namespace admin
