/*
 * Puts the state tests share (preferences store, Local's memory, clock) into a known condition and
 * undoes it at the end. Each fixture keeps its store file in its own temporary folder, and the
 * restart and earlier-version steps reopen that same path. The state is shared by the whole
 * process, so two fixtures must not live at once.
 */
#include "support/chemins.h"
#include "support/environnement.h"

#include "platform/backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

EnvironnementTest::EnvironnementTest() : m_dossier(std::make_unique<QTemporaryDir>())
{
    Preferences::ouvrir(cheminPreferences());
    Local::reinitialiserMemoire();
    Horloge::fixer(QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
}

EnvironnementTest::~EnvironnementTest()
{
    // Requests still waiting (background refreshes) end now, against this
    // test's store, instead of failing later inside the next test and
    // marking it offline.
    if (Backend::estInstalle())
        Backend::installer(nullptr);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Closed before the folder goes: m_dossier deletes it only after this body ends.
    Preferences::fermer();
    Local::reinitialiserMemoire();
    Horloge::reel();
}

void EnvironnementTest::versionPrecedente()
{
    Preferences::fermer();
    const QString nom = QStringLiteral("version_precedente");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(cheminPreferences());
        if (!db.open())
            qFatal("stockage non ouvert");
        QSqlQuery q(db);
        for (const char *table : {"preferences", "lignes"})
            if (!q.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN somme").arg(QLatin1String(table))))
                qFatal("colonne somme de %s gardée", table);
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on the connection here, hence the inner block.
    QSqlDatabase::removeDatabase(nom);
    Preferences::ouvrir(cheminPreferences());
}

void EnvironnementTest::redemarrer()
{
    // Same file, so saved rows survive; the clock stays as set.
    Preferences::ouvrir(cheminPreferences());
    Local::reinitialiserMemoire();
}

QString dossierCaptures()
{
    const QString d = QStringLiteral(NUVRA_BUILD_DIR "/screenshots");
    QDir().mkpath(d);
    return d;
}
