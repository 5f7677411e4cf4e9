// The organisation's hub on the generated organisation (2,000 members,
// 200,000 movements, 2,000 loans, meetings and counts): from the tap on the
// organisation to the hub's first complete frame with its cards and alerts,
// over a bundle built anew each time as after any change (goal under
// 100 ms), then the hub drawn again from the data it holds. Runs offscreen.
#include "base/horloge.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// The hub's body built again from its data, as a sync run does.
struct MoyeuMesure : OrgPage
{
    using OrgPage::OrgPage;
    void redessiner() { afficher(donnees()); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Horloge::fixer(QDateTime(QDate(2025, 9, 1), QTime(10, 0)));
    const Json org = bench::grandeSurLAppareil(generee::instantaneCycle(2000, 200000, 2000));

    bench::SurMoyeu surMoyeu(org);
    std::vector<double> ouvertures;
    for (int essai = 0; essai < 7; ++essai)
        ouvertures.push_back(surMoyeu.ouvrirMoyeu());
    surMoyeu.fermerMoyeu();

    // The same hub drawn again over the bundle it holds.
    auto *moyeu = new MoyeuMesure(surMoyeu.org());
    bench::empilerAffichee(surMoyeu.nav, moyeu);
    bench::imageComplete(surMoyeu.nav);
    std::vector<double> dessins;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        moyeu->redessiner();
        dessins.push_back(bench::jusquAImage(surMoyeu.nav, t));
    }

    std::printf("Moyeu de l'organisation, 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    bench::objectif("ouvert après un changement, jusqu'à la première image complète", bench::mediane(ouvertures), 100);
    std::printf("    (première ouverture %.1f ms)\n", ouvertures.front());
    std::printf("  redessiné sur ses données : %.1f ms\n", bench::mediane(dessins));
    return 0;
}
