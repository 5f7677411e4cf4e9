// The closing, the indicators and the health check of an organisation of
// 2,000 members, 200,000 movements and 2,000 loans: the indicators and the
// health check together (goal: under 100 ms), the closing computation of
// every currency alone, and the closing page drawn and shown from the data
// already loaded (goal: under 100 ms beyond the closing computation). Runs
// offscreen.
#include "organisation_generee.h"
#include "base/horloge.h"
#include "closing/cloture.h"
#include "closing/performance.h"
#include "closing/ui/cloture_page.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Horloge::fixer(QDateTime(QDate(2025, 9, 1), QTime(10, 0)));
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), generee::instantaneCycle(2000, 200000, 2000));
    bench::copieFraiche(QStringLiteral("devises_grande"),
        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *page = new ClotureMesuree(org);
    bench::empilerAffichee(nav, page);
    QApplication::processEvents();
    const DonneesOrg d = page->donnees();
    const auto decimales = [](const QString &) { return 2; };

    std::vector<double> indicateurs, sante, calculs, dessins;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        const Indicateurs ind =
            performance::indicateursFinanciers(d.credits(), d.mouvements(), decimales, Horloge::aujourdhui());
        indicateurs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const QList<Controle> c = performance::bilanSante(
            Horloge::maintenant(), d.comptages(), ind, d.membres(), d.mouvements(), d.presences(), d.reunions());
        sante.push_back(double(t.nsecsElapsed()) / 1e6);
        if (ind.size() != 2 || c.size() != 6)
            std::printf("données inattendues\n");

        t.restart();
        const QList<SectionCloture> s =
            cloture::sections(d.vue(), &page->devises(), QStringLiteral("CDF"), Horloge::maintenant());
        calculs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        page->dessiner();
        bench::imageComplete(nav);
        dessins.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double i = bench::mediane(indicateurs), h = bench::mediane(sante), c = bench::mediane(calculs),
                 p = bench::mediane(dessins);
    std::printf(
        "Clôture, indicateurs et bilan de santé : 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    std::printf(
        "  indicateurs : %.1f ms, bilan de santé : %.1f ms, ensemble : %.1f ms (objectif < 100 ms)\n", i, h, i + h);
    std::printf("  calcul de la clôture (toutes les monnaies) : %.1f ms\n", c);
    std::printf(
        "  page dessinée et affichée, calcul compris : %.1f ms ; au-delà du calcul : %.1f ms (objectif < 100 ms)\n", p,
        p - c);
    return 0;
}
