#pragma once
// The words of the movement ledger: the French label of each movement type,
// and the label of one movement row as the operations journal shows it.
// Every page or report that names a movement type looks it up here.

#include "base/json.h"

#include <QList>
#include <QPair>
#include <QString>

namespace journal {

// The 25 movement types with their labels, in display order.
const QList<QPair<QString, QString>> &libellesTypes();
// The label of a type code; empty when the code is not in the table (each
// caller then applies its own fallback).
QString libelleType(const QString &type);

// The row's details when they are a map, else an empty map.
Json _det(const Json &ligne);

// The label of one movement row, first rule that applies:
// "Demande d'annulation" for a cancellation request; "Annulation refusée" /
// "Annulation validée" for a validation (refused when details.refuse is not
// null); then details.categorie, then details.motif, then the type's label,
// then the type code itself.
QString _libelle(const Json &ligne);

} // namespace journal
