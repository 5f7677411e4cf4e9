// One instance per store: the lock beside the store, the message that brings
// the running window forward, and a lock left by a process that died.
#include "platform/instance_unique.h"
#include "support/delais.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

// This test program started again in one of its helper roles.
QProcess *lancer(const QString &role, const QString &chemin)
{
    auto *p = new QProcess;
    p->start(QCoreApplication::applicationFilePath(), {role, chemin});
    return p;
}

QString ligne(QProcess &p)
{
    QDeadlineTimer fin(60000);
    while (!p.canReadLine() && !fin.hasExpired() && p.state() != QProcess::NotRunning)
        QTest::qWait(10);
    return QString::fromUtf8(p.readLine()).trimmed();
}

} // namespace

class TestInstanceUnique : public QObject
{
    Q_OBJECT
private slots:
    void uneSeuleParStock()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("preferences.sqlite"));
        InstanceUnique premiere(chemin);
        QCOMPARE(premiere.prendre(), InstanceUnique::Issue::Prise);
        QSignalSpy appels(&premiere, &InstanceUnique::appelee);
        // A process that never listens: a later launch is refused on its
        // own once its wait is over.
        std::unique_ptr<QProcess> seule(lancer(QStringLiteral("--seconde"), chemin));
        QCOMPARE(ligne(*seule), QStringLiteral("refusée seule"));
        seule->waitForFinished(60000);
        // One started before this process listens (its first page not yet
        // shown) waits for the socket, and reaches it.
        std::unique_ptr<QProcess> tot(lancer(QStringLiteral("--seconde"), chemin));
        QVERIFY(premiere.ecouter());
        QCOMPARE(ligne(*tot), QStringLiteral("refusée avertie"));
        QTRY_COMPARE(appels.size(), 1);
        tot->waitForFinished(60000);
        // Another process on the same store: refused, and it reaches this one.
        std::unique_ptr<QProcess> seconde(lancer(QStringLiteral("--seconde"), chemin));
        QCOMPARE(ligne(*seconde), QStringLiteral("refusée avertie"));
        QTRY_COMPARE(appels.size(), 2);
        seconde->waitForFinished(60000);
        // A process on another store is not concerned.
        std::unique_ptr<QProcess> ailleurs(
            lancer(QStringLiteral("--seconde"), d.filePath(QStringLiteral("autre.sqlite"))));
        QCOMPARE(ligne(*ailleurs), QStringLiteral("prise"));
        ailleurs->waitForFinished(60000);
        QCOMPARE(appels.size(), 2);
        QVERIFY(
            InstanceUnique::nomCanal(chemin) != InstanceUnique::nomCanal(d.filePath(QStringLiteral("autre.sqlite"))));
        QCOMPARE(InstanceUnique::nomCanal(chemin),
            InstanceUnique::nomCanal(d.filePath(QStringLiteral("./preferences.sqlite"))));
    }

    // The process holding the store is killed: its lock stays on disk, and
    // the next launch takes it over.
    void verrouAbandonne()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("preferences.sqlite"));
        std::unique_ptr<QProcess> tenante(lancer(QStringLiteral("--tenir"), chemin));
        QCOMPARE(ligne(*tenante), QStringLiteral("prise"));
        {
            InstanceUnique pendant(chemin);
            QCOMPARE(pendant.prendre(), InstanceUnique::Issue::Tenue);
        }
        tenante->kill();
        tenante->waitForFinished(60000);
        QVERIFY(QFile::exists(chemin + QStringLiteral(".lock")));
        InstanceUnique apres(chemin);
        QCOMPARE(apres.prendre(), InstanceUnique::Issue::Prise);
    }

    // A lock file that cannot be written, as on a full disk, is nobody's:
    // the launch is not told that another one holds the store. The same
    // when the lock of a process that died cannot be replaced.
    void verrouNonEcrit_data()
    {
        QTest::addColumn<bool>("abandonne");
        QTest::newRow("aucun verrou") << false;
        QTest::newRow("verrou abandonné") << true;
    }
    void verrouNonEcrit()
    {
        QFETCH(bool, abandonne);
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("preferences.sqlite"));
        if (abandonne) {
            std::unique_ptr<QProcess> tenante(lancer(QStringLiteral("--tenir"), chemin));
            QCOMPARE(ligne(*tenante), QStringLiteral("prise"));
            tenante->kill();
            tenante->waitForFinished(60000);
        }
        std::unique_ptr<QProcess> plein(lancer(QStringLiteral("--disque-plein"), chemin));
        QCOMPARE(ligne(*plein), QStringLiteral("non écrite"));
        plein->waitForFinished(60000);
        QCOMPARE(QFile::exists(chemin + QStringLiteral(".lock")), abandonne);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && (qstrcmp(argv[1], "--seconde") == 0 || qstrcmp(argv[1], "--tenir") == 0)) {
        QCoreApplication app(argc, argv);
        InstanceUnique instance(QString::fromLocal8Bit(argv[2]));
        if (instance.prendre() == InstanceUnique::Issue::Prise) {
            std::printf("prise\n");
            std::fflush(stdout);
            if (qstrcmp(argv[1], "--tenir") == 0)
                return app.exec();
            return 0;
        }
        std::printf(instance.avertirLaPremiere() ? "refusée avertie\n" : "refusée seule\n");
        std::fflush(stdout);
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--disque-plein") == 0) {
        QCoreApplication app(argc, argv);
        InstanceUnique instance(QString::fromLocal8Bit(argv[2]));
        // No file of this process may grow any more: its writes fail as on
        // a disk without room.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit zero{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &zero);
        std::printf(instance.prendre() == InstanceUnique::Issue::NonEcrite ? "non écrite\n" : "autre\n");
        std::fflush(stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestInstanceUnique t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_instance_unique.moc"
