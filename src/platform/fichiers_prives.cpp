/*
 * Creates files and folders with owner-only permissions on POSIX systems and tightens existing
 * ones. The two creating functions report failure, while the two restricting ones act silently. On
 * Windows, creation is plain and restriction does nothing.
 */
#include "platform/fichiers_prives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fichiers_prives {

bool creerDossier(const QString &chemin)
{
    // An absolute path without ".." lets the loop below rebuild it from the root, one level at a
    // time.
    const QString absolu = QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
    if (QFileInfo(absolu).isDir())
        return true;
#ifdef Q_OS_WIN
    return QDir().mkpath(absolu);
#else
    // Each missing level from the top down, so that no parent made here is
    // left open to others either.
    const QStringList parties = absolu.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString courant;
    for (const QString &p : parties) {
        courant += QLatin1Char('/') + p;
        if (QFileInfo(courant).isDir())
            continue;
        const QByteArray natif = QFile::encodeName(courant);
        // EEXIST is accepted because another process may create the level after the test above.
        // The chmod sets exactly 0700 whatever the umask removed.
        if (::mkdir(natif.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        ::chmod(natif.constData(), 0700);
    }
    return QFileInfo(absolu).isDir();
#endif
}

bool creerFichier(const QString &chemin)
{
#ifdef Q_OS_WIN
    QFile f(chemin);
    // Tests existence first, because opening with WriteOnly would empty an existing file.
    return f.exists() || f.open(QIODevice::WriteOnly);
#else
    const QByteArray natif = QFile::encodeName(chemin);
    // Without O_TRUNC an existing file keeps its content. The 0600 applies only to a new file,
    // hence the fchmod for one already there.
    const int fd = ::open(natif.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
#endif
}

void restreindre(const QString &chemin)
{
#ifndef Q_OS_WIN
    const QByteArray natif = QFile::encodeName(chemin);
    struct stat s;
    // Acts only when group or others have some right: 0644 & 0077 is 0044, so it becomes 0600,
    // while 0400 stays.
    if (::stat(natif.constData(), &s) == 0 && S_ISREG(s.st_mode) && (s.st_mode & 0077))
        ::chmod(natif.constData(), 0600);
#else
    Q_UNUSED(chemin);
#endif
}

void restreindreDossier(const QString &chemin)
{
#ifndef Q_OS_WIN
    const QByteArray natif = QFile::encodeName(chemin);
    struct stat s;
    if (::stat(natif.constData(), &s) == 0 && S_ISDIR(s.st_mode) && (s.st_mode & 0077))
        ::chmod(natif.constData(), 0700);
#else
    Q_UNUSED(chemin);
#endif
}

} // namespace fichiers_prives
