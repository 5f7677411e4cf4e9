#include "meetings/reunion_alertes.h"

namespace reunion {

QList<AlerteReunion> alertesOrg(const Json &, const InfoDevises *)
{
    return {};
}

} // namespace reunion
