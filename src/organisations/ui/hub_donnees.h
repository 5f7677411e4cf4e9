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

// Donors' money per currency ({code: {recu, utilise, revenu, rembourse}}).
Json argentBailleurs(Lignes mouvements);

} // namespace hub_donnees
