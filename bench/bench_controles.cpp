// The controls of the money on the generated organisation (2,000 members,
// 200,000 movements, 2,000 cancellation requests with their decisions):
// the operations journal opened over the hub to its first screen (goal
// < 200 ms), the alerts page opened over the hub a minute after it against
// the alerts engine's own time over the same bundle in the same run (goal
// ≤ 1.5 ×), and the reconciliation figures of a box
// holding 20,000 movements (goal < 50 ms). Runs offscreen.
#include "base/horloge.h"
#include "cash/rapprochement.h"
#include "cash/ui/journal_page.h"
#include "meetings/alertes.h"
#include "meetings/ui/alertes_page.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>
#include <cstdio>
#include <vector>

namespace {

struct AlertesMesuree : AlertesPage
{
    using AlertesPage::AlertesPage;
    void redessiner() { afficher(donnees()); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Json snap = generee::avecComptabilite(generee::instantane(2000, 200000), 2000, 0);
    // One box in ten movements is the mobile-money box: 20,000 movements.
    snap["caisses"].push_back({{"id", "mm"}, {"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "CDF"}});
    for (size_t i = 0; i < 200000; i += 10)
        snap["mv"][i]["caisse_id"] = "mm";
    const Json org = bench::grandeSurLAppareil(snap);
    snap = Json();

    // The clock moves a minute between the hub and the page, as between a
    // tap and the next: the page computes its alerts itself, the hub's kept
    // ones being for another minute.
    QDateTime maintenant(QDate(2024, 6, 15), QTime(10, 0));
    Horloge::fixer(maintenant);
    bench::SurMoyeu surMoyeu(org);

    // The journal over the hub: the first open, then each after a change.
    std::vector<double> journal;
    for (int essai = 0; essai < 5; ++essai) {
        surMoyeu.ouvrirMoyeu();
        JournalPage *p = nullptr;
        journal.push_back(surMoyeu.ouvrir<JournalPage>([&]() { return p = new JournalPage(org); }));
        if (p->lignesListees() != journal::cartesMax)
            std::printf("données inattendues\n");
    }
    const double premier = journal.front();

    // A first open, for the currencies the page loads.
    surMoyeu.ouvrirMoyeu();
    InfoDevises devises;
    bool devisesChargees = false;
    {
        AlertesMesuree *a = nullptr;
        surMoyeu.ouvrir<AlertesMesuree>([&]() { return a = new AlertesMesuree(org); });
        devises = a->devises();
        devisesChargees = a->devisesChargees();
    }
    std::vector<double> moteur, ouvertures, page;
    size_t temoin = 0;
    for (int essai = 0; essai < 7; ++essai) {
        Horloge::fixer(maintenant = maintenant.addSecs(60));
        surMoyeu.ouvrirMoyeu();
        Horloge::fixer(maintenant = maintenant.addSecs(60));
        // The engine as the page calls it, over the bundle as the hub left it.
        QElapsedTimer t;
        t.start();
        temoin += size_t(alertes::calculerAlertes(surMoyeu.moyeu()->donnees(), devisesChargees ? &devises : nullptr,
            alertes::Interrupteurs::depuisPreferences(), maintenant)
                             .size());
        moteur.push_back(double(t.nsecsElapsed()) / 1e6);
        AlertesMesuree *a = nullptr;
        ouvertures.push_back(surMoyeu.ouvrir<AlertesMesuree>([&]() { return a = new AlertesMesuree(org); }));
        // Drawn again from its data, its alerts kept for this minute.
        t.restart();
        a->redessiner();
        page.push_back(bench::jusquAImage(surMoyeu.nav, t));
    }
    const DonneesOrg d = surMoyeu.moyeu()->donnees();

    std::vector<double> chiffres;
    const Json caisse{{"id", "mm"}, {"devise_code", "CDF"}};
    for (int essai = 0; essai < 9; ++essai) {
        QElapsedTimer t;
        t.start();
        const rapprochement::Chiffres c =
            rapprochement::calculer(d.mouvements(), caisse, QDate(2024, 3, 1), QDate(2024, 4, 30), QDate(2024, 5, 1));
        chiffres.push_back(double(t.nsecsElapsed()) / 1e6);
        temoin += size_t(c.n);
    }

    std::printf(
        "Contrôles de l'argent, organisation de 200 000 mouvements et 2 000 demandes d'annulation (médianes)\n");
    std::printf("  (journal : première ouverture %.1f ms)\n", premier);
    bench::objectif("journal ouvert sur le moyeu, jusqu'au premier écran", bench::mediane(journal), 200);
    std::printf("  alertes : moteur sur le bundle laissé par le moyeu %.1f ms ; page redessinée %.1f ms\n",
        bench::mediane(moteur), bench::mediane(page));
    bench::objectifRapport("page Alertes ouverte sur le moyeu, rapport au moteur", bench::mediane(ouvertures),
        bench::mediane(moteur), 1.5);
    std::printf(
        "  rapprochement d'une caisse de 20 000 mouvements : %.2f ms (objectif < 50 ms)\n", bench::mediane(chiffres));
    std::printf("  (témoin %zu)\n", temoin);
    return 0;
}
