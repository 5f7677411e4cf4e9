#pragma once
// The closed-period check a page runs before recording a dated change.

#include "base/json.h"

#include <QDate>
#include <qcoro/qcorotask.h>

class QWidget;

namespace compta_ui {

// True when date may be recorded; otherwise tells why over contexte (when it
// is still shown) and answers false. A failure to load the organisation's
// data reaches the caller.
QCoro::Task<bool> verifierPeriode(QWidget *contexte, Json org, QDate date);

} // namespace compta_ui
