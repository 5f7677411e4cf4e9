// The closed period's sentence as a gesture without a day to choose says
// it: the whole sentence, whatever its day, loses its advice to choose
// another day; any other sentence, one that quotes it inside another, or
// one whose day does not read, stays as it is.
#include "core/periode_locale.h"

#include <QtTest>

class TestPeriodeLocale : public QObject
{
    Q_OBJECT
private slots:
    void sansDate_data()
    {
        QTest::addColumn<QString>("refus");
        QTest::addColumn<QString>("attendu");
        const QDate fin(2025, 3, 31);
        const QString sansDate =
            QStringLiteral("La période jusqu'au 31/03/2025 est clôturée : demande au propriétaire de la rouvrir.");
        QTest::newRow("la phrase du jour clos") << periode_locale::phrase(fin) << sansDate;
        QTest::newRow("déjà sans date") << sansDate << sansDate;
        QTest::newRow("un autre jour")
            << periode_locale::phrase(QDate(2024, 12, 1))
            << QStringLiteral("La période jusqu'au 01/12/2024 est clôturée : demande au propriétaire de la rouvrir.");
        const QString cadree = QStringLiteral("Enregistrement impossible : ") + periode_locale::phrase(fin);
        QTest::newRow("citée dans une autre") << cadree << cadree;
        const QString jourIlisible = QStringLiteral(
            "La période jusqu'au 31/02/2025 est clôturée : choisis une date après, ou demande au propriétaire de la "
            "rouvrir.");
        QTest::newRow("jour qui ne se lit pas") << jourIlisible << jourIlisible;
        QTest::newRow("une autre phrase")
            << QStringLiteral("Fonds insuffisant.") << QStringLiteral("Fonds insuffisant.");
        QTest::newRow("vide") << QString() << QString();
    }
    void sansDate()
    {
        QFETCH(QString, refus);
        QFETCH(QString, attendu);
        QCOMPARE(periode_locale::sansDate(refus), attendu);
    }

    // The dated sentence stays the server's, word for word.
    void phraseDatee()
    {
        QCOMPARE(periode_locale::phrase(QDate(2025, 3, 31)),
            QStringLiteral("La période jusqu'au 31/03/2025 est clôturée : choisis une date après, ou demande au "
                           "propriétaire de la rouvrir."));
        QCOMPARE(periode_locale::phraseSansDate(QDate(2025, 3, 31)),
            QStringLiteral("La période jusqu'au 31/03/2025 est clôturée : demande au propriétaire de la rouvrir."));
    }
};

QTEST_GUILESS_MAIN(TestPeriodeLocale)
#include "tst_periode_locale.moc"
