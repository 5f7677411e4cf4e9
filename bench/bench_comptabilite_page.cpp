// The accounting page on the generated organisation (200,000 movements in
// two currencies, 2,000 cancellations, 500 manual entries): the time from
// opening it over the hub, after ten seconds on it, to the balance sheet
// shown (goal under 500 ms), and the first page opened once the person is
// back, its memory given back while away (goal under 1 s): after a long rest
// without input, opened by the first click, and right after the window,
// minimized, is restored; a change of period or of currency redrawn (goal under
// 100 ms), the journal tab's first screen (goal under 100 ms); printed
// beside the engine's own times (the journal derived, a year's statements)
// measured in the same run. The resident memory once the page is left and
// the person away, against the hub's (goal: under 40 MB more).
// The first opening after a rest is held to the opening after ten seconds
// on the hub measured in the same run (at once after a restore, and at the
// first click after a long rest: medians within 1.3 × of it), and each
// such opening to 500 ms in the slowest of its five runs, the opening after
// ten seconds to 300 ms in its slowest; the page's peak resident size to
// 50 MB above the hub's it is opened from (what the hub's rebuilds freed
// and the allocator keeps until the next rest is the hub's, not the
// page's), and the resident size once the window is minimized on the hub
// to 10 MB above the hub's after a long rest.
// Runs offscreen.
#include "base/horloge.h"
#include "cash/caisse.h"
#include "cash/comptabilite.h"
#include "cash/ui/comptabilite_page.h"
#include "core/donnees_org.h"
#include "memoire_processus.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "platform/ui/presence.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double depuis(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Redraws what a change left to draw, as the screen would show it.
void peindre(ui::Navigateur &nav)
{
    bench::imageComplete(nav);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    // Within the year of the movements: "Cette année" holds them all.
    Horloge::fixer(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(
        QStringLiteral("org_grande"), generee::avecComptabilite(generee::instantane(2000, 200000), 2000, 500));

    // The engine over the same data, first.
    DonneesOrg d = QCoro::waitFor(DonneesOrg::charger(org));
    const ContexteCompta contexte = ContexteCompta::depuis(d, caisse::decimalesDe(nullptr));
    std::vector<double> journaux, etats;
    JournalComptable journal;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        journal = comptabilite::ecrituresDu(d.tousMouvements(), contexte, d.ecritures());
        journaux.push_back(depuis(t));
        t.restart();
        const EtatsFinanciers e =
            comptabilite::etatsFinanciers(journal, QStringLiteral("CDF"), QDate(2024, 6, 15), QDate(2024, 1, 1));
        etats.push_back(depuis(t));
        if (e.actif.isEmpty())
            std::printf("états vides\n");
    }

    // The engine's copy of the bundle goes: each round's hub builds its own.
    const size_t nMouvements = size_t(d.tousMouvements().size()), nEcritures = size_t(d.ecritures().size());
    d = DonneesOrg();
    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;
    // The window is the program's: minimized, its memory goes back; restored,
    // it comes back.
    ui::suivrePresence(&nav);
    // The start point: the hub after a long rest, the memory the engine's
    // runs above freed given back as the program gives it back.
    surMoyeu.ouvrirMoyeu();
    bench::longRepos();
    const long d0Resident = statutKo("VmRSS");
    // The allocator's bytes in use: what is still held, apart from what it
    // keeps free for later.
    const long d0Tas = tasOccupeKo();
    std::vector<double> ouvertures, periodes, devises, journalTab;
    // Resident size with the page open at the journal, then once it is left
    // and the person has been away long enough.
    long residentOuverte = -1, residentQuittee = -1;
    long tasOuverte = -1, tasQuitte = -1;
    // The highest resident size while the page is derived and shown, above
    // the hub's it is opened from; and the highest itself.
    long picPage = -1, picAbsolu = -1;
    bool rendueApresPage = false;
    constexpr int kEssais = 5;
    for (int essai = 0; essai < kEssais; ++essai) {
        // Each round over the hub opened anew, the page opened over it after
        // ten seconds on the hub.
        if (essai > 0)
            surMoyeu.ouvrirMoyeu();
        ComptabilitePage *page = nullptr;
        const long residentMoyeu = statutKo("VmRSS");
        remettrePic();
        ouvertures.push_back(surMoyeu.ouvrir<ComptabilitePage>([&]() { return page = new ComptabilitePage(org); }));

        // The period: this year ↔ the cycle (both hold every movement).
        QElapsedTimer t;
        t.restart();
        QCoro::waitFor(page->choisirPeriode(essai % 2 ? QStringLiteral("annee") : QStringLiteral("cycle")));
        peindre(nav);
        periodes.push_back(depuis(t));

        t.restart();
        page->choisirDevise(QStringLiteral("USD"));
        peindre(nav);
        devises.push_back(depuis(t));
        page->choisirDevise(QStringLiteral("CDF"));
        peindre(nav);

        t.restart();
        page->choisirOnglet(ComptabilitePage::Journal);
        peindre(nav);
        journalTab.push_back(depuis(t));
        auto *liste = page->findChild<QListView *>(QStringLiteral("journal"));
        if (!liste || liste->model()->rowCount() < 100000)
            std::printf("journal inattendu\n");
        page->choisirOnglet(ComptabilitePage::Bilan);

        residentOuverte = std::max(residentOuverte, statutKo("VmRSS"));
        picPage = std::max(picPage, picKo() - residentMoyeu);
        picAbsolu = std::max(picAbsolu, picKo());
        tasOuverte = std::max(tasOuverte, tasOccupeKo());
        // Left: the page and its children deleted, what was posted after
        // them run; after the last round, the person away long enough (the
        // memory goes back then, not while pages are opened one after the
        // other).
        surMoyeu.fermerPage();
        bench::imageComplete(nav);
        if (essai == kEssais - 1) {
            rendueApresPage = bench::longRepos();
            residentQuittee = statutKo("VmRSS");
            tasQuitte = tasOccupeKo();
        }
    }

    // The page opened once the person has been away from the hub long
    // enough for the program to give its free memory back: opened by the
    // person's first click after the rest (the click is the input that says
    // the person is back: what went back is faulted in from then on, beside
    // the page's opening).
    memoire_vive::Repos &repos = memoire_vive::Repos::instance();
    // How much comes back at each return, and how long the pool takes.
    std::vector<double> octetsRechauffes, dureesRechauffement;
    QElapsedTimer rechauffement;
    QObject::connect(&repos, &memoire_vive::Repos::rechauffementLance, [&](qulonglong octets) {
        octetsRechauffes.push_back(double(octets));
        rechauffement.start();
    });
    QObject::connect(&repos, &memoire_vive::Repos::rechauffementFini,
        [&]() { dureesRechauffement.push_back(depuis(rechauffement)); });
    // Nothing of a faulting in runs into the next measure.
    const auto finRechauffement = [&repos]() { bench::attendre([&repos]() { return !repos.enRechauffement(); }); };
    // The faults the window's thread takes while it opens the page: the
    // pages it finds given back (those the pool brought back are not its).
    const auto ouvrirCompte = [&](std::vector<double> &ms, std::vector<double> &fautes, bool clic) {
        const long f0 = fautesDuFil();
        ms.push_back(surMoyeu.ouvrir<ComptabilitePage>([&org, clic]() {
            if (clic)
                bench::retourDeLaPersonne();
            return new ComptabilitePage(org);
        }));
        fautes.push_back(double(fautesDuFil() - f0));
    };
    std::vector<double> apresRepos, fautesRepos;
    for (int essai = 0; essai < 5; ++essai) {
        surMoyeu.ouvrirMoyeu();
        if (!bench::longRepos())
            std::printf("mémoire non rendue après un long repos\n");
        ouvrirCompte(apresRepos, fautesRepos, true);
        finRechauffement();
    }

    // The window minimized on the hub (its memory given back at once), then
    // restored, and the page opened at once, the pages given back still
    // coming back; then the same once they came back (the second or so a
    // person takes to reach a tile).
    std::vector<double> apresRetour, apresRetourRechauffe, fautesRetour, fautesRetourRechauffe;
    // How long the pool takes when no page is opened meanwhile.
    std::vector<double> dureesAttendues;
    // The resident size with the window minimized on the hub, its memory
    // given back.
    long residentReduite = -1;
    for (int essai = 0; essai < 10; ++essai) {
        surMoyeu.ouvrirMoyeu();
        bool rendue = false;
        const QMetaObject::Connection c =
            QObject::connect(&repos, &memoire_vive::Repos::memoireRendue, [&rendue]() { rendue = true; });
        nav.showMinimized();
        bench::attendre([&rendue]() { return rendue; });
        QObject::disconnect(c);
        residentReduite = std::max(residentReduite, statutKo("VmRSS"));
        nav.showNormal();
        if (essai % 2 == 1) {
            finRechauffement();
            if (!dureesRechauffement.empty())
                dureesAttendues.push_back(dureesRechauffement.back());
        }
        if (essai % 2)
            ouvrirCompte(apresRetourRechauffe, fautesRetourRechauffe, false);
        else
            ouvrirCompte(apresRetour, fautesRetour, false);
        finRechauffement();
    }
    const auto etendue = [](const std::vector<double> &v, const std::vector<double> &fautes) {
        std::printf("    (de %.1f à %.1f ms sur %zu ouvertures ; %.0f défauts de page en médiane)\n",
            *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size(),
            bench::mediane(fautes));
    };

    const double base = bench::mediane(journaux);
    std::printf(
        "Comptabilité, %zu mouvements (deux devises), %zu écritures manuelles (médianes)\n", nMouvements, nEcritures);
    std::printf("  moteur : journal dérivé (%lld écritures) %.1f ms ; états de l'année en CDF %.1f ms\n",
        qlonglong(journal.size()), base, bench::mediane(etats));
    bench::objectif("page ouverte après 10 s sur le moyeu jusqu'au Bilan affiché", bench::mediane(ouvertures), 500);
    std::printf(
        "    (%.2f × journal ; première ouverture %.1f ms)\n", bench::mediane(ouvertures) / base, ouvertures.front());
    bench::objectif("page ouverte sur le moyeu au premier clic après un long repos (mémoire rendue)",
        bench::mediane(apresRepos), 1000);
    etendue(apresRepos, fautesRepos);
    bench::objectif("page ouverte la première après le retour de la fenêtre (réduite puis rétablie)",
        bench::mediane(apresRetour), 1000);
    etendue(apresRetour, fautesRetour);
    std::printf("  la même, une fois la mémoire revenue : %.1f ms\n", bench::mediane(apresRetourRechauffe));
    etendue(apresRetourRechauffe, fautesRetourRechauffe);
    const auto plusLente = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    bench::objectif("page ouverte après 10 s sur le moyeu, la plus lente des cinq", plusLente(ouvertures), 300);
    bench::objectifRapport("page ouverte aussitôt la fenêtre rétablie, rapportée à l'ouverture après 10 s (médianes)",
        bench::mediane(apresRetour), bench::mediane(ouvertures), 1.3);
    bench::objectif("page ouverte aussitôt la fenêtre rétablie, la plus lente des cinq", plusLente(apresRetour), 500);
    bench::objectifRapport(
        "page ouverte au premier clic après un long repos, rapportée à l'ouverture après 10 s (médianes)",
        bench::mediane(apresRepos), bench::mediane(ouvertures), 1.3);
    bench::objectif(
        "page ouverte au premier clic après un long repos, la plus lente des cinq", plusLente(apresRepos), 500);
    if (octetsRechauffes.size() == apresRepos.size() + apresRetour.size() + apresRetourRechauffe.size()
        && !dureesAttendues.empty())
        std::printf("  mémoire revenue à chaque retour : %.1f Mo en médiane (%.1f Mo au premier), en %.1f ms quand "
                    "aucune page ne s'ouvre pendant ce temps\n",
            bench::mediane(octetsRechauffes) / (1 << 20), octetsRechauffes.front() / (1 << 20),
            bench::mediane(dureesAttendues));
    else
        std::printf("  mémoire revenue à %zu retours sur %zu\n", octetsRechauffes.size(),
            apresRepos.size() + apresRetour.size() + apresRetourRechauffe.size());
    std::printf("  changement de période redessiné : %.1f ms (objectif < 100 ms ; %.2f × journal)\n",
        bench::mediane(periodes), bench::mediane(periodes) / base);
    std::printf("  changement de devise redessiné : %.1f ms (objectif < 100 ms ; %.2f × journal)\n",
        bench::mediane(devises), bench::mediane(devises) / base);
    std::printf("  onglet Journal, premier écran : %.1f ms (objectif < 100 ms ; %.2f × journal)\n",
        bench::mediane(journalTab), bench::mediane(journalTab) / base);
    std::printf("  mémoire résidente : moyeu après un long repos %.1f Mo ; page ouverte %.1f Mo ; page quittée, "
                "après un long repos %.1f Mo%s\n",
        double(d0Resident) / 1024, double(residentOuverte) / 1024, double(residentQuittee) / 1024,
        rendueApresPage ? "" : " (mémoire non rendue)");
    bench::objectifMo(
        "page quittée, après un long repos, au-delà du moyeu", double(residentQuittee - d0Resident) / 1024, 40);
    bench::objectifMo("pic de la page, au-delà du moyeu d'où elle est ouverte", double(picPage) / 1024, 50);
    std::printf("    (au-delà du moyeu après un long repos : %.1f Mo)\n", double(picAbsolu - d0Resident) / 1024);
    bench::objectifMo("fenêtre réduite sur le moyeu, au-delà du moyeu après un long repos",
        double(residentReduite - d0Resident) / 1024, 10);
    if (d0Tas >= 0)
        std::printf(
            "  tas occupé, page ouverte : %.1f Mo ; page quittée, après le repos : %.1f Mo (gardés : %.1f Mo)\n",
            double(tasOuverte) / 1024, double(tasQuitte) / 1024, double(tasQuitte - d0Tas) / 1024);
    return 0;
}
