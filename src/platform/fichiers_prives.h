#pragma once
// Files the application keeps for itself (the preferences store, which may
// hold the session's tokens on a machine without a credential service, and
// the files beside it) are readable by their owner only: the folder 0700,
// the files 0600 on POSIX systems. On Windows the user's application-data
// folder is already private to the user, and nothing is changed.

#include <QString>

namespace fichiers_prives {

// Creates the folder and its missing parents, each one owner-only; an
// existing folder is left as it is (it may be shared, e.g. a temporary
// folder named by a test). False when the folder cannot be made.
bool creerDossier(const QString &chemin);

// Creates the file when missing (empty, owner-only from the start, so it is
// never readable by others even for a moment) and makes it owner-only.
// False when that fails.
bool creerFichier(const QString &chemin);

// Makes an existing file owner-only; nothing when it does not exist.
void restreindre(const QString &chemin);

// Makes an existing folder owner-only (0700); nothing when it does not
// exist. Only for a folder that is the application's alone: an earlier
// version made its own folder readable by all.
void restreindreDossier(const QString &chemin);

} // namespace fichiers_prives
