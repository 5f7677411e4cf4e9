#pragma once
// One running instance per store. Two processes on one store would each
// append to their own cached copy of the operation queue, and one of them
// would overwrite the other's operations. The first process takes a lock
// file beside the store (a lock left by a process that died is taken over)
// and then listens on a local socket (once its first page is shown: the
// socket is the network module's); a later launch on the same store finds
// the lock taken, asks the running instance to bring its window forward, and
// ends without opening the store (or says that Nuvra is open when nobody
// answers yet). A lock that cannot be written (no room
// left on the disk) is told apart from one that another process holds.

#include <QLockFile>
#include <QObject>
#include <QString>

class InstanceUnique : public QObject
{
    Q_OBJECT
public:
    // cheminStock: the store's file; the lock is that path with ".lock".
    explicit InstanceUnique(const QString &cheminStock, QObject *parent = nullptr);
    ~InstanceUnique() override;

    enum class Issue {
        Prise, // this process now holds the store
        Tenue, // another running process holds it
        NonEcrite, // the lock file could not be written (a full disk): nobody holds it
    };
    Issue prendre();
    // After prendre() gave Prise: listens for later launches. False when the
    // socket could not be opened (later launches then say that Nuvra is
    // open instead of bringing the window forward).
    bool ecouter();
    // After prendre() gave Tenue: asks the running instance to come forward.
    // True when it received the message within delaiMs.
    bool avertirLaPremiere(int delaiMs = 3000);

    // The local socket's name for a store: the same path always gives the
    // same name, two stores never share one.
    static QString nomCanal(const QString &cheminStock);
    // The message a later launch sends.
    static QByteArray message() { return QByteArrayLiteral("montrer\n"); }

signals:
    // A later launch on this store asked for the window.
    void appelee();

private:
    QString m_nom;
    QLockFile m_verrou;
    QObject *m_serveur = nullptr; // the network module's local server
};

// The sentence for a later launch when the running instance could not be
// reached.
inline QString texteDejaOuvert()
{
    return QStringLiteral("Nuvra est déjà ouvert sur cet ordinateur. Retrouve sa fenêtre dans la barre des tâches.");
}
