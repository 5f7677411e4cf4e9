// A member-list file of 5,000 people through the pages: the time from the
// file chosen to the review page shown, and from "Ajouter" to the member
// list shown again with them (queueing included). Then the queue's cost for
// 1,000 members written one operation per write (the queue rewritten each
// time) against batches of 500 in one write each.
//   bench_revue_import_page [personnes]
#include "core/horsligne.h"
#include "core/operations.h"
#include "organisations/revue_import.h"
#include "organisations/ui/ajout_membres_ui.h"
#include "organisations/ui/membres_page.h"
#include "organisations/ui/revue_import_page.h"
#include "platform/preferences.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

QByteArray fichier(int n)
{
    QByteArray f = "Nom;Téléphone;E-mail\n";
    for (int i = 0; i < n; ++i)
        f += "Personne Numero " + QByteArray::number(i) + ";+243 99 " + QByteArray::number(1000000 + i) + ";p"
            + QByteArray::number(i) + "@exemple.org\n";
    return f;
}

// Processor time of the process (all threads), in ms: on a shared machine
// the elapsed time also counts the waits for the processor and the disk.
qint64 processeurMs()
{
    // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345. Only the difference
    // between two calls is used.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Turns the event loop in slices of at most 5 ms until the condition holds, testing it first.
// There is no time limit, so it suits only conditions that events will bring about.
void attendreQue(const std::function<bool()> &condition)
{
    while (!condition())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Each write is awaited before the next, so every one finds the queue longer by one. The queue is
// emptied first, which gives both ways of writing the same starting point; building the operations
// counts in the time.
qint64 fileUneParUne(const QString &org, const Json &lignes)
{
    Local::ecrire(QStringLiteral("file"), Json::array());
    QElapsedTimer t;
    t.start();
    for (const Json &l : lignes)
        attendre(Local::empiler(operations::membre(org, l)));
    return t.elapsed();
}

qint64 fileParLots(const QString &org, const Json &lignes)
{
    Local::ecrire(QStringLiteral("file"), Json::array());
    QElapsedTimer t;
    t.start();
    // The cutting into batches falls inside the measured time too; 1,000 rows in batches of 500
    // make two writes.
    for (const Json &lot : revue_import::lots(org, lignes))
        attendre(Local::empilerPlusieurs(lot));
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1, so the file always has a
    // row.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    QTemporaryDir dossier;
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();
    theme::pal = theme::palettes().value(QStringLiteral("clair"));
    ui::appliquerStyle(theme::pal, 1.0);

    const Json org = {{"id", "o1"}, {"nom", "Coopérative"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "cooperative"}}}};
    Json membres = Json::array();
    for (int i = 0; i < 30; ++i)
        membres.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i)}});
    Local::ecrire(QStringLiteral("org_o1"), Json{{"m", membres}, {"mods", Json::array({"epargne"})}});
    Local::marquer(QStringLiteral("org_o1"));
    const QString chemin = dossier.filePath(QStringLiteral("membres.csv"));
    {
        // The inner block closes the file, and so flushes it, before the page reads it.
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(fichier(n));
    }

    ui::Navigateur nav;
    auto *page = new MembresPage(org);
    nav.definirRacine(page);
    nav.resize(1100, 760);
    nav.show();
    attendreQue([page] { return page->table() != nullptr; });

    // File chosen → review page shown.
    QElapsedTimer t;
    t.start();
    qint64 cpu = processeurMs();
    page->ajouterFichier(chemin);
    RevueImportPage *revue = nullptr;
    // The cast stays null while any other page is on top of the stack.
    attendreQue([&] { return (revue = qobject_cast<RevueImportPage *>(nav.courante())) != nullptr; });
    QApplication::processEvents();
    const qint64 versRevue = t.elapsed();
    const qint64 cpuRevue = processeurMs() - cpu;
    // Read before the click: once the list is back, the review page has left the stack and its
    // pointer must not be followed.
    const int coches = revue->revue().nombreCoches();

    // "Ajouter" → member list shown with them (the summary dialog is
    // answered as soon as it shows).
    qint64 versResume = 0;
    // Registered before the click that leads to the dialog. The timer is captured by reference, so
    // the time read here counts from the restart below.
    dialogues_test::quand(QStringLiteral("dialogueResume"), [&versResume, &t](QDialog *d) {
        versResume = t.elapsed();
        d->accept();
    });
    t.restart();
    cpu = processeurMs();
    revue->findChild<QPushButton *>(QStringLiteral("ajouter"))->click();
    // Both are needed: back at the root page, and the table holding the 30 members stored above
    // plus those ticked, 5,030 if all 5,000 are.
    attendreQue([&] { return nav.profondeur() == 1 && page->table() && page->table()->rowCount() == 30 + coches; });
    QApplication::processEvents();
    const qint64 versListe = t.elapsed();
    const qint64 cpuListe = processeurMs() - cpu;

    std::printf("%d personnes lues, %d cochées\n", revue ? n : 0, coches);
    std::printf("fichier choisi → page de revue affichée : %lld ms (processeur : %lld ms)\n",
        static_cast<long long>(versRevue), static_cast<long long>(cpuRevue));
    std::printf("« Ajouter » → liste des membres affichée : %lld ms (dont %lld ms jusqu'au résumé : mise en file ; "
                "processeur : %lld ms)\n",
        static_cast<long long>(versListe), static_cast<long long>(versResume), static_cast<long long>(cpuListe));

    Json lignes = Json::array();
    for (int i = 0; i < 1000; ++i)
        lignes.push_back({{"id", numerote("x", i)}, {"organisation_id", "o1"},
            {"nom_complet", numerote("Personne ", i)}, {"telephone", "+243990000000"}, {"email", ""}});
    const qint64 une = fileUneParUne(QStringLiteral("o1"), lignes);
    const qint64 lots = fileParLots(QStringLiteral("o1"), lignes);
    // elapsed() gives whole milliseconds, so batches done in under 1 ms count as 0; the ratio is
    // then printed as 0.0 rather than divided by zero.
    std::printf("1 000 membres en file, une écriture chacun : %lld ms ; par lots de %d : %lld ms (rapport %.1f)\n",
        static_cast<long long>(une), revue_import::kTailleLot, static_cast<long long>(lots),
        lots > 0 ? double(une) / double(lots) : 0.0);
    // Closed before main returns, when the temporary folder holding the store is deleted.
    Preferences::fermer();
    return 0;
}
