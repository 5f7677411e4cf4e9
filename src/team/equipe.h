#pragma once
// The custom roles' limits, checked where an amount is known. The rights
// (monRole, peut, voit, verifierDroit…) are in core/droits.h, included here.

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
#include <optional>

namespace equipe {

// For a custom role: its service days and hours and its per-operation
// ceiling in that currency; false after a message when they refuse.
// Built-in roles always pass.
bool verifierLimites(QObject *contexte, const Json &org, const QString &devise, double montant);
// The same check as a sentence, shown by a form that stays open; none
// when the limits allow it.
std::optional<QString> refusLimites(const Json &org, const QString &devise, double montant);

} // namespace equipe
