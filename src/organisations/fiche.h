#pragma once
// The full member sheet: one A4 document with the member's situation,
// identity, position today, estimated share at the closing, punctuality,
// loans, points to follow, the cycle's movements summed per currency and
// listed. Built from the data the member page already loaded; it writes
// nothing and calls no server. Handing it out through the share sheet
// archives it once per member and per day (type "fiche").

#include "core/donnees_org.h"
#include "documents/recu.h"
#include "engine/credits_etat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class InfoDevises;

namespace fiche {

DocNuvra ficheComplete(const Json &org, const DonneesOrg &donnees, const InfoDevises *devises, const QString &membreId,
    const std::optional<QByteArray> &photo);

// The parts, for tests: the loans table and one currency's summary of the
// cycle's movements (none when the member has no movement in it).
BlocDoc blocCredits(const QList<EtatCredit> &etats);
BlocDoc resumeDevise(const Json &mouvementsDuCycle, const QString &devise, int decimales);
BlocDoc tableMouvements(const Json &mouvementsDuCycle, const std::function<int(const QString &)> &decimales);

} // namespace fiche
