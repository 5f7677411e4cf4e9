/*
 * Sends a single GET and turns its reply into either the body or an exception.
 */
#include "platform/service_taux.h"

#include "base/erreurs.h"
#include "platform/db.h"
#include "platform/reseau_module.h"

QCoro::Task<QByteArray> service_taux::lire(QUrl url, int delaiMs)
{
    reseau_module::Demande d;
    d.methode = QByteArrayLiteral("GET");
    d.url = std::move(url);
    d.delaiTransfertMs = delaiMs;
    const reseau_module::Reponse reponse = co_await appli::db().transmettre(std::move(d));
    // Tested first: a status of 0 also differs from 200 and would otherwise surface as Refus.
    if (reponse.statut <= 0)
        throw ErreurReseau(reponse.texteErreur);
    if (reponse.statut != 200)
        throw Refus(QStringLiteral("Taux indisponibles pour le moment."));
    co_return reponse.corps;
}
