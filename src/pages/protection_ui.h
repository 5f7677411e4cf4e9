#pragma once
// Opening a protected section: the dialog that asks for the organisation's
// protection code, or the account password when it has none.

#include "base/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;
namespace ui {
class Page;
}

namespace protection {

// Pushes page (taken by the navigator, or deleted when the check fails)
// after the check when the section is locked on this device or toujours is
// true; completes when the page closes, or at once when the check fails.
QCoro::Task<> ouvrirProtege(QWidget *contexte, Json org, QString rubrique, ui::Page *page, bool toujours = false);

// True when the organisation was unlocked less than 300 seconds ago (unless
// forcer), or when the code or password typed now is right.
QCoro::Task<bool> verifierAdmin(QWidget *contexte, Json org, QString titre, bool forcer = false);

// Asks the account password again; true when it is right, or when the
// account has no e-mail to check it with.
QCoro::Task<bool> confirmerMotDePasse(QWidget *contexte, QString message);

} // namespace protection
