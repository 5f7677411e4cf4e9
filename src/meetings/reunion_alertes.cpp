/*
 * Reshapes the alerts computed by alertes::calculerAlertes, keeping their order; an alert without
 * a member gets an empty member id.
 */
#include "meetings/reunion_alertes.h"

#include "meetings/alertes.h"

namespace reunion {

QList<AlerteReunion> alertesOrg(const VueDonnees &bundle, const InfoDevises *devises)
{
    QList<AlerteReunion> r;
    for (const Alerte &a : alertes::calculerAlertes(bundle.cles, bundle.mv, devises))
        r.append(AlerteReunion{a.membreId.value_or(QString()), int(a.niveau), a.message});
    return r;
}

} // namespace reunion
