// Where the session goes when no credential store can answer: known from the
// desktop's D-Bus settings without asking the library (which would start a
// bus connection to learn it), and then the preferences store, with the
// session it holds; and the module that carries the library.
#include "platform/bibliotheque_differee.h"
#include "platform/trousseau.h"
#include "platform/trousseau_module.h"
#include "support/chemins.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QtTest>

class TestTrousseau : public QObject
{
    Q_OBJECT
private slots:
    void sansServicePossible_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<QString>("affichage");
        QTest::addColumn<bool>("sansService"); // on Linux and the other Unix desktops
        QTest::newRow("rien") << QString() << false << QString() << true;
        QTest::newRow("adresse vide") << QStringLiteral("  ") << false << QString() << true;
        QTest::newRow("adresse du bus") << QStringLiteral("unix:path=/run/user/1000/bus") << false << QString()
                                        << false;
        QTest::newRow("socket du dossier d'exécution") << QString() << true << QString() << false;
        QTest::newRow("écran X11 (bus lancé à la demande)") << QString() << false << QStringLiteral(":0") << false;
        QTest::newRow("tout") << QStringLiteral("unix:path=/tmp/bus") << true << QStringLiteral(":1") << false;
    }
    void sansServicePossible()
    {
        QFETCH(QString, adresse);
        QFETCH(bool, socket);
        QFETCH(QString, affichage);
        QFETCH(bool, sansService);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
        QCOMPARE(StockageSessionTrousseau::sansServicePossible(adresse, socket, affichage), sansService);
#else
        // The stores of Windows and macOS are system services: always asked.
        QVERIFY(!StockageSessionTrousseau::sansServicePossible(adresse, socket, affichage));
#endif
    }

    // No bus at all: the session kept in the preferences store is the one
    // the client starts with, and it stays there.
    void sansBusLaSessionResteDansLesPreferences()
    {
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN) || defined(Q_OS_ANDROID)
        QSKIP("the credential store of this system is always asked");
#endif
        EnvironnementTest env;
        QTemporaryDir execution;
        qputenv("XDG_RUNTIME_DIR", execution.path().toUtf8());
        const QByteArray adresse = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray affichage = qgetenv("DISPLAY");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        Session s;
        s.jetonAcces = QStringLiteral("acces");
        s.jetonRafraichissement = QStringLiteral("rafraichissement");
        s.expireA = 1'900'000'000;
        s.utilisateur.id = QStringLiteral("u1");
        StockageSessionPreferences().ecrire(s);

        std::unique_ptr<StockageSession> stockage = attendre(StockageSessionTrousseau::ouvrir());
        if (!adresse.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", adresse);
        if (!affichage.isEmpty())
            qputenv("DISPLAY", affichage);
        QVERIFY(dynamic_cast<StockageSessionPreferences *>(stockage.get()));
        const std::optional<Session> lue = stockage->lire();
        QVERIFY(lue);
        QCOMPARE(lue->jetonRafraichissement, s.jetonRafraichissement);
        QCOMPARE(lue->utilisateur.id, s.utilisateur.id);
    }

    // The module the program loads when a store could answer: its read
    // answers through the event loop with the library's code (here no bus:
    // the code the start takes for "no credential service").
    void moduleConstruit()
    {
#ifndef NUVRA_AVEC_TROUSSEAU
        QSKIP("built without a credential-store library");
#else
        BibliothequeDifferee module(
            {QStringLiteral(NUVRA_BUILD_DIR "/nuvra_trousseau")}, -1, QStringLiteral("du trousseau d'identifiants"));
        QVERIFY(module.disponible());
        const trousseau_module::Fonctions *f = NUVRA_FONCTION(module, nuvra_trousseau)();
        QVERIFY(f && f->lire && f->ecrire && f->effacer);
        QTemporaryDir execution;
        const QByteArray adresse = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray dossier = qgetenv("XDG_RUNTIME_DIR");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + execution.filePath(QStringLiteral("absent")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", execution.path().toUtf8());
        std::optional<int> code;
        f->lire(QStringLiteral("Nuvra-test"), QStringLiteral("session"), [&code](int e, const QString &) { code = e; });
        QVERIFY(!code); // answered from the event loop only
        QTRY_VERIFY_WITH_TIMEOUT(code.has_value(), NUVRA_ATTENTE_MS);
        qputenv("DBUS_SESSION_BUS_ADDRESS", adresse);
        qputenv("XDG_RUNTIME_DIR", dossier);
        QVERIFY2(*code != 0 && *code != 1, qPrintable(QString::number(*code))); // neither read nor "absent"
#endif
    }
};

QTEST_GUILESS_MAIN(TestTrousseau)
#include "tst_trousseau.moc"
