#pragma once
// The rules of the security and synchronisation pages, apart from their widgets.

#include "base/json.h"

#include <QDateTime>
#include <QString>

namespace securite {

// Exactly four decimal digits "0"–"9".
bool codeValide(const QString &code);
// The sentence of the password check when a section loses its protection.
QString texteRetraitProtection(const QString &libelle);
// The line of "Déjà en place" about the connection to the server, as it is:
// encrypted only when the backend's address is https.
QString ligneConnexion(const QString &adresseServeur);
bool connexionChiffree(const QString &adresseServeur);

} // namespace securite

namespace synchronisation {

// The status row: "<p> opération(s) en attente d'envoi" or "Tout est envoyé au serveur".
QString titreStatut(int enAttente);
// "Dernière mise à jour …" after the last refresh of this run (null: none yet).
QString sousTitreStatut(const QDateTime &derniere);
// "<r> opération(s) refusée(s) par le serveur".
QString titreRefus(int refusees);

// A stored ISO 8601 date as "dd/MM HH:mm" in local time; empty when absent or unreadable.
QString heure(const Json &valeur);
// The reason of a refused operation, "inconnue" without one.
QString raison(const Json &operation);
// For a refused row that could not be read back as it was stored: "Texte
// enregistré : " and that text (its first plafond characters, then "…"),
// breakable after each comma; empty for any other operation.
QString texteStocke(const Json &operation, int plafond = 600);
// The sent list as shown: newest first, at most plafond entries.
Json envoyesAffiches(const Json &envoyes, int plafond = 100);

} // namespace synchronisation
