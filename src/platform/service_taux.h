#pragma once
// The exchange-rate service: one GET through the backend client's
// connection.

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace service_taux {

// The body of a 200 answer. No answer: ErreurReseau; any other status:
// Refus("Taux indisponibles pour le moment.").
QCoro::Task<QByteArray> lire(QUrl url, int delaiMs);

} // namespace service_taux
