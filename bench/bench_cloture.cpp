// The closing, the indicators and the health check of an organisation of
// 2,000 members, 200,000 movements and 2,000 loans: the indicators and the
// health check together (goal: under 100 ms), the closing computation of
// every currency alone as the page makes it on a bundle just built, then
// again over the same bundle (what it read of the movements kept with it),
// and the closing's own reading of the movements beyond their typed columns
// (once per bundle); the closing page opened over the hub after a change
// (goal: under 100 ms beyond that computation), then drawn again from its
// data. Runs offscreen.
#include "organisation_generee.h"
#include "base/horloge.h"
#include "closing/cloture.h"
#include "closing/performance.h"
#include "closing/ui/cloture_page.h"
#include "core/donnees_org.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct ClotureMesuree : CloturePage
{
    using CloturePage::CloturePage;
    void dessiner()
    {
        viderCorps();
        afficher(donnees());
    }
};

// The milliseconds a bundle of the same rows takes to read the movements'
// typed columns, then the closing to read what it needs of them beyond
// those columns.
std::pair<double, double> lectureDesMouvements(const DonneesOrg &d)
{
    std::vector<Valeur> vues;
    vues.reserve(d.mouvements().size());
    for (const Valeur v : d.mouvements())
        vues.push_back(v);
    Json autres = d.cles();
    autres.erase("mv");
    autres.erase("mvTous");
    // The rows stay the hub bundle's, alive while d is.
    const DonneesOrg neuf(std::make_shared<const DonneesAssemblees>(
                              std::make_shared<const Json>(), std::vector<Json>(), vues, vues, std::move(autres)),
        Json::object());
    QElapsedTimer t;
    t.start();
    neuf.colonnes();
    const double colonnes = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    cloture::preparer(neuf);
    return {colonnes, double(t.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Horloge::fixer(QDateTime(QDate(2025, 9, 1), QTime(10, 0)));
    const Json org = bench::grandeSurLAppareil(generee::instantaneCycle(2000, 200000, 2000));

    const auto decimales = [](const QString &) { return 2; };
    bench::SurMoyeu surMoyeu(org);
    // A first opening, for the currency table the page reads.
    surMoyeu.ouvrirMoyeu();
    InfoDevises table;
    {
        ClotureMesuree *page = nullptr;
        surMoyeu.ouvrir<ClotureMesuree>([&]() { return page = new ClotureMesuree(org); });
        table = page->devises();
    }

    std::vector<double> indicateurs, sante, calculs, gardes, colonnes, lectures, ouvertures, dessins;
    for (int essai = 0; essai < 7; ++essai) {
        // The computation as the page makes it, over a bundle just built (the
        // hub's, after a change): what the page pays on that first open.
        surMoyeu.ouvrirMoyeu();
        {
            const DonneesOrg &d = surMoyeu.moyeu()->donnees();
            QElapsedTimer t;
            t.start();
            const QList<SectionCloture> s = cloture::sections(d, &table, QStringLiteral("CDF"), Horloge::maintenant());
            calculs.push_back(double(t.nsecsElapsed()) / 1e6);
            if (s.isEmpty())
                std::printf("clôture vide\n");
            t.restart();
            if (cloture::sections(d, &table, QStringLiteral("CDF"), Horloge::maintenant()) != s)
                std::printf("clôture différente au second calcul\n");
            gardes.push_back(double(t.nsecsElapsed()) / 1e6);
            const auto [dureeColonnes, dureeLecture] = lectureDesMouvements(d);
            colonnes.push_back(dureeColonnes);
            lectures.push_back(dureeLecture);

            t.restart();
            const Indicateurs ind =
                performance::indicateursFinanciers(d.credits(), d.mouvements(), decimales, Horloge::aujourdhui());
            indicateurs.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            const QList<Controle> c = performance::bilanSante(
                Horloge::maintenant(), d.comptages(), ind, d.membres(), d.mouvements(), d.presences(), d.reunions());
            sante.push_back(double(t.nsecsElapsed()) / 1e6);
            if (ind.size() != 2 || c.size() != 6)
                std::printf("données inattendues\n");
        }

        // The page over the hub opened anew, a bundle built anew.
        surMoyeu.ouvrirMoyeu();
        ClotureMesuree *page = nullptr;
        ouvertures.push_back(surMoyeu.ouvrir<ClotureMesuree>([&]() { return page = new ClotureMesuree(org); }));
        QElapsedTimer t;
        t.start();
        page->dessiner();
        dessins.push_back(bench::jusquAImage(surMoyeu.nav, t));
    }
    const double i = bench::mediane(indicateurs), h = bench::mediane(sante), c = bench::mediane(calculs),
                 g = bench::mediane(gardes), k = bench::mediane(colonnes), l = bench::mediane(lectures),
                 o = bench::mediane(ouvertures), p = bench::mediane(dessins);
    std::printf(
        "Clôture, indicateurs et bilan de santé : 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    std::printf(
        "  indicateurs : %.1f ms, bilan de santé : %.1f ms, ensemble : %.1f ms (objectif < 100 ms)\n", i, h, i + h);
    std::printf("  calcul de la clôture (toutes les monnaies), premier appel sur un bundle neuf : %.1f ms\n", c);
    std::printf("  le même calcul sur le même bundle, ses lectures gardées : %.1f ms\n", g);
    std::printf("  colonnes typées des mouvements (une fois par bundle) : %.1f ms\n", k);
    std::printf("  lecture des mouvements par la clôture au-delà des colonnes (une fois par bundle) : %.1f ms\n", l);
    std::printf("  page ouverte sur le moyeu après un changement, calcul compris : %.1f ms\n", o);
    bench::objectif("au-delà du calcul", o - c, 100);
    std::printf("  page redessinée sur ses données, calcul compris : %.1f ms\n", p);
    return 0;
}
