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
};

QTEST_GUILESS_MAIN(TestExtrait)
#include "tst_extrait.moc"
