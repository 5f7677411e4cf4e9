// The picture picker behind the desktop's open-file dialog (a fake here),
// the organisation avatar and the logo row.
#include "pages/messages.h"
#include "organisations/ui/images.h"
#include "platform/images.h"
#include "platform/ui/messages.h"
#include "support/bureau_test.h"
#include "support/images_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QString ecrire(const QTemporaryDir &d, const QString &nom, const QByteArray &octets)
{
    QFile f(d.filePath(nom));
    f.open(QIODevice::WriteOnly);
    f.write(octets);
    return f.fileName();
}

QStringList boutons(QWidget *w)
{
    QStringList t;
    for (auto *b : w->findChildren<QPushButton *>())
        if (!b->isHidden())
            t << b->text();
    return t;
}

} // namespace

class TestImagesUi : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> env;
    std::unique_ptr<BureauInstalle> bureau;
    QTemporaryDir dossier;

private slots:
    void init()
    {
        env = std::make_unique<EnvironnementPages>();
        bureau = std::make_unique<BureauInstalle>();
    }
    void cleanup()
    {
        bureau.reset();
        env.reset();
    }

    // Cancel → nothing and no message; a picture → its text; refusals →
    // their sentence on the calling page.
    void choisir_data()
    {
        QTest::addColumn<QByteArray>("octets"); // empty: the dialog is cancelled
        QTest::addColumn<qint64>("limite");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("message");
        QTest::newRow("annulé") << QByteArray() << qint64(200000) << false << QString();
        QTest::newRow("une photo") << images_test::image(800, 600, Qt::darkGreen, "jpeg") << qint64(200000) << true
                                   << QString();
        QTest::newRow("trop lourde") << images_test::image(800, 600, Qt::darkGreen, "jpeg") << qint64(100) << false
                                     << QStringLiteral("Image trop lourde. Choisis-en une plus petite.");
        QTest::newRow("pas une image") << QByteArray("bonjour") << qint64(200000) << false
                                       << QStringLiteral("Impossible d'ouvrir l'image.");
        QTest::newRow("50 000 x 50 000 annoncés")
            << images_test::pngDeclarant(50000, 50000) << qint64(200000) << false
            << QStringLiteral("Image trop grande : choisis-en une de moins de 40 mégapixels.");
        const QByteArray photo = images_test::photo(400, 300, "jpeg");
        QTest::newRow("moitié d'une photo") << photo.left(photo.size() / 2) << qint64(200000) << false
                                            << QStringLiteral("Impossible d'ouvrir l'image.");
    }
    void choisir()
    {
        QFETCH(QByteArray, octets);
        QFETCH(qint64, limite);
        QFETCH(bool, image);
        QFETCH(QString, message);
        (*bureau)->fichier = octets.isEmpty() ? QString() : ecrire(dossier, QStringLiteral("choisie"), octets);
        QWidget page;
        pages::montrerAvecMessages(&page, {600, 400});
        const auto r = attendre(organisations::choisirImage(&page, {.limite = limite}));
        QCOMPARE((*bureau)->ouvertures, 1);
        QVERIFY((*bureau)->filtreOuverture.contains(QStringLiteral("*.png")));
        QCOMPARE(r.has_value(), image);
        if (r)
            QVERIFY(organisations::aImage(Json(u8(*r))));
        QCOMPARE(pages::messages(&page), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The page closed while the dialog was open: nothing, and no message.
    void pageFermeeEntreTemps()
    {
        (*bureau)->fichier = ecrire(dossier, QStringLiteral("x.txt"), "bonjour");
        auto *page = new QWidget;
        auto tache = organisations::choisirImage(page);
        delete page;
        QVERIFY(!attendre(std::move(tache)).has_value());
    }

    // The picture is prepared off the window's thread. The chosen file is a
    // pipe that gets its bytes only once a timer of the window has fired:
    // a preparation on the window's thread would hold the timer back (the
    // writer gives up waiting after a while, and the timer finds the task
    // done). Once the bytes are in, the text arrives, or nothing when the
    // page was closed meanwhile (its guard is checked after the wait).
    void preparationHorsDuFil_data()
    {
        QTest::addColumn<bool>("fermee");
        QTest::newRow("page ouverte") << false;
        QTest::newRow("page fermée entre-temps") << true;
    }
    void preparationHorsDuFil()
    {
#ifdef Q_OS_UNIX
        QFETCH(bool, fermee);
        const QString tube = dossier.filePath(QStringLiteral("tube-%1.png").arg(fermee));
        QVERIFY(::mkfifo(QFile::encodeName(tube).constData(), 0600) == 0);
        (*bureau)->fichier = tube;
        QSemaphore timerPasse;
        std::thread ecrivain([&timerPasse, tube] {
            timerPasse.tryAcquire(1, 10000);
            QFile f(tube);
            if (f.open(QIODevice::WriteOnly))
                f.write(images_test::image(900, 300, Qt::darkGreen));
        });
        const auto rejoindre = qScopeGuard([&] {
            timerPasse.release();
            ecrivain.join();
        });

        auto *page = new QWidget;
        pages::montrerAvecMessages(page, {600, 400});
        auto tache = organisations::choisirImage(page);
        bool tour = false, enAttente = false;
        QTimer::singleShot(0, page, [&] {
            tour = true;
            enAttente = !tache.isReady();
            timerPasse.release();
        });
        QTRY_VERIFY(tour);
        QVERIFY(enAttente);
        if (fermee)
            delete page;
        const auto r = attendre(std::move(tache));
        QCOMPARE(r.has_value(), !fermee);
        if (!fermee) {
            QCOMPARE(organisations::imageLisible(Json(u8(*r))).size(), QSize(400, 133));
            QCOMPARE(pages::messages(page), QStringList());
            delete page;
        }
#else
        QSKIP("needs a named pipe");
#endif
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("image");
        QTest::newRow("sans logo") << QString() << false;
        QTest::newRow("logo vide") << QStringLiteral("\"\"") << false;
        QTest::newRow("logo pas un texte") << QStringLiteral("12") << false;
        QTest::newRow("logo pas base64") << QStringLiteral("\"@@@\"") << false;
        QTest::newRow("logo pas une image") << QStringLiteral("\"aGVsbG8=\"") << false;
        QTest::newRow("logo trop grand") << QStringLiteral("\"%1\"").arg(
            QString::fromLatin1(images_test::pngDeclarant(50000, 50000).toBase64()))
                                         << false;
        QTest::newRow("logo rouge") << QStringLiteral("\"%1\"").arg(
            QString::fromLatin1(images_test::image(40, 40, QColor(200, 40, 40)).toBase64()))
                                    << true;
    }
    void avatar()
    {
        QFETCH(QString, logo);
        QFETCH(bool, image);
        Json org = {{"id", "o1"}, {"nom", "AVEC Tujenge"}};
        if (!logo.isEmpty())
            org["logo"] = json::decoder(logo);
        std::unique_ptr<QLabel> a(organisations::avatarOrg(org, 18));
        QCOMPARE(a->size(), QSize(36, 36));
        // The groups icon leaves the action colour around it; the logo fills the circle.
        const QImage i = a->pixmap().toImage();
        const QColor bordInterieur = i.pixelColor(i.width() / 2, int(i.height() * 0.08));
        QCOMPARE(bordInterieur == QColor(200, 40, 40), image);
        if (!image)
            QCOMPARE(bordInterieur.rgb(), theme::em().rgb());
    }

    // A large logo on the row is decoded once, not at each avatar or
    // thumbnail that shows it.
    void avatarDecodeUneFois()
    {
        const QString logo = QString::fromLatin1(images_test::image(3000, 3000, QColor(200, 40, 40)).toBase64());
        const Json org = {{"id", "o2"}, {"nom", "AVEC Grande"}, {"logo", u8(logo)}};
        const qint64 avant = images::decodages();
        for (const double rayon : {18.0, 22.0, 32.0}) {
            std::unique_ptr<QLabel> a(organisations::avatarOrg(org, rayon));
            const QImage i = a->pixmap().toImage();
            QCOMPARE(i.pixelColor(i.width() / 2, i.height() / 2), QColor(200, 40, 40));
        }
        ChoixLogo choix(logo, {});
        QCOMPARE(boutons(&choix), (QStringList{QStringLiteral("Changer"), QStringLiteral("Retirer")}));
        QCOMPARE(images::decodages() - avant, 1);
    }

    // "Ajouter" without a logo (or with one that does not decode);
    // "Changer" and "Retirer" with one; "Retirer" hands none, at once.
    void choixLogo()
    {
        std::vector<std::optional<QString>> recus;
        const QString rouge = QString::fromLatin1(images_test::image(40, 40, QColor(200, 40, 40)).toBase64());
        ChoixLogo sans(std::nullopt, [&](std::optional<QString> v) { recus.push_back(v); });
        QCOMPARE(boutons(&sans), QStringList{QStringLiteral("Ajouter")});
        ChoixLogo casse(QStringLiteral("@@@"), [&](std::optional<QString> v) { recus.push_back(v); });
        QCOMPARE(boutons(&casse), QStringList{QStringLiteral("Ajouter")});
        ChoixLogo avec(rouge, [&](std::optional<QString> v) { recus.push_back(v); });
        QCOMPARE(boutons(&avec), (QStringList{QStringLiteral("Changer"), QStringLiteral("Retirer")}));
        avec.findChild<QPushButton *>(QStringLiteral("retirerLogo"))->click();
        QCOMPARE(recus.size(), size_t(1));
        QVERIFY(!recus[0].has_value());
        QCOMPARE(boutons(&avec), QStringList{QStringLiteral("Ajouter")});
        // "Ajouter" through the dialog: the prepared text reaches the handler.
        (*bureau)->fichier = ecrire(dossier, QStringLiteral("logo.png"), images_test::image(900, 300, Qt::blue));
        pages::zoneMessages(&sans);
        sans.findChild<QPushButton *>(QStringLiteral("choisirLogo"))->click();
        QTRY_COMPARE(recus.size(), size_t(2));
        QVERIFY(recus[1].has_value());
        QCOMPARE(organisations::imageLisible(Json(u8(*recus[1]))).size(), QSize(400, 133));
        QCOMPARE(boutons(&sans), (QStringList{QStringLiteral("Changer"), QStringLiteral("Retirer")}));
        // Cancelled: nothing handed.
        (*bureau)->fichier.clear();
        sans.findChild<QPushButton *>(QStringLiteral("choisirLogo"))->click();
        QTest::qWait(20);
        QCOMPARE(recus.size(), size_t(2));

        QWidget cadre;
        auto *l = new QVBoxLayout(&cadre);
        l->addWidget(new ChoixLogo(std::nullopt, {}, &cadre));
        l->addWidget(new ChoixLogo(rouge, {}, &cadre));
        pages::montrer(&cadre, {460, 200});
        QVERIFY(pages::capturer(&cadre, QStringLiteral("choix_logo")));
    }
};

NUVRA_TEST_MAIN(TestImagesUi)
#include "tst_images.moc"
