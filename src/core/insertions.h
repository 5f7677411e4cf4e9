#pragma once
// The rows the program inserts on the server directly, outside the queue
// (a custom role, a donor, a report to donors, a tester's notice, a savings
// goal, a decision). Each row carries its id, made on the device once per
// gesture or form and kept across its retries: a row sent again after its
// answer was lost is the same row, and the server, which makes no id for
// a client's insert, keeps it once. The queue's operations get theirs from
// operations::avecId.

#include "base/json.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace insertions {

// The tables inserer() writes, the one list of the program's direct
// inserts (its test sends a row of each twice).
const QStringList &tables();

// Throws ErreurBackend with its table's contract sentence
// (contrat::refusLigne: an unknown column, a cell of the wrong kind, a
// required one missing, a text over its bound…) for a row the program
// writes outside the queue, before anything is sent: the same refusal, in
// the same form, as the server's, so that the page shows it where the
// person typed. changement: a change of a row that exists (the cells given
// are judged, nothing is required). A table the contract does not declare
// is left to the server.
void exiger(const QString &table, const Json &ligne, bool changement = false);

// Changes the cells champs of the row id of table, judged by exiger first.
QCoro::Task<Json> modifier(QString table, Json champs, QString id);

// Inserts ligne, which carries its id, into table (one of tables()): a row
// already there under that id is left as it is, so sending it again
// creates nothing twice. With colonnes, gives the row as the server holds
// it in a list of one (read back by its id when it was already there);
// without, an empty list. delaiMs: the request's transfer time-out (0: the
// client's). Throws Erreur for a row without an id or a table outside
// tables(), and exiger's refusal, before anything is sent.
QCoro::Task<Json> inserer(QString table, Json ligne, QString colonnes = {}, int delaiMs = 0);

} // namespace insertions
