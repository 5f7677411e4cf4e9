#include "platform/instance_unique.h"

#include "base/erreurs.h"
#include "platform/fichiers_prives.h"
#include "platform/reseau_module.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace {
QString cheminAbsolu(const QString &chemin)
{
    return QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
}

// Whether the process pid runs on this machine; true when that cannot be
// told.
bool enCours(qint64 pid)
{
    if (pid <= 0)
        return true;
#ifdef Q_OS_WIN
    const HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool vivant = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    ::CloseHandle(h);
    return vivant;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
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
    // The server goes first: a later launch is not told the store is held
    // by a process that no longer listens.
    delete m_serveur;
}

QString InstanceUnique::nomCanal(const QString &cheminStock)
{
    const QByteArray empreinte =
        QCryptographicHash::hash(cheminAbsolu(cheminStock).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("nuvra-") + QString::fromLatin1(empreinte.toHex().left(24));
}

InstanceUnique::Issue InstanceUnique::prendre()
{
    if (!m_verrou.tryLock(0)) {
        // A lock file that could not be made or written (no room left on
        // the disk, a folder that cannot be written) is held by nobody; so
        // is one left by a process that died, which tryLock replaces unless
        // there is no room for that either.
        if (m_verrou.error() != QLockFile::LockFailedError)
            return Issue::NonEcrite;
        qint64 pid = 0;
        QString hote, application;
        if (m_verrou.getLockInfo(&pid, &hote, &application) && (hote.isEmpty() || hote == QSysInfo::machineHostName())
            && !enCours(pid))
            return Issue::NonEcrite;
        return Issue::Tenue;
    }
    fichiers_prives::restreindre(m_verrou.fileName());
    return Issue::Prise;
}

bool InstanceUnique::ecouter()
{
    if (m_serveur)
        return true;
    try {
        m_serveur = reseau_module::fonctions().ecouter(m_nom, message(), this, [this] { emit appelee(); });
    } catch (const Erreur &) {
        // Without the module the store is still held.
    }
    return m_serveur != nullptr;
}

bool InstanceUnique::avertirLaPremiere(int delaiMs)
{
    try {
        return reseau_module::fonctions().avertir(m_nom, message(), delaiMs);
    } catch (const Erreur &) {
        return false;
    }
}
