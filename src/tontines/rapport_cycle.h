#pragma once
// The cycle report: the key figures the cycle page's report card shows, and
// the full report document shared from it. Everything comes from the
// cycle's state; nothing is read from the server.

#include "documents/recu.h"
#include "tontines/tontine.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace tontine {

struct LigneRapport
{
    QString libelle;
    QString valeur;
    bool rouge = false; // in the losses colour
};

// The report card's figure lines, in order, on aujourdhui (today by default).
QList<LigneRapport> lignesRapport(
    const EtatTontine &etat, const QHash<QString, QString> &noms, const QDate &aujourdhui = QDate());
// The report, dated aujourdhui (today by default).
DocNuvra rapportCycle(
    const Json &org, const EtatTontine &etat, const QHash<QString, QString> &noms, const QDate &aujourdhui = {});

} // namespace tontine
