#pragma once
// What the hub and the financial situation page take from the engines of
// other subsystems (alerts, cash balances, donors' money), gathered in one
// place so that the pages read plain values.

#include "core/donnees_org.h"
#include "engine/devises.h"

#include <QList>
#include <QString>
#include <optional>

namespace hub_donnees {

struct Alerte
{
    QString niveau; // "grave", "attention" or "info"
    QString message;
};

// The organisation's alerts, grave first.
QList<Alerte> alertes(const DonneesOrg &d, const std::optional<InfoDevises> &devises);

// What the organisation's pages compute from its bundle and keep with it,
// made now: the movements' typed columns and their grouping by loan, the
// loans read at the currencies' decimals (2 without a table), the closing's
// columns and the loans by member. The hub prepares each bundle it loads on
// another thread once it is built, so that the page opened from it a moment
// later finds these made (a page opened sooner makes what is not made yet
// itself: it never waits for that thread).
void preparer(const DonneesOrg &d, const std::optional<InfoDevises> &devises);

// Donors' money per currency ({code: {recu, utilise, revenu, rembourse}}).
Json argentBailleurs(Lignes mouvements);

} // namespace hub_donnees
