#pragma once
// The renewal of an interest-only loan, for the loan detail's menu: the
// dialog "Renouveler le prêt" chooses how many periods to add, then the
// schedule change page shows the proposed lines for review and saving.

#include "base/json.h"
#include "engine/credits_etat.h"

#include <qcoro/qcorotask.h>

class QWidget;

// True when a new version of the schedule was saved (the caller reloads).
QCoro::Task<bool> renouveler(QWidget *contexte, Json org, EtatCredit etat);
