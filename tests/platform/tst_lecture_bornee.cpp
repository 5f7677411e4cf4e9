/*
 * Runs the bounded file reader against real paths and checks its two ways of refusing. A file over
 * the limit gives an empty optional, while a folder or a missing path throws ErreurStockage. The
 * size cases pair a file length with whether content must come back.
 */
#include "platform/lecture_bornee.h"
#include "base/erreurs.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLectureBornee : public QObject
{
    Q_OBJECT
private slots:
    void limite_data()
    {
        QTest::addColumn<qint64>("taille");
        QTest::addColumn<bool>("lu");
        QTest::newRow("exactement 15 Mo") << qint64(15'728'640) << true;
        QTest::newRow("un octet de plus") << qint64(15'728'641) << false;
        // An empty file still gives a value, of size 0; no value is kept for content over the
        // limit.
        QTest::newRow("vide") << qint64(0) << true;
    }
    void limite()
    {
        QFETCH(qint64, taille);
        QFETCH(bool, lu);
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("membres.csv"));
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing gives the file its exact length without building 15 MB of content in memory.
        QVERIFY(f.resize(taille));
        f.close();
        const auto octets = lecture_bornee::lire(chemin, 15'728'640);
        QCOMPARE(octets.has_value(), lu);
        if (lu)
            QCOMPARE(octets->size(), taille);
    }

    // A device that reports no size but never ends: the bound still holds.
    void sansTailleAnnoncee()
    {
        if (!QFile::exists(QStringLiteral("/dev/zero")))
            QSKIP("pas de /dev/zero ici");
        // More than 1000 bytes can always be read here, so the refusal has to come from counting
        // what is read.
        QVERIFY(!lecture_bornee::lire(QStringLiteral("/dev/zero"), 1000).has_value());
    }

    // A folder is refused in French (the system's own text is English).
    void dossier()
    {
        QTemporaryDir dossier;
        try {
            lecture_bornee::lire(dossier.path(), 15'728'640);
            QFAIL("dossier lu");
        } catch (const ErreurStockage &e) {
            QCOMPARE(e.message(), QStringLiteral("C'est un dossier, pas un fichier : ") + dossier.path());
        }
    }

    void absent()
    {
        QVERIFY_THROWS_EXCEPTION(ErreurStockage, lecture_bornee::lire(QStringLiteral("/nulle/part/membres.csv"), 10));
    }
};

QTEST_GUILESS_MAIN(TestLectureBornee)
#include "tst_lecture_bornee.moc"
