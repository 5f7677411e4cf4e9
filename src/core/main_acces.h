#pragma once
// What the sign-in, recovery and joining flows check on the device before
// they call the backend. (Module "main": never include from src/main.cpp.)

#include "base/json.h"

#include <QString>

namespace appli {

// The invitation code with every character outside A–Z, a–z and 0–9
// removed; the case is kept.
QString nettoyerCode(const QString &saisie);
// Exactly 10 letters and digits once cleaned.
bool codeValide(const QString &code);
// The address trimmed and lower-cased.
QString nettoyerEmail(const QString &saisie);
// Something, "@", something with a dot, without spaces.
bool emailValide(const QString &email);
// The one-time code without its white space has at least 6 characters.
bool codeUniqueValide(const QString &code);
// The welcome after a join: "Bienvenue dans « org » comme <role>." (no role
// phrase for a custom role).
QString messageBienvenue(const Json &resultat);

} // namespace appli
