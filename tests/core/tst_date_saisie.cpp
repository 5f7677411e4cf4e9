// A date typed by hand, read day first as a French-speaking user types it.
#include "base/date_saisie.h"

#include <QtTest>

// Checks how typed text becomes a date, which sentence explains a refusal, and whether unfinished
// text may still grow into a date. Each table slot fills rows that the slot of the same name reads
// back, one run per row. Reading passes a fixed reference day, which supplies the year when the
// text has none, and a separate slot leaves that day out. Absent results are folded to a null date
// or an empty text, so accepted and refused input share one column.
class TestDateSaisie : public QObject
{
    Q_OBJECT
private slots:
    void lire_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QDate>("attendu"); // null: not a date
        const QDate sept(2026, 9, 5);
        QTest::newRow("huit chiffres") << "05092026" << sept;
        // Without separators the digits are cut in pairs: 05, 09, then 26, which is read as 2026.
        QTest::newRow("six chiffres") << "050926" << sept;
        QTest::newRow("barres") << "05/09/2026" << sept;
        QTest::newRow("barres sans zéros") << "5/9/2026" << sept;
        QTest::newRow("points, année courte") << "5.9.26" << sept;
        QTest::newRow("tirets") << "05-09-2026" << sept;
        QTest::newRow("espaces") << " 5 9 2026 " << sept;
        QTest::newRow("séparateurs mêlés") << "05/09.2026" << sept;
        // Both leading numbers are valid months, so only the order decides: read month first, this
        // would be 1 December 2027.
        QTest::newRow("jour avant mois") << "12/01/2027" << QDate(2027, 1, 12);
        QTest::newRow("29 février bissextile") << "29022028" << QDate(2028, 2, 29);
        // The reference passed by lire() is 30 June 2025, so the missing year becomes 2025, even
        // though 5 September falls after that day.
        QTest::newRow("sans année : celle de référence") << "05/09" << QDate(2025, 9, 5);
        QTest::newRow("quatre chiffres : celle de référence") << "0509" << QDate(2025, 9, 5);
        QTest::newRow("29 février non bissextile") << "29022027" << QDate();
        QTest::newRow("mois 13") << "05132026" << QDate();
        QTest::newRow("jour 32") << "32/01/2026" << QDate();
        // Runs of 4, 6 and 8 digits have a fixed split; seven would leave a three-digit year, 202,
        // and are refused.
        QTest::newRow("sept chiffres") << "0509202" << QDate();
        QTest::newRow("année à trois chiffres") << "05/09/202" << QDate();
        QTest::newRow("jour à trois chiffres") << "005/09/2026" << QDate();
        QTest::newRow("lettres") << "5 sept 2026" << QDate();
        // The separators are accepted ones, but day first puts 2026 in the day's place, so the
        // text is refused rather than reordered.
        QTest::newRow("ISO") << "2026-09-05" << QDate();
        QTest::newRow("vide") << "" << QDate();
        QTest::newRow("séparateurs seuls") << "//" << QDate();
        QTest::newRow("quatre parties") << "5/9/20/26" << QDate();
    }
    void lire()
    {
        QFETCH(QString, texte);
        QFETCH(QDate, attendu);
        const std::optional<QDate> d = date_saisie::lire(texte, QDate(2025, 6, 30));
        QCOMPARE(d.value_or(QDate()), attendu);
    }

    void sansReference()
    {
        // With no reference day there is nothing to take a year from, so a day and month alone
        // give no date, with or without a separator.
        QVERIFY(!date_saisie::lire(QStringLiteral("05/09")));
        QVERIFY(!date_saisie::lire(QStringLiteral("0509")));
        QCOMPARE(date_saisie::lire(QStringLiteral("05092026")).value_or(QDate()), QDate(2026, 9, 5));
    }

    // A date refused says why, in the treasurer's words.
    void raison_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("raison"); // empty: none
        QTest::newRow("31 février") << "31/02/2026"
                                    << "Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.";
        QTest::newRow("29 février non bissextile, chiffres seuls")
            << "29022027"
            << "Le 29/02/2027 n'existe pas : février 2027 n'a que 28 jours.";
        // The sentence shows the date as it was understood, padded and with its full year: 31.4.26
        // comes back as 31/04/2026.
        QTest::newRow("31 avril, année courte") << "31.4.26"
                                                << "Le 31/04/2026 n'existe pas : avril 2026 n'a que 30 jours.";
        QTest::newRow("jour zéro") << "00/03/2026"
                                   << "Le 00/03/2026 n'existe pas : un mois commence le 1.";
        QTest::newRow("mois 13") << "05132026"
                                 << "Le mois 13 n'existe pas : écris un mois de 1 à 12.";
        QTest::newRow("sept chiffres")
            << "0509202"
            << "Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).";
        QTest::newRow("lettres") << "5 sept 2026"
                                 << "Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).";
        QTest::newRow("une vraie date") << "29/02/2028"
                                        << "";
        // Blank input is not an error to explain: it gets no reason, just like a real date.
        QTest::newRow("rien de tapé") << "  "
                                      << "";
    }
    void raison()
    {
        QFETCH(QString, texte);
        QFETCH(QString, raison);
        QCOMPARE(date_saisie::raison(texte).value_or(QString()), raison);
    }

    void enCours_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("un chiffre") << "0" << true;
        QTest::newRow("début avec barre") << "05/" << true;
        QTest::newRow("entière") << "05/09/2026" << true;
        QTest::newRow("lettre") << "05a" << false;
        // A fourth part can never belong to a date, so the text is refused even though its first
        // three parts form one.
        QTest::newRow("trop long") << "05/09/2026/12" << false;
    }
    void enCours()
    {
        QFETCH(QString, texte);
        QFETCH(bool, attendu);
        QCOMPARE(date_saisie::enCours(texte), attendu);
    }
};

QTEST_GUILESS_MAIN(TestDateSaisie)
#include "tst_date_saisie.moc"
