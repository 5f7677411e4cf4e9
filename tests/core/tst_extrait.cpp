// A stored free text as a list or a label shows it: cut to a bounded length
// with "…", on one line, whatever the text and its encoding.
#include "base/extrait.h"

#include <QtTest>

class TestExtrait : public QObject
{
    Q_OBJECT
private slots:
    void pourListe_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("longueur");
        QTest::addColumn<QString>("liste");
        QTest::newRow("blanc avant la coupe") << QStringLiteral("Exercice 2025") << 9 << QStringLiteral("Exercice…");
        QTest::newRow("coupé") << QStringLiteral("Exercice 2025") << 10 << QStringLiteral("Exercice 2…");
        QTest::newRow("tient juste") << QStringLiteral("Exercice") << 8 << QStringLiteral("Exercice");
        QTest::newRow("vide") << QString() << 8 << QString();
        QTest::newRow("lignes et tabulations")
            << QStringLiteral("Motif :\nfonds\tsocial\r\n") << 40 << QStringLiteral("Motif : fonds social  ");
        QTest::newRow("coupé après une ligne")
            << QStringLiteral("Motif :\nfonds social") << 8 << QStringLiteral("Motif :…");
        QTest::newRow("caractère en deux unités gardé entier")
            << QStringLiteral("Caisse 💰 fonds") << 8 << QStringLiteral("Caisse…");
        QTest::newRow("caractère en deux unités tenu")
            << QStringLiteral("Caisse 💰 fonds") << 9 << QStringLiteral("Caisse 💰…");
    }
    void pourListe()
    {
        QFETCH(QString, texte);
        QFETCH(int, longueur);
        QFETCH(QString, liste);
        QCOMPARE(extrait::pourListe(QStringView(texte), longueur), liste);
        // From the stored bytes: the same text.
        const QByteArray utf8 = texte.toUtf8();
        QCOMPARE(extrait::pourListe(std::string_view(utf8.constData(), size_t(utf8.size())), longueur), liste);
        QCOMPARE(extrait::estCoupe(texte, longueur), liste.endsWith(QStringLiteral("…")));
    }

    // A megabyte of accented text, read from its bytes: the length a list
    // keeps, cut on a character.
    void texteDemesure()
    {
        const QString texte = QStringLiteral("Décision reportée à l'assemblée générale. ").repeated(25000);
        const QByteArray utf8 = texte.toUtf8();
        const QString liste = extrait::pourListe(std::string_view(utf8.constData(), size_t(utf8.size())));
        QCOMPARE(liste.size(), extrait::kLongueurListe + 1);
        QVERIFY(liste.endsWith(QStringLiteral("…")));
        QVERIFY(texte.startsWith(liste.chopped(1)));
        QCOMPARE(extrait::pourListe(texte), liste);
    }

    // A word longer than a line may hold gets an invisible break after each
    // run of mot characters; texts without one, and amounts held together by
    // no-break spaces, stay as they are; a character of two code units is
    // never split.
    void secable_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("mot");
        QTest::addColumn<QString>("attendu"); // "|" stands for the invisible break
        QTest::newRow("phrase courte") << QStringLiteral("Achat d'une caisse") << 8
                                       << QStringLiteral("Achat d'une caisse");
        QTest::newRow("mot de la longueur") << QStringLiteral("abcde fg") << 5 << QStringLiteral("abcde fg");
        QTest::newRow("mot long") << QStringLiteral("abcdefghijkl") << 5 << QStringLiteral("abcde|fghij|kl");
        QTest::newRow("mot long entre deux")
            << QStringLiteral("Vu abcdefgh ok") << 4 << QStringLiteral("Vu abcd|efgh ok");
        QTest::newRow("trait d'union") << QStringLiteral("abcd-efgh") << 4 << QStringLiteral("abcd-efgh");
        QTest::newRow("montant insécable")
            << QStringLiteral("1\u00a0000\u00a0000") << 4 << QStringLiteral("1\u00a000|0\u00a000|0");
        QTest::newRow("emoji au bord") << QStringLiteral("abc💰def") << 4 << QStringLiteral("abc💰|def");
        QTest::newRow("vide") << QString() << 4 << QString();
    }
    void secable()
    {
        QFETCH(QString, texte);
        QFETCH(int, mot);
        QFETCH(QString, attendu);
        QCOMPARE(extrait::secable(texte, mot), QString(attendu).replace(u'|', QChar(0x200B)));
    }

    // 500 characters without a space: no run longer than the kit's bound.
    void secableLong()
    {
        const QString r = extrait::secable(QString(500, u'x'));
        QCOMPARE(r.count(QChar(0x200B)), 500 / extrait::kMotMax - (500 % extrait::kMotMax == 0 ? 1 : 0));
        QCOMPARE(QString(r).remove(QChar(0x200B)), QString(500, u'x'));
        for (const QString &morceau : r.split(QChar(0x200B)))
            QVERIFY(morceau.size() <= extrait::kMotMax);
    }
};

QTEST_GUILESS_MAIN(TestExtrait)
#include "tst_extrait.moc"
