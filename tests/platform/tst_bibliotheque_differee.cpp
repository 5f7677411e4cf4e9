#include "platform/bibliotheque_differee.h"
#include "base/erreurs.h"

#include <QtTest>

#include <zip.h>

// A library loaded on first use: what an action gets when it is missing or
// lacks a function (a French sentence, never a crash), and the function
// itself when all is there.
class TestBibliothequeDifferee : public QObject
{
    Q_OBJECT
private slots:
    void chargement_data()
    {
        QTest::addColumn<QStringList>("noms");
        QTest::addColumn<QByteArray>("fonction");
        QTest::addColumn<bool>("disponible");
        QTest::addColumn<QString>("sentence"); // empty: the function is found
        QTest::newRow("présente") << QStringList{QStringLiteral("zip"), QStringLiteral("libzip")}
                                  << QByteArray("zip_libzip_version") << true << QString();
        QTest::newRow("second nom") << QStringList{QStringLiteral("nuvra-absente"), QStringLiteral("zip")}
                                    << QByteArray("zip_libzip_version") << true << QString();
        QTest::newRow("absente")
            << QStringList{QStringLiteral("nuvra-absente")} << QByteArray("zip_libzip_version") << false
            << QStringLiteral("La bibliothèque des archives ZIP est absente de cet appareil (nuvra-absente) : "
                              "réinstallez Nuvra.");
        QTest::newRow("fonction absente")
            << QStringList{QStringLiteral("zip")} << QByteArray("zip_nuvra_absente") << true
            << QStringLiteral("La bibliothèque des archives ZIP installée sur cet appareil est trop ancienne (zip sans "
                              "zip_nuvra_absente) : réinstallez Nuvra.");
    }
    void chargement()
    {
        QFETCH(QStringList, noms);
        QFETCH(QByteArray, fonction);
        QFETCH(bool, disponible);
        QFETCH(QString, sentence);
        BibliothequeDifferee b(noms, 4, QStringLiteral("des archives ZIP"));
        QCOMPARE(b.disponible(), disponible);
        // Asked twice: a failed load says the same again.
        for (int i = 0; i < 2; ++i) {
            try {
                const auto f = b.fonction<const char *(*)()>(fonction.constData());
                QVERIFY(sentence.isEmpty());
                QVERIFY(f);
                QCOMPARE(QByteArray(f()), QByteArray(zip_libzip_version()));
            } catch (const Erreur &e) {
                QCOMPARE(e.message(), sentence);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestBibliothequeDifferee)
#include "tst_bibliotheque_differee.moc"
