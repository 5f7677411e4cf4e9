#pragma once
// The operations a page queues, one builder per type. A page never writes
// {"type": …} by hand: it calls the builder, which gives every inserted row an
// id made on the device (so that a write whose answer was lost after the
// server applied it is not inserted twice when it is sent again), then hands
// the result to Local::empiler (or PageOrg::empiler).
//
// The table of types (code, French label, which lists of the operation hold
// inserted rows) is the one place that says what each type is; the queue
// labels and the checks of the queue read it.

#include "base/json.h"

#include <QString>
#include <QStringList>

namespace operations {

struct Type
{
    const char *code;
    // The French label of a queued operation of this type.
    QString (*libelle)(const Json &operation);
    // The key of the operation holding its inserted row ("membre", "credit"…)
    // or its list of inserted rows ("mouvements", "recus"…); empty when the
    // type updates a row instead.
    QStringList lignes;
    QStringList listes;
    // Rows the operation may carry or not ("mouvement" of a loan).
    QStringList facultatives = {};
};

// Every type the sync run knows, in a fixed order.
const QList<Type> &types();
// The type of that code, or nullptr for a code this version does not know.
const Type *type(const QString &code);
// The French label of a queued operation (local operations page).
QString libelle(const Json &operation);
// False for what a damaged queue may hold and readers skip: not a map, a
// type or organisation that is not text, a row of the type's table that is
// not a map, a list of inserted rows that is not a list of maps.
bool bienFormee(const Json &operation);

// Gives ligne an id when it has none (or a null one).
Json avecId(Json ligne);

// --- Builders: org is the organisation's id ------------------------------
Json membre(const QString &org, Json ligne);
Json membreMaj(const QString &org, const QString &membreId, Json champs);
Json reunion(const QString &org, Json reunion, Json presences, Json mouvements);
Json mouvements(const QString &org, Json lignes);
Json credit(const QString &org, Json credit, Json mouvement = Json());
Json remboursement(const QString &org, const QString &creditId, Json mouvements, bool solde);
Json orgConfig(const QString &org, Json cfg);
Json orgMaj(const QString &org, Json champs);
Json comptage(const QString &org, Json ligne);
Json caisse(const QString &org, Json ligne);
Json taux(const QString &org, Json ligne);
Json deviseOrg(const QString &org, const QString &devise);
Json recus(const QString &org, Json lignes);
Json recu(const QString &org, Json ligne);
Json preuve(const QString &org, Json ligne);
Json validation(const QString &org, Json ligne);
Json ecriture(const QString &org, Json ligne);

} // namespace operations
