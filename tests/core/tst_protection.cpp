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

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestProtection)
#include "tst_protection.moc"
