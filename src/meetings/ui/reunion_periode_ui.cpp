/*
 * Loads the organisation's data to look for a closed period that refuses a date, showing the
 * refusal if one comes back.
 */
#include "meetings/ui/reunion_periode_ui.h"

#include "core/donnees_org.h"
#include "pages/messages.h"
#include "cash/reunion_periode.h"

#include <QPointer>
#include <QWidget>

namespace compta_ui {

QCoro::Task<bool> verifierPeriode(QWidget *contexte, Json org, QDate date)
{
    // contexte may be destroyed during the co_await; garde then reads null.
    QPointer<QWidget> garde(contexte);
    auto chargement = DonneesOrg::charger(std::move(org));
    const DonneesOrg d = co_await std::move(chargement);
    const std::optional<QString> refus = refusPeriode(d.cles(), date);
    if (!refus)
        co_return true;
    if (garde)
        appli::msg(garde, *refus);
    co_return false;
}

} // namespace compta_ui
