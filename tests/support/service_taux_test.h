#pragma once
// A local stand-in for the public exchange-rate service: answers
// GET /v6/latest/<code> on 127.0.0.1 the way the public service does
// ({result, base_code, time_last_update_utc, rates}), with rates set by the
// test, and logs the paths asked.

#include "base/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

class ServiceTauxTest : public QObject
{
    Q_OBJECT
public:
    explicit ServiceTauxTest(QObject *parent = nullptr);
    ~ServiceTauxTest() override;

    QString adresse() const; // "http://127.0.0.1:<port>"

    // The rates answered for a reference currency: code → units of that
    // currency one unit of the reference buys. A reference without rates is
    // answered 404 {"result": "error", "error-type": "unsupported-code"}.
    void definirTaux(const QString &reference, const Json &rates);
    QString maj = QStringLiteral("Fri, 10 May 2024 00:02:31 +0000");
    // When not 0: every answer has this status and an empty body.
    int statutForce = 0;
    // When not empty: every answer is 200 with this body.
    QByteArray corpsForce;

    QStringList chemins; // the paths asked, in order

private:
    void lire(QTcpSocket *socket);

    QTcpServer *m_ecoute;
    QHash<QString, Json> m_taux;
};
