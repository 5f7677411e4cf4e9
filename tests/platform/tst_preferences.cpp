// The preferences store: typed values, key listing, removal, and what a crash
// in the middle of a burst of writes leaves behind.
#include "platform/preferences.h"
#include "core/horsligne.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void valeursTypees()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        Preferences::ouvrir(chemin);
        auto &p = Preferences::instance();
        p.ecrireTexte(QStringLiteral("t"), QStringLiteral("é\"'; DROP TABLE preferences;--"));
        p.ecrireBooleen(QStringLiteral("b"), true);
        p.ecrireEntier(QStringLiteral("i"), 9007199254740993LL);
        p.ecrireDecimal(QStringLiteral("d"), 0.1);
        p.ecrireTextes(QStringLiteral("l"), {QStringLiteral("situation"), QStringLiteral("équipe")});
        p.ecrireTexte(QStringLiteral("x"), QStringLiteral("1"));
        p.retirer(QStringLiteral("x"));
        Preferences::ouvrir(chemin); // as after a restart
        auto &q = Preferences::instance();
        QCOMPARE(*q.texte(QStringLiteral("t")), QStringLiteral("é\"'; DROP TABLE preferences;--"));
        QCOMPARE(*q.booleen(QStringLiteral("b")), true);
        QCOMPARE(*q.entier(QStringLiteral("i")), 9007199254740993LL);
        QCOMPARE(*q.decimal(QStringLiteral("d")), 0.1);
        QCOMPARE(*q.textes(QStringLiteral("l")), (QStringList{"situation", "équipe"}));
        QVERIFY(!q.texte(QStringLiteral("b"))); // a value of another type reads as absent
        QVERIFY(!q.contient(QStringLiteral("x")));
        QCOMPARE(q.cles(), (QStringList{"t", "b", "i", "d", "l"}));
        Preferences::fermer();
    }

    // A child process writes key after key through Local::ecrire and says
    // each one on its output; it is killed in the middle. Every write it had
    // reported must be there, and the store must open.
    void crashPendantLesEcritures()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        QProcess enfant;
        enfant.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ecrivain"), chemin});
        QVERIFY(enfant.waitForStarted());
        int dernier = -1;
        QByteArray tampon;
        while (dernier < 150 && enfant.waitForReadyRead(10000)) {
            tampon += enfant.readAllStandardOutput();
            const auto lignes = tampon.split('\n');
            for (int i = 0; i + 1 < lignes.size(); ++i)
                dernier = std::max(dernier, lignes[i].toInt());
            tampon = lignes.last();
        }
        QVERIFY(dernier >= 150);
        ::kill(pid_t(enfant.processId()), SIGKILL);
        enfant.waitForFinished();
        Preferences::ouvrir(chemin);
        Local::reinitialiserMemoire();
        for (int i = 0; i <= dernier; ++i) {
            const JsonPtr v = Local::lire(QStringLiteral("cle_%1").arg(i));
            QVERIFY2(v->is_object() && (*v)["n"] == i, qPrintable(QString::number(i)));
        }
        Preferences::fermer();
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--ecrivain") == 0) {
        QCoreApplication app(argc, argv);
        Preferences::ouvrir(QString::fromLocal8Bit(argv[2]));
        const Json gros = Json(std::string(20000, 'x'));
        for (int i = 0;; ++i) {
            Local::ecrire(QStringLiteral("cle_%1").arg(i), Json{{"n", i}, {"bourrage", gros}});
            printf("%d\n", i);
            fflush(stdout);
        }
    }
    QCoreApplication app(argc, argv);
    TestPreferences t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_preferences.moc"
