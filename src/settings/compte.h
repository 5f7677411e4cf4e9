#pragma once
// The account page's rules and backend steps: the display name, the
// password and the deletion of the account with what the device then forgets.

#include "base/json.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace compte {

// The name to save (trimmed), or none when it is empty.
std::optional<QString> nomValide(const QString &saisi);
// The refusal of a new password (typed as is, counted in UTF-16 units),
// empty when it may be sent.
QString erreurMotDePasse(const QString &nouveau, const QString &repete);
// The typed confirmation word, trimmed and in capitals, is "SUPPRIMER".
bool confirmationValide(const QString &saisi);
// The three lines of the deletion dialog, and its warning (empty for none).
QString texteSuppression();
QString avertissementSuppression(int enAttente);
// The message of a failed deletion: the web page's address for a server
// without the procedure, else the usual sentence.
QString messageEchecSuppression(const std::exception_ptr &erreur, const QString &pageSuppression);

// The stored keys an erased account leaves behind: everything but the
// device's own preferences (display and alert choices, the PIN, the device
// label, the locked sections, one-time device flags, the sign-in itself).
QStringList clesDuCompte(const QStringList &cles);

// Saves the name in the sign-in's metadata, then in the user's row of
// "profils" (15 s each); a failure of the first skips the second.
QCoro::Task<> enregistrerNom(QString nom);
// Sets the new password (15 s).
QCoro::Task<> changerMotDePasse(QString motDePasse);
// The backend procedure that deletes the account (30 s).
QCoro::Task<> supprimerSurServeur();
// What the device forgets after a deletion: the store's own erasing, then
// every cache of the account's organisations and members.
QCoro::Task<> effacerDonneesLocales();

} // namespace compte
