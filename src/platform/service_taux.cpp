#include "platform/service_taux.h"

#include "base/erreurs.h"
#include "platform/db.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

QCoro::Task<QByteArray> service_taux::lire(QUrl url, int delaiMs)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(delaiMs);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reponse(
        appli::db().reseau().get(req), [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reponse.get()).waitForFinished();
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statut <= 0)
        throw ErreurReseau(reponse->errorString());
    if (statut != 200)
        throw Refus(QStringLiteral("Taux indisponibles pour le moment."));
    co_return reponse->readAll();
}
