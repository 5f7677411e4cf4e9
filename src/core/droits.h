#pragma once
// Rights of the signed-in person in one organisation. Every check is a pure
// function of the organisation row a page holds (its mon_role, and for a
// custom role its permissions, limites and role_nom): no store, no network,
// so every layer can ask offline and at every build. The server checks
// rights, ceilings and service hours again on its side.

#include "base/json.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace equipe {

// Role code of the user; absent or null counts as the owner.
QString monRole(const Json &org);
// Display name of the user's role ("Rôle sur mesure" for a custom role
// without a name, the code itself for an unknown code).
QString nomMonRole(const Json &org);

// Whether the user may perform the action / see the section.
bool peut(const Json &org, const QString &action);
bool voit(const Json &org, const QString &section);

// A copy of the value when it is a map, else an empty map: a missing or
// malformed permissions/limites/plafonds grants nothing.
Json _carte(const Json &valeur);

// The built-in roles, code and label, in display order.
const QList<QPair<QString, QString>> &rolesIntegres();
// The built-in rights: each action with the built-in roles that hold it
// (the owner holds every action; custom roles are judged by their own map).
const QList<QPair<QString, QStringList>> &droitsIntegres();

// peut(), and when it refuses, the refusal shown in the page of contexte.
bool verifierDroit(QObject *contexte, const Json &org, const QString &action);
// The same refusal as a sentence (for a dialog that says it in its own
// line); none when the role allows the action.
std::optional<QString> refusDroit(const Json &org, const QString &action);

// How a check shows a message in the calling page. The pages library sets
// it at start-up (a transient bar in the page of contexte); without one the
// message goes nowhere and the check still answers. It is a function so the
// rights stay below every widget.
using Messager = std::function<void(QObject *contexte, const QString &texte)>;
void definirMessager(Messager messager);
void afficher(QObject *contexte, const QString &texte);

} // namespace equipe
