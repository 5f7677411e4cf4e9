/*
 * Checks the helpers that clean and validate an invitation code, an e-mail address and a numeric
 * code, and the one that words the welcome message. For codes and e-mails the typed text goes
 * through the cleaning function and its result through the validity check, so a row can fail at
 * either step. Qt Test runs a table-driven slot once per row of its _data twin and finds the
 * columns by name, so names and types must match on both sides.
 */
#include "core/main_acces.h"
#include "support/principal.h"

class TestMainAcces : public QObject
{
    Q_OBJECT
private slots:
    void codeInvitation_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valide");
        QTest::newRow("forme donnée") << "ABCDE-FGH23"
                                      << "ABCDEFGH23" << true;
        // Cleaning drops spaces and separators but keeps the letter case, and a lower-case code
        // still counts as valid.
        QTest::newRow("minuscules et espaces") << "  abcde fgh23 "
                                               << "abcdefgh23" << true;
        QTest::newRow("barre oblique") << "AbCdE/fGh23"
                                       << "AbCdEfGh23" << true;
        QTest::newRow("9 caractères") << "ABCDE-FGH2"
                                      << "ABCDEFGH2" << false;
        QTest::newRow("11 caractères") << "ABCDE-FGH234"
                                       << "ABCDEFGH234" << false;
        // É is dropped, not turned into E, which leaves 9 characters where 10 are needed.
        QTest::newRow("accents retirés") << "ÉBCDE-FGH23"
                                         << "BCDEFGH23" << false;
    }
    void codeInvitation()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, code);
        QFETCH(bool, valide);
        QCOMPARE(appli::nettoyerCode(saisie), code);
        QCOMPARE(appli::codeValide(appli::nettoyerCode(saisie)), valide);
    }

    void email_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("propre");
        QTest::addColumn<bool>("valide");
        QTest::newRow("majuscules et espaces") << "  Awa.Demo@Exemple.CD "
                                               << "awa.demo@exemple.cd" << true;
        QTest::newRow("sans point après @") << "awa@exemple"
                                            << "awa@exemple" << false;
        QTest::newRow("deux @") << "a@b@c.d"
                                << "a@b@c.d" << false;
        QTest::newRow("espace dedans") << "a b@c.d"
                                       << "a b@c.d" << false;
    }
    void email()
    {
        QFETCH(QString, saisie);
        QFETCH(QString, propre);
        QFETCH(bool, valide);
        QCOMPARE(appli::nettoyerEmail(saisie), propre);
        QCOMPARE(appli::emailValide(appli::nettoyerEmail(saisie)), valide);
    }

    void codeUnique()
    {
        QVERIFY(appli::codeUniqueValide(QStringLiteral("123 456")));
        QVERIFY(!appli::codeUniqueValide(QStringLiteral("12345")));
        // Blanks are not counted: the text is 11 characters long but holds five digits.
        QVERIFY(!appli::codeUniqueValide(QStringLiteral(" 1 2\t3 4 5 ")));
    }

    void bienvenue_data()
    {
        QTest::addColumn<QString>("resultat");
        QTest::addColumn<QString>("message");
        QTest::newRow("trésorier") << R"({"organisation":"AVEC Tujenge","role":"tresorier"})"
                                   << "Bienvenue dans « AVEC Tujenge » comme Trésorier(ère).";
        // The role "perso" has no label of its own, so the "comme" part is left out.
        QTest::newRow("rôle sur mesure") << R"({"organisation":"AVEC Tujenge","role":"perso"})"
                                         << "Bienvenue dans « AVEC Tujenge ».";
        QTest::newRow("rôle inconnu") << R"({"organisation":"X","role":"gardien"})"
                                      << "Bienvenue dans « X » comme gardien.";
        // An array has neither key: both values read as empty, and no exception is expected.
        QTest::newRow("pas une carte") << R"([1,2])"
                                       << "Bienvenue dans «  » comme .";
    }
    void bienvenue()
    {
        QFETCH(QString, resultat);
        QFETCH(QString, message);
        QCOMPARE(appli::messageBienvenue(json::decoder(resultat)), message);
    }
};

NUVRA_TEST_MAIN(TestMainAcces)
#include "tst_main_acces.moc"
