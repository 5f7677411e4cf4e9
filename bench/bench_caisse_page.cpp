// The cash page and the cash count on the generated organisation (2,000
// members, 200,000 movements, 6 boxes, 8 funds): the time from opening each
// page over the hub, after a change of the data, to its first complete frame
// (goals: cash page under 150 ms, count under 100 ms), printed beside caisse::calculerCaisse over the same movements in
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
#include <optional>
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), organisation());
    // The engines over a bundle of their own, gone before the pages open.
    std::optional<DonneesOrg> donnees = QCoro::waitFor(DonneesOrg::charger(org));
    const DonneesOrg &d = *donnees;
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

    donnees.reset();

    // Each page opened over the hub just opened over a bundle built anew, as
    // after any change; the cash page opened again over the same bundle too.
    bench::SurMoyeu surMoyeu(org);
    std::vector<double> pages, reouvertures, comptages;
    for (int essai = 0; essai < 7; ++essai) {
        surMoyeu.ouvrirMoyeu();
        pages.push_back(surMoyeu.ouvrir<CaissePage>([&org]() { return new CaissePage(org); }));
        reouvertures.push_back(surMoyeu.ouvrir<CaissePage>([&org]() { return new CaissePage(org); }));
        surMoyeu.ouvrirMoyeu();
        comptages.push_back(
            surMoyeu.ouvrir<ComptagePage>([&org]() { return new ComptagePage(org, QStringLiteral("k1")); }));
    }

    const double base = bench::mediane(pots);
    std::printf("Caisse, 2 000 membres, 200 000 mouvements, 6 caisses, 8 fonds (médianes)\n");
    std::printf("  calculerCaisse sur les mouvements : %.1f ms\n", base);
    std::printf("  attendus des 6 caisses en un passage : %.1f ms (%.1f × calculerCaisse)\n", bench::mediane(attendus),
        bench::mediane(attendus) / base);
    std::printf("  colonnes typées des mouvements, faites une fois par bundle : %.1f ms (%.1f × calculerCaisse)\n",
        bench::mediane(colonnes), bench::mediane(colonnes) / base);
    bench::objectif("page Caisse ouverte sur le moyeu après un changement", bench::mediane(pages), 150);
    std::printf("    (%.1f × calculerCaisse ; rouverte sans changement : %.1f ms)\n", bench::mediane(pages) / base,
        bench::mediane(reouvertures));
    bench::objectif("page Contrôle de caisse ouverte sur le moyeu après un changement", bench::mediane(comptages), 100);
    std::printf("    (%.1f × calculerCaisse)\n", bench::mediane(comptages) / base);
    return 0;
}
