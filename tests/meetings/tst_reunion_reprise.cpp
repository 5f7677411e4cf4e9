// A validated meeting survives the program being killed: a child process
// validates the meeting of twelve members into the queue and is killed
// (SIGKILL) before its sync run could reach the server; then children sync
// and are killed just before the write that notes the meeting sent, nine
// times, until one is let finish. The server must hold the meeting once,
// its twelve attendance rows and exactly its movements, and the device
// nothing pending or refused. And the archive of a meeting's receipts goes
// with it: children validate a meeting each as the meeting page does and
// are killed before one of the validation's writes, drawn at random, or
// after it; every meeting found in the queue has its archive there exactly
// once.
#include "core/horsligne.h"
#include "meetings/reunion_controle.h"
#include "meetings/reunion_modele.h"
#include "meetings/reunion_scenario.h"
#include "meetings/reunion_validation.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/reprise.h"
#include "support/serveur_test.h"

#include <QProcess>
#include <QtTest>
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

// Signs in, says so (the parent then stops its server, before this child's
// first write lands), and validates the meeting into the queue.
QCoro::Task<int> valider()
{
    auto c = reprise::connecter(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    co_await std::move(c);
    reprise::rapporterEcritures();
    reprise::dire("pret");
    auto empile = Local::empiler(operationDuScenario(Local::utilisateurActuel()));
    co_await std::move(empile);
    reprise::dire("empile");
    // The sync run the queue started meets no server; the parent kills us.
    co_await QCoro::sleepFor(std::chrono::seconds(60));
    co_return 4;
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
    reprise::rapporterEcritures();
    reprise::dire("pret");
    auto enregistrement =
        reunion_validation::enregistrer(scenario::org(u8(uid)), operationDuScenario(uid), std::nullopt);
    co_await std::move(enregistrement);
    reprise::dire("empile");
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

        // Validation with the server gone, then killed once it is queued.
        {
            QProcess p;
            reprise::lancer(p, QStringLiteral("valider"), env, serveur);
            reprise::Moment m{.ligne = "empile"};
            m.aChaqueLigne = [&](const QByteArray &ligne) {
                if (ligne == "pret")
                    serveur.suspendre();
            };
            const reprise::Suivi suivi = reprise::suivre(p, m);
            QVERIFY2(suivi.tuee && suivi.sortie.contains("empile"), suivi.sortie.constData());
            serveur.reprendre();
            QVERIFY(serveur.lignesOu(QStringLiteral("reunions"), QStringLiteral("numero"), 5).empty());
        }

        // The queue's one operation: each child's first write after its
        // sign-in notes it sent, and each is killed there.
        const reprise::Tueur tueur{
            .graine = 20241214, .departs = 40, .tuables = 9, .ecrituresMax = 1, .aussiApres = false};
        const reprise::Bilan bilan = reprise::tuerJusquauBout(QStringLiteral("synchro"), env, serveur, tueur);
        QVERIFY2(bilan.anomalie.isEmpty(), qPrintable(bilan.anomalie));
        QVERIFY2(bilan.fini, qPrintable(QStringLiteral("%1 départs").arg(bilan.departs)));
        qInfo("%d départs, %d arrêts brutaux", bilan.departs, bilan.tuees);
        QCOMPARE(bilan.tuees, tueur.tuables);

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
            const reprise::Suivi suivi = reprise::suivre(p, {});
            QVERIFY(!suivi.tuee);
            QCOMPARE(p.exitCode(), 0);
        }

        // Each child is killed before one of the validation's writes or
        // once it has validated; the last one always once it has validated.
        QRandomGenerator alea(20250315);
        const int departs = 16;
        int avantUneEcriture = 0;
        for (int i = 0; i < departs; ++i) {
            QProcess p;
            reprise::lancer(p, QStringLiteral("valider_archive"), env, serveur);
            reprise::Moment m{.ecriture = i + 1 < departs ? int(alea.bounded(1, 5)) : 0, .ligne = "empile"};
            // The sync run the queue starts meets no server: the store alone is judged.
            m.aChaqueLigne = [&](const QByteArray &ligne) {
                if (ligne == "pret")
                    serveur.suspendre();
            };
            const reprise::Suivi suivi = reprise::suivre(p, m);
            QVERIFY2(suivi.tuee, suivi.sortie.constData());
            QVERIFY2(suivi.sortie.contains("pret"), suivi.sortie.constData());
            avantUneEcriture += !suivi.sortie.contains("empile");
            serveur.reprendre();
        }
        qInfo("%d départs tués avant une écriture de la validation", avantUneEcriture);
        QVERIFY(avantUneEcriture > 0);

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
            QVERIFY2(archives.value(r) == 1,
                qPrintable(QStringLiteral("réunion %1 : %2 archive(s)").arg(r).arg(archives.value(r))));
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
