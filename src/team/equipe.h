#pragma once
// Rights checks that speak to the user, and the team's error sentence. The
// pure rights (monRole, peut, voit…) are in core/droits.h, included here.

#include "core/droits.h"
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

// peut(), and when it refuses, the refusal shown in the page of contexte.
bool verifierDroit(QObject *contexte, const Json &org, const QString &action);
// For a custom role: its service days and hours and its per-operation
// ceiling in that currency; false after a message when they refuse.
// Built-in roles always pass.
bool verifierLimites(QObject *contexte, const Json &org, const QString &devise, double montant);

// How a check shows a message in the calling page. The pages library sets
// it at start-up (a transient bar in the page of contexte); without one the
// message goes nowhere and the check still answers.
using Messager = std::function<void(QObject *contexte, const QString &texte)>;
void definirMessager(Messager messager);
void afficher(QObject *contexte, const QString &texte);

} // namespace equipe
