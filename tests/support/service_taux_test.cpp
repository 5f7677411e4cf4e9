/*
 * Runs a small HTTP responder on the loopback interface: an accepted socket feeds its bytes to
 * lire, which gathers them until the request head is complete, logs the path and writes one
 * answer. The forced status wins over the forced body, which wins over the rates table. These
 * settings are read when the request arrives, so a test sets them before the call it wants to
 * shape.
 */
#include "support/service_taux_test.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

ServiceTauxTest::ServiceTauxTest(QObject *parent) : QObject(parent), m_ecoute(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port; adresse reads back the one obtained.
    if (!m_ecoute->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("service de taux : écoute impossible");
    connect(m_ecoute, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_ecoute->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { lire(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

ServiceTauxTest::~ServiceTauxTest() = default;

QString ServiceTauxTest::adresse() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_ecoute->serverPort());
}

void ServiceTauxTest::definirTaux(const QString &reference, const Json &rates)
{
    m_taux.insert(reference, rates);
}

void ServiceTauxTest::lire(QTcpSocket *socket)
{
    // A request head may arrive in several reads: what came so far waits on the socket itself, so
    // two connections never mix their bytes.
    QByteArray tampon = socket->property("tampon").toByteArray() + socket->readAll();
    if (!tampon.contains("\r\n\r\n")) {
        socket->setProperty("tampon", tampon);
        return;
    }
    const QList<QByteArray> ligne = tampon.left(tampon.indexOf("\r\n")).split(' ');
    const QString chemin = ligne.size() > 1 ? QString::fromUtf8(ligne.at(1)) : QString();
    chemins << chemin;

    int statut = 200;
    QByteArray corps;
    const QString prefixe = QStringLiteral("/v6/latest/");
    if (statutForce != 0) {
        statut = statutForce;
    } else if (!corpsForce.isEmpty()) {
        corps = corpsForce;
    } else if (chemin.startsWith(prefixe) && m_taux.contains(chemin.mid(prefixe.size()))) {
        const QString ref = chemin.mid(prefixe.size());
        Json r = Json::object();
        r["result"] = "success";
        r["base_code"] = u8(ref);
        r["time_last_update_utc"] = u8(maj);
        r["rates"] = m_taux.value(ref);
        corps = QByteArray::fromStdString(json::encoder(r));
    } else {
        statut = 404;
        corps = R"({"result":"error","error-type":"unsupported-code"})";
    }
    QByteArray reponse = "HTTP/1.1 " + QByteArray::number(statut) + (statut == 200 ? " OK" : " Erreur")
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(corps.size()) + "\r\n\r\n" + corps;
    socket->write(reponse);
    // The close waits until the answer is written out; the disconnected signal then frees the
    // socket.
    socket->disconnectFromHost();
}
