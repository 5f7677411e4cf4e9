#include "platform/instance_unique.h"

#include "platform/fichiers_prives.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
QString cheminAbsolu(const QString &chemin)
{
    return QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
}
} // namespace

InstanceUnique::InstanceUnique(const QString &cheminStock, QObject *parent)
    : QObject(parent), m_nom(nomCanal(cheminStock)), m_verrou(cheminAbsolu(cheminStock) + QStringLiteral(".lock"))
{
    // Only a lock whose process is gone is stale, however old it is: a
    // window left open for days keeps its store.
    m_verrou.setStaleLockTime(0);
    fichiers_prives::creerDossier(QFileInfo(cheminAbsolu(cheminStock)).absolutePath());
}

InstanceUnique::~InstanceUnique()
{
    if (m_serveur)
        m_serveur->close();
}

QString InstanceUnique::nomCanal(const QString &cheminStock)
{
    const QByteArray empreinte = QCryptographicHash::hash(cheminAbsolu(cheminStock).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("nuvra-") + QString::fromLatin1(empreinte.toHex().left(24));
}

bool InstanceUnique::prendre()
{
    if (!m_verrou.tryLock(0))
        return false;
    fichiers_prives::restreindre(m_verrou.fileName());
    m_serveur = new QLocalServer(this);
    m_serveur->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock: a socket left under that name belongs to
    // a process that died.
    QLocalServer::removeServer(m_nom);
    connect(m_serveur, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_serveur->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->canReadLine() && s->readLine() == message())
                    emit appelee();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // Without the socket the store is still held; later launches then say
    // that Nuvra is open instead of bringing the window forward.
    m_serveur->listen(m_nom);
    return true;
}

bool InstanceUnique::avertirLaPremiere(int delaiMs)
{
    QLocalSocket s;
    s.connectToServer(m_nom);
    if (!s.waitForConnected(delaiMs))
        return false;
    s.write(message());
    if (!s.waitForBytesWritten(delaiMs))
        return false;
    // The running instance closes the connection once it has read the line.
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(delaiMs);
    return true;
}
