// The controls of the money on the generated organisation (2,000 members,
// 200,000 movements, 2,000 cancellation requests with their decisions):
// the operations journal from open to its first screen (goal < 200 ms), the
// alerts page drawn from its data against the alerts engine's own time in
// the same run (goal ≤ 1.5 ×), and the reconciliation figures of a box
// holding 20,000 movements (goal < 50 ms). Runs offscreen.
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

template<class P> P *ouvrir(ui::Navigateur &nav, P *page)
{
    bench::empilerAffichee(nav, page);
    bench::imageComplete(nav);
    return page;
}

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
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), snap);
    bench::copieFraiche(QStringLiteral("devises_grande"),
        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});
    snap = Json();

    ui::Navigateur nav;
    bench::montrer(nav);

    // The journal: the first open reads the copy; later ones share it.
    std::vector<double> journal;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        auto *p = ouvrir(nav, new JournalPage(org));
        journal.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p->lignesListees() != journal::cartesMax)
            std::printf("données inattendues\n");
        p->fermer();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    const double premier = journal.front();

    auto *a = ouvrir(nav, new AlertesMesuree(org));
    const DonneesOrg d = a->donnees();
    std::vector<double> moteur, page;
    size_t temoin = 0;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        // With the currencies the page loaded, as the page computes them.
        temoin += size_t(
            alertes::calculerAlertes(d.cles(), d.mouvements(), a->devisesChargees() ? &a->devises() : nullptr).size());
        moteur.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        a->redessiner();
        bench::imageComplete(nav);
        page.push_back(double(t.nsecsElapsed()) / 1e6);
    }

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
    std::printf(
        "  journal, de l'ouverture au premier écran : %.1f ms, première ouverture %.1f ms (objectif < 200 ms)\n",
        bench::mediane(journal), premier);
    std::printf("  alertes : moteur %.1f ms, page dessinée %.1f ms, rapport %.2f (objectif ≤ 1,5)\n",
        bench::mediane(moteur), bench::mediane(page), bench::mediane(page) / bench::mediane(moteur));
    std::printf(
        "  rapprochement d'une caisse de 20 000 mouvements : %.2f ms (objectif < 50 ms)\n", bench::mediane(chiffres));
    std::printf("  (témoin %zu)\n", temoin);
    return 0;
}
