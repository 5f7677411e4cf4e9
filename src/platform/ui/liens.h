#pragma once
// Opening an address outside the application (mailto:, tel:, the messaging
// service, web pages) through the system. Tests install their own opener to
// see what would be opened.

#include <QString>
#include <functional>

namespace liens {

// Hands adresse to the system; false when it could not be opened. An empty
// address opens nothing.
bool ouvrir(const QString &adresse);
// Replaces the system's opener (an empty function puts it back).
void definirOuvreur(std::function<bool(const QString &)> ouvreur);

} // namespace liens
