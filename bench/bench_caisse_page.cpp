// The cash page and the cash count on the generated organisation (2,000
// members, 200,000 movements, 6 boxes, 8 funds): the time from opening each
// page to its content shown (goals: cash page under 150 ms, count under
// 100 ms), printed beside caisse::calculerCaisse over the same movements in
// the same run, with the time to make the movements' typed columns the
// page reads (once per bundle). Runs offscreen.
#include "cash/caisse.h"
#include "cash/ui/caisse_page.h"
#include "core/donnees_org.h"
#include "meetings/ui/comptage_page.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "platform/ui/navigation.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

Json organisation()
{
    Json s = generee::instantane(2000, 200000);
    Json caisses = Json::array();
    const char *types[] = {"physique", "banque", "mobile_money"};
    for (int k = 0; k < 6; ++k)
        caisses.push_back({{"id", k < 2 ? (k == 0 ? "k1" : "k2") : generee::id("k", k + 1)},
            {"nom", generee::id("Caisse ", k + 1)}, {"type", types[k % 3]}, {"devise_code", k % 2 ? "USD" : "CDF"}});
    s["caisses"] = caisses;
    Json fonds = s["fonds"];
    for (int f = 4; f <= 8; ++f)
        fonds.push_back(
            {{"id", generee::id("f", f)}, {"nom", generee::id("Fonds ", f)}, {"nature", f == 4 ? "credit" : "autre"}});
    s["fonds"] = fonds;
    // Some movements name a box or a fund, as transfers and payments do.
    Json &mv = s["mv"];
    for (size_t i = 0; i < mv.size(); i += 7) {
        mv[i]["caisse_id"] = caisses[i % 6]["id"];
        if (i % 3 == 0)
            mv[i]["fonds_id"] = fonds[i % 8]["id"];
    }
    return s;
}

// Opens page over nav until its content is shown; gives the time in ms.
template<typename P> double ouvrir(ui::Navigateur &nav, P *page)
{
    QElapsedTimer t;
    t.start();
    bool vue = false;
    QObject::connect(page, &PageOrg::affichee, page, [&vue]() { vue = true; });
    nav.empiler(page);
    while (!vue)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = bench::jusquAImage(nav, t);
    page->fermer();
    while (nav.profondeur() > 1) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), organisation());
    const DonneesOrg d = QCoro::waitFor(DonneesOrg::charger(org));
    const caisse::DecimalesDe dec = [](const QString &) { return 2; };

    std::vector<double> pots, attendus;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        const auto p = caisse::calculerCaisse(d.mouvements(), dec);
        pots.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const auto a = caisse::attendusDesCaisses(d.mouvements(), d.caisses(), dec);
        attendus.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p.isEmpty() || a.size() != 6)
            return 1;
    }

    // The typed columns the page reads, made once per bundle (the first
    // opening pays for them): their own time.
    std::vector<double> colonnes;
    for (int essai = 0; essai < 3; ++essai) {
        QElapsedTimer t;
        t.start();
        const colonnage::Colonnes c(d.mouvements());
        colonnes.push_back(double(t.nsecsElapsed()) / 1e6);
        if (c.size() != d.mouvements().size())
            return 1;
    }

    ui::Navigateur nav;
    bench::montrer(nav);
    std::vector<double> pages, comptages;
    for (int essai = 0; essai < 7; ++essai) {
        pages.push_back(ouvrir(nav, new CaissePage(org)));
        comptages.push_back(ouvrir(nav, new ComptagePage(org, QStringLiteral("k1"))));
    }

    const double base = bench::mediane(pots);
    std::printf("Caisse, 2 000 membres, 200 000 mouvements, 6 caisses, 8 fonds (médianes)\n");
    std::printf("  calculerCaisse sur les mouvements : %.1f ms\n", base);
    std::printf("  attendus des 6 caisses en un passage : %.1f ms (%.1f × calculerCaisse)\n", bench::mediane(attendus),
        bench::mediane(attendus) / base);
    std::printf("  colonnes typées des mouvements, faites une fois par bundle : %.1f ms (%.1f × calculerCaisse)\n",
        bench::mediane(colonnes), bench::mediane(colonnes) / base);
    std::printf("  page Caisse, ouverture jusqu'à l'affichage : %.1f ms (objectif < 150 ms ; %.1f × calculerCaisse)\n",
        bench::mediane(pages), bench::mediane(pages) / base);
    std::printf("  page Contrôle de caisse : %.1f ms (objectif < 100 ms ; %.1f × calculerCaisse)\n",
        bench::mediane(comptages), bench::mediane(comptages) / base);
    return 0;
}
