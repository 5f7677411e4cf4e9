#pragma once
// Rights of the signed-in person in one organisation. Every check is a pure
// function of the organisation row a page holds (its mon_role, and for a
// custom role its permissions, limites and role_nom): no store, no network,
// so pages can call them offline and at every build. The server checks
// rights, ceilings and service hours again on its side.

#include "core/roles_integres.h"
#include "base/erreurs.h"
#include "base/json.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <exception>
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

// peut(), and when it refuses, the refusal shown in the page of contexte.
bool verifierDroit(QObject *contexte, const Json &org, const QString &action);
// For a custom role: its service days and hours and its per-operation
// ceiling in that currency; false after a message when they refuse.
// Built-in roles always pass.
bool verifierLimites(QObject *contexte, const Json &org, const QString &devise, double montant);

// The sentence a page shows for an error it caught (horsligne::lisible).
QString messageErreur(const std::exception &erreur);
QString messageErreur(const std::exception_ptr &erreur);

// A copy of the value when it is a map, else an empty map: a missing or
// malformed permissions/limites/plafonds grants nothing.
Json _carte(const Json &valeur);

// The built-in rights: each action with the built-in roles that hold it
// (the owner holds every action; custom roles are judged by their own map).
const QList<QPair<QString, QStringList>> &droitsIntegres();

// How a check shows a message in the calling page. The pages library sets
// it at start-up (a transient bar in the page of contexte); without one the
// message goes nowhere and the check still answers.
using Messager = std::function<void(QObject *contexte, const QString &texte)>;
void definirMessager(Messager messager);
void afficher(QObject *contexte, const QString &texte);

} // namespace equipe
