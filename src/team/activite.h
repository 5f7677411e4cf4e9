#pragma once
// What one person of the team has recorded, read from the organisation's
// movements: how many operations, of which types, and the newest of them.

#include "base/json.h"
#include "base/lignes.h"

#include <QList>
#include <QPair>
#include <QString>

namespace equipe {

struct Activite
{
    int total = 0;
    // Each type with its count, in the order the types first appear among
    // the operations, newest first.
    QList<QPair<QString, int>> parType;
    // The newest operations (at most limite), newest first; those without
    // cree_le (still waiting to be sent) last.
    Json lignes = Json::array();
};

// The operations of the team row's user_id among tous (the bundle's mvTous),
// or among effectifs (mv) when tous is not a list. None without a user_id.
Activite activite(Lignes tous, Lignes effectifs, const Json &ligneEquipe, int limite = 200);
// A movement type for reading: its underscores as spaces.
QString typeLisible(const QString &type);
// The line of an operation: type, " · ", the amount as stored, the currency.
QString titreOperation(const Json &mouvement);
// When it was recorded: cree_le (else date_mouvement), its first "T" as a
// space, cut before its first ".".
QString momentOperation(const Json &mouvement);

} // namespace equipe
