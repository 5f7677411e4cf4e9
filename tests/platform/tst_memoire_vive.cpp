#include "platform/memoire_vive.h"
#include "support/memoire_test.h"
#include "support/delais.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class TestMemoireVive : public QObject
{
    Q_OBJECT
private slots:
    // Memory freed in the middle of the heap (small blocks, under the top
    // one that stays held) is kept by the allocator until it is handed back:
    // on demand, or once the program rests after its last activity (and not
    // before: a page opened right after reuses it).
    void rendreAuSysteme_data()
    {
        QTest::addColumn<bool>("auRepos");
        QTest::newRow("à la demande") << false;
        QTest::newRow("au repos") << true;
    }
    void rendreAuSysteme()
    {
        QFETCH(bool, auRepos);
#if !defined(__GLIBC__)
        QSKIP("only glibc keeps freed memory this way; elsewhere the call only has to be harmless");
#endif
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("under AddressSanitizer its own allocator, with its quarantine, holds freed memory, not glibc's");
#endif
        if (memoire_test::residentKo() < 0)
            QSKIP("no /proc here");
        memoire_test::TasTroue tas;
        QVERIFY(tas.alloue());
        long somme = 0;
        for (char *b : tas.blocs)
            somme += b[memoire_test::TasTroue::kTaille - 1];
        tas.libererBlocs();
        const long avant = memoire_test::residentKo();
        if (auRepos) {
            memoire_vive::Repos &repos = memoire_vive::Repos::instance();
            repos.definirDelai(20);
            QSignalSpy rendue(&repos, &memoire_vive::Repos::memoireRendue);
            repos.activite();
            QVERIFY(repos.enAttente());
            QVERIFY2(avant - memoire_test::residentKo() < 8 * 1024, "memory given back before the rest");
            QVERIFY(rendue.wait(NUVRA_ATTENTE_MS));
            QVERIFY(!repos.enAttente());
        } else {
            memoire_vive::rendreAuSysteme();
        }
        const long apres = memoire_test::residentKo();
        // About 64 MB were freed; at least half of it is given back.
        QVERIFY2(
            avant - apres > 32 * 1024, qPrintable(QStringLiteral("%1 kB before, %2 kB after").arg(avant).arg(apres)));
        QCOMPARE(tas.garde[0], char(2));
        QCOMPARE(somme, long(memoire_test::TasTroue::kBlocs));
    }

    // A block mapped apart starts as zeros, keeps its bytes as it grows (a
    // few bytes to tens of megabytes, moved or not), follows a move, and
    // hands every page back to the system the moment it goes, without a
    // trim of the heap.
    void blocMappeAPart()
    {
        memoire_vive::Bloc b(10);
        QVERIFY(b.octets() >= 10);
        auto *p = static_cast<unsigned char *>(b.donnees());
        QVERIFY(std::all_of(p, p + b.octets(), [](unsigned char c) { return c == 0; }));
        std::memset(p, 7, 10);
        constexpr std::size_t kGrand = std::size_t(64) << 20;
        for (std::size_t n : {std::size_t(5000), std::size_t(1) << 20, kGrand}) {
            b.agrandir(n);
            QVERIFY(b.octets() >= n);
            p = static_cast<unsigned char *>(b.donnees());
            QVERIFY(std::all_of(p, p + 10, [](unsigned char c) { return c == 7; }));
            QCOMPARE(p[10], 0);
            QCOMPARE(p[n - 1], 0);
        }
        const std::size_t taille = b.octets();
        b.agrandir(100); // never shrinks
        QCOMPARE(b.octets(), taille);
        memoire_vive::Bloc deplace(std::move(b));
        QVERIFY(!b.donnees());
        QCOMPARE(b.octets(), std::size_t(0));
        QCOMPARE(deplace.donnees(), static_cast<void *>(p));
        std::memset(p, 1, deplace.octets());
        const long ecrit = memoire_test::residentKo();
        deplace = memoire_vive::Bloc();
        QVERIFY(!deplace.donnees());
        if (ecrit < 0)
            return; // no /proc here: what goes back cannot be seen
        const long apres = memoire_test::residentKo();
        QVERIFY2(
            ecrit - apres > 48 * 1024, qPrintable(QStringLiteral("%1 kB written, %2 kB after").arg(ecrit).arg(apres)));
    }

    // When a page has been opened or left, the memory goes back once the
    // person is away: after the program's whole delay without input, or at
    // once when the window is minimized or hidden; never after the seconds
    // a treasurer looks at a page. Steps: milliseconds of quiet, an input
    // ("touche", "clic", "souris", "molette"), a move Qt sends by itself
    // ("mouvement de Qt"), a page opened or left ("page"), the window
    // minimized ("absent").
    void quandRendre_data()
    {
        constexpr int d = memoire_vive::Repos::kDelaiMs;
        QTest::addColumn<QStringList>("etapes");
        QTest::addColumn<bool>("rendue");
        const auto ms = [](int n) { return QString::number(n); };
        QTest::newRow("dix secondes sur le moyeu") << QStringList{ms(10000)} << false;
        QTest::newRow("une minute devant une page") << QStringList{ms(60000)} << false;
        QTest::newRow("tout le délai sans rien") << QStringList{ms(d)} << true;
        QTest::newRow("le délai en deux fois") << QStringList{ms(d - 60000), ms(60000)} << true;
        for (const char *saisie : {"touche", "clic", "souris", "molette", "page"}) {
            QTest::addRow("%s avant la fin", saisie)
                << QStringList{ms(d - 1000), QString::fromLatin1(saisie), ms(d - 1000)} << false;
            QTest::addRow("%s puis tout le délai", saisie)
                << QStringList{ms(d - 1000), QString::fromLatin1(saisie), ms(d)} << true;
        }
        QTest::newRow("mouvement de Qt puis le reste du délai")
            << QStringList{ms(d - 1000), QStringLiteral("mouvement de Qt"), ms(1000)} << true;
        QTest::newRow("fenêtre réduite") << QStringList{ms(10000), QStringLiteral("absent")} << true;
    }
    void quandRendre()
    {
        QFETCH(QStringList, etapes);
        QFETCH(bool, rendue);
        memoire_vive::Repos &repos = memoire_vive::Repos::instance();
        repos.definirDelai(memoire_vive::Repos::kDelaiMs);
        // What an earlier case gave back has come back (the person came
        // back): the input of these steps has nothing to bring back, and
        // each rest gives the memory back at once.
        repos.retour();
        QTRY_VERIFY(!repos.enRechauffement());
        QSignalSpy spy(&repos, &memoire_vive::Repos::memoireRendue);
        // Input reaches the program as events from the system to any of its
        // objects; Qt's own (a move it sends when a page changes under a
        // still mouse) are not the person's.
        QObject cible;
        const auto saisir = [&cible](QEvent::Type type, bool duSysteme = true) {
            QEvent e(type);
            if (duSysteme)
                QSpontaneKeyEvent::setSpontaneous(&e);
            QCoreApplication::instance()->notify(&cible, &e);
        };
        repos.activite(); // the hub opened
        for (const QString &etape : etapes) {
            if (etape == QLatin1String("touche"))
                saisir(QEvent::KeyPress);
            else if (etape == QLatin1String("clic"))
                saisir(QEvent::MouseButtonPress);
            else if (etape == QLatin1String("souris"))
                saisir(QEvent::MouseMove);
            else if (etape == QLatin1String("molette"))
                saisir(QEvent::Wheel);
            else if (etape == QLatin1String("mouvement de Qt"))
                saisir(QEvent::MouseMove, false);
            else if (etape == QLatin1String("page"))
                repos.activite();
            else if (etape == QLatin1String("absent"))
                repos.absence();
            else
                repos.ecouler(etape.toInt());
        }
        if (etapes.last() == QLatin1String("absent"))
            QVERIFY(spy.wait(NUVRA_ATTENTE_MS));
        QCOMPARE(spy.count(), rendue ? 1 : 0);
        QCOMPARE(repos.enAttente(), !rendue);
        // Given back, nothing is awaited until a page is opened or left.
        repos.ecouler(repos.delai());
        QVERIFY(!repos.enAttente());
        repos.ecouler(repos.delai());
        QCOMPARE(spy.count(), 1);
    }

    // The pages given back come back on another thread when the person is
    // back: the window restored, or an input while it is shown (a minimized
    // or hidden window gets none from the person); once per return, and
    // only when enough went back to be worth a thread.
    void quandRechauffer_data()
    {
        using memoire_vive::Retour;
        constexpr std::size_t seuil = memoire_vive::kSeuilRechauffement, page = 4096;
        constexpr std::size_t compta = std::size_t(120) << 20; // the accounting page over 200,000 movements
        QTest::addColumn<int>("retour");
        QTest::addColumn<bool>("absente");
        QTest::addColumn<bool>("enCours");
        QTest::addColumn<qulonglong>("octets");
        QTest::addColumn<bool>("rechauffer");
        const auto ligne = [](const char *nom, Retour r, bool absente, bool enCours, std::size_t octets, bool oui) {
            QTest::newRow(nom) << int(r) << absente << enCours << qulonglong(octets) << oui;
        };
        ligne("fenêtre rétablie", Retour::Fenetre, false, false, compta, true);
        ligne("saisie après un long repos, fenêtre montrée", Retour::Saisie, false, false, compta, true);
        ligne("saisie, fenêtre réduite", Retour::Saisie, true, false, compta, false);
        ligne("fenêtre rétablie pendant qu'elles reviennent", Retour::Fenetre, false, true, compta, false);
        ligne("saisie pendant qu'elles reviennent", Retour::Saisie, false, true, compta, false);
        ligne("rien de rendu", Retour::Fenetre, false, false, 0, false);
        ligne("une page de moins que le seuil", Retour::Fenetre, false, false, seuil - page, false);
        ligne("le seuil", Retour::Saisie, false, false, seuil, true);
    }
    void quandRechauffer()
    {
        QFETCH(int, retour);
        QFETCH(bool, absente);
        QFETCH(bool, enCours);
        QFETCH(qulonglong, octets);
        QFETCH(bool, rechauffer);
        QCOMPARE(memoire_vive::rechaufferAuRetour(memoire_vive::Retour(retour), absente, enCours, octets), rechauffer);
    }
};

QTEST_GUILESS_MAIN(TestMemoireVive)
#include "tst_memoire_vive.moc"
