#include "support/environnement.h"

#include <QDir>

EnvironnementTest::EnvironnementTest() : m_dossier(std::make_unique<QTemporaryDir>())
{
    Preferences::ouvrir(cheminPreferences());
    Local::reinitialiserMemoire();
    Horloge::fixer(QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
}

EnvironnementTest::~EnvironnementTest()
{
    Preferences::fermer();
    Local::reinitialiserMemoire();
    Horloge::reel();
}

void EnvironnementTest::redemarrer()
{
    Preferences::ouvrir(cheminPreferences());
    Local::reinitialiserMemoire();
}

QString dossierCaptures()
{
    const QString d = QStringLiteral(NUVRA_BUILD_DIR "/screenshots");
    QDir().mkpath(d);
    return d;
}
