// The schedule editor with 360 instalments: the time for a change of
// setting to make the lines again and redraw the table (goal: under 50 ms),
// the generation alone beside it. Runs offscreen.
#include "base/theme.h"
#include "credits/editeur_echeancier_modele.h"
#include "credits/ui/editeur_echeancier.h"
#include "pages_bench.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the samples by value, so the sort leaves the caller's vector in the order measured. With
// an even count it returns the upper of the two middle values: index 15 of 30 sorted samples. The
// vector must not be empty, since element 0 would then be read out of bounds.
double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is being constructed, so the variable has to
    // be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::pal = theme::palettes().value(QStringLiteral("clair"));
    ui::appliquerStyle(theme::pal, 1.0);

    ReglageEch r;
    r.mode = QStringLiteral("constant");
    r.methode = QStringLiteral("degressif");
    r.n = 360;
    r.premiere = QDate(2026, 2, 10);
    editeur_ech::Hote h;
    h.capital = 360000000;
    h.decimales = 2;
    h.devise = QStringLiteral("CDF");
    h.tauxPeriode = 1.5;
    h.octroi = QDate(2026, 1, 10);
    h.interetsSeuls = true;
    EditeurEcheancier e(r, h, {});
    e.resize(1200, 2000);
    e.show();
    QCoreApplication::processEvents();

    // The cycle starts at "fixe" while r starts at "degressif", and neighbours in the list differ,
    // so each of the 30 rounds really changes the method.
    const QStringList methodes{QStringLiteral("fixe"), QStringLiteral("degressif"), QStringLiteral("aucun")};
    std::vector<double> complet, generation;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        editeur_ech::choisirMethode(r, methodes[i % 3]);
        e.redessiner();
        bench::imageComplete(e);
        complet.push_back(t.nsecsElapsed() / 1e6);
        // Started once the full time is stored, so this second generation of the lines adds
        // nothing to it.
        QElapsedTimer g;
        g.start();
        editeur_ech::changer(r);
        r.generer(h.capital, h.decimales, h.interetTotal, h.tauxPeriode);
        generation.push_back(g.nsecsElapsed() / 1e6);
    }
    const double c = mediane(complet), g = mediane(generation);
    std::printf(
        "editeur 360 échéances : changement + lignes + tableau redessiné %.2f ms (objectif 50 ms, ratio %.2f)\n", c,
        c / 50.0);
    std::printf("  dont génération des lignes seule %.2f ms (%.0f %% du total)\n", g, 100.0 * g / c);
    // A median of 50 ms or more gives exit status 1.
    return c < 50.0 ? 0 : 1;
}
