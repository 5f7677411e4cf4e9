#include "platform/memoire_vive.h"
#include "support/delais.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process's resident size in kB, from /proc (-1 elsewhere).
long residentKo()
{
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0)
            return std::stol(ligne.substr(6));
    return -1;
}

} // namespace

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
        if (residentKo() < 0)
            QSKIP("no /proc here");
        constexpr int kBlocs = 16384;
        constexpr size_t kTaille = 4000; // under the size the allocator maps apart
        std::vector<char *> blocs(kBlocs);
        for (char *&b : blocs) {
            b = static_cast<char *>(std::malloc(kTaille));
            QVERIFY(b);
            std::memset(b, 1, kTaille);
        }
        // Held after them: the heap's top cannot shrink by itself.
        auto *garde = static_cast<char *>(std::malloc(kTaille));
        QVERIFY(garde);
        std::memset(garde, 2, kTaille);
        volatile long somme = 0;
        for (char *b : blocs) {
            somme = somme + b[kTaille - 1];
            std::free(b);
        }
        const long avant = residentKo();
        if (auRepos) {
            memoire_vive::Repos &repos = memoire_vive::Repos::instance();
            repos.definirDelai(20);
            QSignalSpy rendue(&repos, &memoire_vive::Repos::memoireRendue);
            repos.activite();
            QVERIFY(repos.enAttente());
            QVERIFY2(avant - residentKo() < 8 * 1024, "memory given back before the rest");
            QVERIFY(rendue.wait(NUVRA_ATTENTE_MS));
            QVERIFY(!repos.enAttente());
        } else {
            memoire_vive::rendreAuSysteme();
        }
        const long apres = residentKo();
        // About 64 MB were freed; at least half of it is given back.
        QVERIFY2(
            avant - apres > 32 * 1024, qPrintable(QStringLiteral("%1 kB before, %2 kB after").arg(avant).arg(apres)));
        QCOMPARE(garde[0], char(2));
        std::free(garde);
        QCOMPARE(long(somme), long(kBlocs));
    }
};

QTEST_GUILESS_MAIN(TestMemoireVive)
#include "tst_memoire_vive.moc"
