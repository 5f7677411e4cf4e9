// The network module (see reseau_module.h): the only source that uses the
// toolkit's network library.
#include "platform/reseau_module.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <memory>
#include <utility>

namespace {

using Genre = ErreurReseau::Genre;

Genre genreDe(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return Genre::Refus;
    case QNetworkReply::HostNotFoundError: return Genre::Nom;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure: return Genre::Coupure;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return Genre::Delai;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError: return Genre::AucuneConnexion;
    default: return Genre::Autre;
    }
}

// An error whose answer came (4xx, 5xx) rather than a failed transport.
bool estReponseHttp(QNetworkReply::NetworkError e, int statut)
{
    if (statut <= 0)
        return false;
    if (e == QNetworkReply::NoError)
        return true;
    return int(e) >= 200 && e != QNetworkReply::ProtocolFailure;
}

reseau_module::Reponse lireReponse(QNetworkReply *r)
{
    reseau_module::Reponse reponse;
    reponse.statut = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError erreur = r->error();
    reponse.recue = estReponseHttp(erreur, reponse.statut);
    if (!reponse.recue) {
        reponse.genre = genreDe(erreur);
        reponse.texteErreur = r->errorString();
        return reponse;
    }
    reponse.corps = r->readAll();
    for (const auto &p : r->rawHeaderPairs())
        reponse.entetes.append(p);
    return reponse;
}

QObject *creerClient(QObject *proprietaire)
{
    return new QNetworkAccessManager(proprietaire);
}

void envoyer(QObject *client, const reseau_module::Demande &d, std::function<void(const reseau_module::Reponse &)> fini)
{
    QNetworkRequest req(d.url);
    for (const auto &[nom, valeur] : d.entetes)
        req.setRawHeader(nom, valeur);
    const int delai = d.delaiTransfertMs > 0 ? d.delaiTransfertMs : 120000;
    req.setTransferTimeout(delai);
    auto *reseau = static_cast<QNetworkAccessManager *>(client);
    QNetworkReply *r = reseau->sendCustomRequest(req, d.methode, d.corps);
    // The transfer time-out only measures silence: each byte of a trickled
    // answer starts it again. The bound of the whole request is its own
    // timer, started with the request (connecting included).
    auto *echeance = new QTimer(r);
    echeance->setSingleShot(true);
    QObject::connect(echeance, &QTimer::timeout, r, [r] {
        if (r->isRunning())
            r->abort();
    });
    echeance->start(delai);
    // Called once: at the end of the reply, or at its destruction when it
    // never ended (the caller's wait would otherwise never end).
    auto appel = std::make_shared<std::function<void(const reseau_module::Reponse &)>>(std::move(fini));
    QObject::connect(r, &QNetworkReply::finished, r, [r, appel] {
        if (!*appel)
            return;
        const auto f = std::exchange(*appel, {});
        r->deleteLater();
        f(lireReponse(r));
    });
    QObject::connect(r, &QObject::destroyed, [appel] {
        if (!*appel)
            return;
        reseau_module::Reponse coupee;
        coupee.genre = Genre::Coupure;
        coupee.texteErreur = QStringLiteral("Connexion fermée");
        std::exchange(*appel, {})(coupee);
    });
}

void couperRequetes(QObject *client)
{
    const auto enCours = client->findChildren<QNetworkReply *>();
    for (QNetworkReply *r : enCours)
        r->abort();
}

QObject *ecouter(const QString &nom, const QByteArray &message, QObject *proprietaire, std::function<void()> appelee)
{
    auto *serveur = new QLocalServer(proprietaire);
    serveur->setSocketOptions(QLocalServer::UserAccessOption);
    // The caller holds the store's lock: a socket left under that name
    // belongs to a process that died.
    QLocalServer::removeServer(nom);
    QObject::connect(serveur, &QLocalServer::newConnection, serveur, [serveur, message, appelee] {
        while (QLocalSocket *s = serveur->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, message, appelee] {
                if (s->canReadLine() && s->readLine() == message)
                    appelee();
                s->disconnectFromServer();
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    if (!serveur->listen(nom)) {
        delete serveur;
        return nullptr;
    }
    return serveur;
}

bool avertir(const QString &nom, const QByteArray &message, int delaiMs)
{
    const QDeadlineTimer fin(delaiMs);
    QLocalSocket s;
    for (;;) {
        s.connectToServer(nom);
        if (s.waitForConnected(int(std::max<qint64>(fin.remainingTime(), 0))))
            break;
        // The running instance opens its socket once its first page is
        // shown: a launch right after it (a double click) waits for it.
        const bool pasEncore =
            s.error() == QLocalSocket::ServerNotFoundError || s.error() == QLocalSocket::ConnectionRefusedError;
        if (!pasEncore || fin.hasExpired())
            return false;
        s.abort();
        QThread::msleep(50);
    }
    s.write(message);
    if (!s.waitForBytesWritten(delaiMs))
        return false;
    // The running instance closes the connection once it has read the line.
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(delaiMs);
    return true;
}

const reseau_module::Fonctions fonctionsReseau{&creerClient, &envoyer, &couperRequetes, &ecouter, &avertir};

} // namespace

const reseau_module::Fonctions *nuvra_reseau()
{
    return &fonctionsReseau;
}
