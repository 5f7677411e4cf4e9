// A validated meeting survives the program being killed: a child process
// validates the meeting of twelve members into the queue and is killed
// (SIGKILL) before its sync run could reach the server; then children sync
// and are killed at random moments until the queue is empty. The server must
// hold the meeting once, its twelve attendance rows and exactly its
// movements, and the device nothing pending or refused. And the archive of
// a meeting's receipts goes with it: children validate a meeting each as the
// meeting page does and are killed at random moments around the validation;
// every meeting found in the queue has its archive there exactly once.
#include "core/horsligne.h"
#include "meetings/reunion_controle.h"
#include "meetings/reunion_modele.h"
#include "meetings/reunion_scenario.h"
#include "meetings/reunion_validation.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/reprise.h"
#include "support/serveur_test.h"

#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <qcoro/qcorotimer.h>

namespace {

const char *kEmail = "tresoriere@exemple.org";
const char *kMotDePasse = "secret123";

// The meeting as the page leaves it once the treasurer validates it.
Json operationDuScenario(const QString &uid)
{
    ReunionModele m(scenario::org(u8(uid)), scenario::membres(), uid);
    m.appliquerDonnees(scenario::copie(), {});
    m.changerStatut(QStringLiteral("m2"), QStringLiteral("retard"));
    m.changerStatut(QStringLiteral("m3"), QStringLiteral("absent"));
    m.parts[QStringLiteral("m4")] = 3;
    m.reglerAmendes[QStringLiteral("m5")] = true;
    m.textesCompte[QStringLiteral("CDF")] = QStringLiteral("13800");
    m.textesCompte[QStringLiteral("solidarite|CDF")] = QStringLiteral("5500");
    const Json bilan = m.bilanCaisse(m.encaisse());
    return m.operation(bilan, controle::resultat(m.pointsControle(bilan), 0, false, std::nullopt, QString()));
}

QCoro::Task<int> valider()
{
    auto c = reprise::connecter(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    co_await std::move(c);
    auto empile = Local::empiler(operationDuScenario(Local::utilisateurActuel()));
    co_await std::move(empile);
    std::printf("empile\n");
    std::fflush(stdout);
    // The sync run the queue started waits for the server; the parent kills us.
    co_await QCoro::sleepFor(std::chrono::seconds(60));
    co_return 4;
}

void dire(const char *quoi)
{
    std::printf("%s\n", quoi);
    std::fflush(stdout);
}

// Downloads the organisation's copy, as a first opening does.
QCoro::Task<int> copier()
{
    auto c = reprise::connecter(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    co_await std::move(c);
    auto lecture = Local::orgDonnees(QStringLiteral("o1"));
    const Json bundle = co_await std::move(lecture);
    co_return json::liste(bundle, "m").size() == 12 ? 0 : 5;
}

// Signs in, says so, then validates a new meeting as the meeting page does;
// the parent kills it somewhere on the way.
QCoro::Task<int> validerAvecArchive()
{
    auto c = reprise::connecter(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    co_await std::move(c);
    const QString uid = Local::utilisateurActuel();
    dire("pret");
    auto enregistrement = reunion_validation::enregistrer(scenario::org(u8(uid)), operationDuScenario(uid), std::nullopt);
    co_await std::move(enregistrement);
    dire("empile");
    co_await QCoro::sleepFor(std::chrono::seconds(60));
    co_return 4;
}

// The child: validates the meeting, or syncs until the queue is empty.
QCoro::Task<int> corpsEnfant(QString mode)
{
    if (mode == QLatin1String("valider"))
        return valider();
    if (mode == QLatin1String("copier"))
        return copier();
    if (mode == QLatin1String("valider_archive"))
        return validerAvecArchive();
    return reprise::synchroniserJusquauBout(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
}

} // namespace

class TestReunionReprise : public QObject
{
    Q_OBJECT
private slots:
    void tueeEntreValidationEtSynchro()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        const QString uid = serveur.creerCompte(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
        serveur.semer(QStringLiteral("organisations"), scenario::org(u8(uid)));
        serveur.semer(QStringLiteral("membres"), scenario::membres());
        serveur.semer(QStringLiteral("reunions"), Json{{"id", "r4"}, {"organisation_id", "o1"}, {"numero", 4}});
        Preferences::fermer();

        // Validation, then killed while its sync run waits for the server.
        {
            QProcess p;
            reprise::lancer(p, QStringLiteral("valider"), env, serveur);
            QVERIFY(p.waitForStarted());
            QByteArray sortie;
            for (int i = 0; i < 1000 && !sortie.contains("empile") && p.state() == QProcess::Running; ++i) {
                QTest::qWait(10);
                sortie += p.readAllStandardOutput();
                if (sortie.contains("empile"))
                    break;
            }
            QVERIFY2(sortie.contains("empile"), sortie.constData());
            serveur.suspendre();
            QTest::qWait(30);
            p.kill();
            p.waitForFinished();
            serveur.reprendre();
        }

        const reprise::Tueur tueur{.graine = 20241214, .departs = 40, .tuables = 9, .msMin = 20, .msMax = 250};
        const reprise::Bilan bilan = reprise::tuerJusquauBout(QStringLiteral("synchro"), env, serveur, tueur);
        QVERIFY2(bilan.anomalie.isEmpty(), qPrintable(bilan.anomalie));
        QVERIFY2(bilan.fini, qPrintable(QStringLiteral("%1 départs").arg(bilan.departs)));
        qInfo("%d départs, %d arrêts brutaux", bilan.departs, bilan.tuees);

        const Json reunions = serveur.lignes(QStringLiteral("reunions"));
        QCOMPARE(reunions.size(), size_t(2)); // the earlier one and this one, once
        QCOMPARE(serveur.lignesOu(QStringLiteral("reunions"), QStringLiteral("numero"), 5).size(), size_t(1));
        QCOMPARE(serveur.lignes(QStringLiteral("presences")).size(), size_t(12));
        QCOMPARE(scenario::mouvementsDe(serveur.lignes(QStringLiteral("mouvements"))), scenario::mouvementsAttendus());

        env.redemarrer();
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
    }

    void archiveDesRecusAvecLaReunion()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        const QString uid = serveur.creerCompte(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
        serveur.semer(QStringLiteral("organisations"), scenario::org(u8(uid)));
        serveur.semer(QStringLiteral("membres"), scenario::membres());
        serveur.semer(QStringLiteral("reunions"), Json{{"id", "r4"}, {"organisation_id", "o1"}, {"numero", 4}});
        Preferences::fermer();
        {
            QProcess p;
            reprise::lancer(p, QStringLiteral("copier"), env, serveur);
            // The server lives in this process: its event loop turns while waiting.
            QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 60000);
            QCOMPARE(p.exitCode(), 0);
        }

        // Each child is killed 0 to 150 ms after it is ready to validate:
        // before, during or after the validation's write; the last one once
        // it has validated.
        QRandomGenerator alea(20250315);
        const int departs = 16;
        for (int i = 0; i < departs; ++i) {
            QProcess p;
            reprise::lancer(p, QStringLiteral("valider_archive"), env, serveur);
            QVERIFY(p.waitForStarted());
            QByteArray sortie;
            for (int k = 0; k < 3000 && !sortie.contains("pret") && p.state() == QProcess::Running; ++k) {
                QTest::qWait(5);
                sortie += p.readAllStandardOutput();
            }
            QVERIFY2(sortie.contains("pret"), sortie.constData());
            // The sync run the queue starts meets no server: the store alone is judged.
            serveur.suspendre();
            if (i + 1 < departs) {
                QTest::qWait(int(alea.bounded(0, 150)));
            } else {
                // The last one is let finish its validation, however slow the build.
                for (int k = 0; k < 12000 && !sortie.contains("empile") && p.state() == QProcess::Running; ++k) {
                    QTest::qWait(5);
                    sortie += p.readAllStandardOutput();
                }
                QVERIFY2(sortie.contains("empile"), sortie.constData());
            }
            p.kill();
            p.waitForFinished();
            serveur.reprendre();
        }

        env.redemarrer();
        QStringList reunions;
        QHash<QString, int> archives;
        for (const Json &op : Local::file()) {
            const QString type = json::texte(op, "type");
            if (type == u"reunion")
                reunions << json::valeurTexte(op["reunion"], "id");
            if (type != u"recus")
                continue;
            const Json lignes = json::liste(op, "recus");
            QCOMPARE(lignes.size(), size_t(12)); // every member, the absent one too
            const QString reunionId = json::valeurTexte(lignes[0], "reunion_id");
            for (const Json &l : lignes)
                QCOMPARE(json::valeurTexte(l, "reunion_id"), reunionId);
            archives[reunionId] += 1;
        }
        qInfo("%lld réunion(s) validée(s) sur %d départs", qlonglong(reunions.size()), departs);
        QVERIFY(!reunions.isEmpty());
        for (const QString &r : reunions)
            QVERIFY2(archives.value(r) == 1, qPrintable(QStringLiteral("réunion %1 : %2 archive(s)").arg(r).arg(archives.value(r))));
        QCOMPARE(archives.size(), reunions.size()); // no archive without its meeting
    }
};

int main(int argc, char **argv)
{
    if (reprise::estEnfant())
        return reprise::enfant(argc, argv, &corpsEnfant);
    QCoreApplication app(argc, argv);
    TestReunionReprise t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reunion_reprise.moc"
