#include "core/echecs.h"
#include "core/protection.h"
#include "engine/reglages.h"
#include "support/environnement.h"

#include <QtTest>

class TestProtection : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Protection::reinitialiserMemoire();
    }
    void cleanup()
    {
        Protection::reinitialiserMemoire();
        m_env.reset();
    }

    void nouvelAppareilVerrouilleEquipeUneFois()
    {
        Protection::charger();
        QCOMPARE(Protection::verrous, QStringList{QStringLiteral("equipe")});
        QCOMPARE(Preferences::instance().booleen(QStringLiteral("equipe_protegee_v17")), std::optional<bool>(true));
        // Unlocked by the user afterwards, it stays unlocked across restarts.
        Protection::basculer(QStringLiteral("membres"), true);
        Protection::basculer(QStringLiteral("equipe"), false);
        Protection::reinitialiserMemoire();
        Protection::charger();
        QCOMPARE(Protection::verrous, QStringList{QStringLiteral("membres")});
    }

    void ouvertureRetenueMoinsDe300Secondes()
    {
        const QString a = QStringLiteral("org-a");
        QVERIFY(!Protection::recent(a));
        Protection::noter(a);
        Horloge::avancer(299);
        QVERIFY(Protection::recent(a));
        QVERIFY(!Protection::recent(QStringLiteral("org-b")));
        Horloge::avancer(1);
        QVERIFY(!Protection::recent(a));
    }

    void titres()
    {
        QCOMPARE(Protection::titre(QStringLiteral("situation")), QStringLiteral("Situation financière"));
        QCOMPARE(Protection::titre(QStringLiteral("cloture")), QStringLiteral("Accès protégé"));
        QCOMPARE(Protection::rubriques().size(), 9);
    }

    void codeTapeTelQuel()
    {
        const QString empreinte = reglages::empreinte(QStringLiteral("4321"));
        QVERIFY(protection::codeCorrect(QStringLiteral("4321"), empreinte));
        QVERIFY(!protection::codeCorrect(QStringLiteral("4321 "), empreinte));
        QVERIFY(!protection::codeCorrect(QString(), QString()));
    }

    // Five wrong codes in a row hold tries back for 30 s, right ones
    // included; the count is per organisation and a right code clears it.
    void essaisLimites()
    {
        const QString a = QStringLiteral("org-a");
        const QString empreinte = reglages::empreinte(QStringLiteral("4321"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
        QVERIFY(protection::essayerCode(a, QStringLiteral("4321"), empreinte).isEmpty()); // clears the count
        for (int i = 0; i < 4; ++i)
            QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
        QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte),
            QStringLiteral("Trop de codes incorrects. Réessaie dans 30 secondes."));
        QVERIFY(protection::essayerCode(QStringLiteral("org-b"), QStringLiteral("4321"), empreinte).isEmpty());
        Horloge::avancer(29);
        QCOMPARE(protection::essayerCode(a, QStringLiteral("4321"), empreinte),
            QStringLiteral("Trop de codes incorrects. Réessaie dans 1 seconde."));
        Horloge::avancer(2);
        QVERIFY(protection::refusEssai(a).isEmpty());
        QVERIFY(protection::essayerCode(a, QStringLiteral("4321"), empreinte).isEmpty());
        // After a wait, a single wrong code does not hold tries back again.
        for (int i = 0; i < 5; ++i)
            protection::essayerCode(a, QStringLiteral("0000"), empreinte);
        Horloge::avancer(31);
        QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
    }

    // The count and the wait of each organisation are kept on the device: a
    // restart between tries gives no fresh ones.
    void essaisApresRedemarrage()
    {
        const QString a = QStringLiteral("org-a");
        const QString b = QStringLiteral("org-b");
        const QString empreinte = reglages::empreinte(QStringLiteral("4321"));
        const auto redemarrer = [this] {
            m_env->redemarrer();
            Protection::reinitialiserMemoire();
            Protection::charger();
        };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
        QCOMPARE(protection::essayerCode(b, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
        redemarrer();
        QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte),
            QStringLiteral("Trop de codes incorrects. Réessaie dans 30 secondes."));
        redemarrer();
        Horloge::avancer(20);
        QCOMPARE(protection::essayerCode(a, QStringLiteral("4321"), empreinte),
            QStringLiteral("Trop de codes incorrects. Réessaie dans 10 secondes."));
        QVERIFY(protection::refusEssai(b).isEmpty());
        Horloge::avancer(10);
        for (int i = 0; i < 3; ++i) // a new series
            QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
        QVERIFY(protection::essayerCode(a, QStringLiteral("4321"), empreinte).isEmpty());
        // A right code clears the stored count too.
        redemarrer();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(protection::essayerCode(a, QStringLiteral("0000"), empreinte), QStringLiteral("Code incorrect."));
    }

    void regleEchecs_data()
    {
        QTest::addColumn<int>("echecs"); // in a row so far
        QTest::addColumn<int>("depuis"); // seconds since the last one
        QTest::addColumn<int>("attente"); // ms to wait now
        QTest::addColumn<int>("ensuite"); // in a row after one more now
        QTest::newRow("aucun") << 0 << 0 << 0 << 1;
        QTest::newRow("quatre") << 4 << 3 << 0 << 5;
        QTest::newRow("attente commencée") << 5 << 0 << 30000 << 5;
        QTest::newRow("dernière seconde") << 5 << 29 << 1000 << 5;
        QTest::newRow("attente finie") << 5 << 30 << 0 << 1;
        QTest::newRow("horloge reculée") << 5 << -3600 << 0 << 1;
    }
    // Five in a row hold tries back 30 s from the last one; a wrong code
    // during the wait starts it again, one after it starts a new series; a
    // clock set back never makes the wait longer.
    void regleEchecs()
    {
        QFETCH(int, echecs);
        QFETCH(int, depuis);
        QFETCH(int, attente);
        QFETCH(int, ensuite);
        const RegleEchecs r{protection::essaisMax, protection::secondesAttente};
        const qint64 dernier = 1715342400000;
        const qint64 maintenant = dernier + qint64(depuis) * 1000;
        const SerieEchecs s{echecs, echecs ? dernier : 0};
        QCOMPARE(echecs::attente(s, r, maintenant), qint64(attente));
        QCOMPARE(echecs::apresEchec(s, r, maintenant), (SerieEchecs{ensuite, maintenant}));
        QCOMPARE(echecs::depuisTexte(echecs::enTexte(s)), s);
    }

    void echecsIllisibles_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::newRow("vide") << "";
        QTest::newRow("un nombre") << "5";
        QTest::newRow("lettres") << "cinq 1715342400000";
        QTest::newRow("négatif") << "-5 1715342400000";
        QTest::newRow("trois parts") << "5 1715342400000 1";
    }
    void echecsIllisibles()
    {
        QFETCH(QString, texte);
        QCOMPARE(echecs::depuisTexte(texte), SerieEchecs{});
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestProtection)
#include "tst_protection.moc"
