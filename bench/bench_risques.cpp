// The risk analyses and the credit simulator on screen: the list of 500
// stored analyses of 24 periods each, from opening to its first drawing
// (goal: under 100 ms); a keystroke in the editor of a 24-period analysis
// and in the simulator showing a 120-instalment schedule, recomputed and
// redrawn (goal: under 16 ms each). Runs offscreen.
#include "closing/risques.h"
#include "closing/ui/analyse_reseau_page.h"
#include "closing/ui/risques_reseau_page.h"
#include "credits/ui/simulateur_page.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

// Everything derives from i, so each run works on the same data while the analyses differ from one
// another. Sales are zero throughout when i is a multiple of 4, and new members stay at 10 a month
// when i is a multiple of 7; otherwise they climb, for i = 4 from 10 to 102.
AnalyseReseau analyseBench(int i)
{
    AnalyseReseau a;
    a.nom = QStringLiteral("Système %1").arg(i);
    a.produitReel = i % 3 == 0;
    a.recrutementRemunere = i % 2 == 0;
    a.rendementPromisMois = i % 5;
    a.engagements = 1000.0 * i;
    a.populationCible = 10000;
    for (int m = 0; m < 24; ++m) {
        PeriodeReseau p;
        p.libelle = QStringLiteral("Mois %1").arg(m + 1);
        p.nouveaux = 10 + m * (i % 7);
        p.participants = (m + 1) * 40;
        p.adhesions = 1500.0 * (m + 1);
        p.ventes = 800.0 * (i % 4) * (m + 1);
        p.commissions = 300.0 * (m + 1);
        p.paiements = 200.0 * m;
        p.charges = 250;
        a.periodes.append(p);
    }
    return a;
}

// Elapsed time in fractional milliseconds: 2500000 ns gives 2.5. It covers only what f does before
// returning, so f must include the drawing itself.
double mesurer(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "bench-risques"}, {"nom", "AVEC Bench"}, {"devise_reference", "CDF"}};
    Json liste = Json::array();
    for (int i = 0; i < 500; ++i)
        liste.push_back(analyseBench(i).versJson());
    // The key is made from the same id as org above; the two must change together for the page to
    // find its list.
    Local::ecrire(risques::cle(QStringLiteral("bench-risques")), liste);

    bench::copieFraiche(QStringLiteral("org_bench-risques"), Json::object());
    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;

    std::vector<double> listes, editeur, simulateur;
    for (int essai = 0; essai < 7; ++essai) {
        // Over the hub opened anew.
        surMoyeu.ouvrirMoyeu();
        bench::dixSecondesSurLeMoyeu();
        // Declared outside the measured function so that closing the page stays out of the time.
        RisquesReseauPage *page = nullptr;
        listes.push_back(mesurer([&]() {
            page = new RisquesReseauPage(org);
            nav.empiler(page);
            // Delivers the pending layout at once, without a full turn of the event loop, so the
            // image is drawn from a page already laid out.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bench::imageComplete(nav);
        }));
        page->fermer();
        QApplication::processEvents();
        // Delivered by hand, as processEvents() leaves deferred deletions waiting here; otherwise
        // closed pages would pile up and weigh on later runs.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Analysis 4 has a promised return of 4, pays for recruitment and has no sales in any of its
    // 24 periods.
    auto *e = new AnalyseReseauPage(org, analyseBench(4));
    nav.empiler(e);
    QApplication::processEvents();
    // The variable holds the promised-return field, not the name of the analysis.
    auto *nom = e->findChild<QLineEdit *>(QStringLiteral("rendement"));
    for (int i = 0; i < 30; ++i) {
        editeur.push_back(mesurer([&]() {
            // A digit, then its erasure: every key changes the text, and the field is back to its
            // first value after each pair instead of growing over 30 keys.
            QTest::keyClick(nom, i % 2 ? Qt::Key_Backspace : Qt::Key_5);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bench::imageComplete(nav);
        }));
    }
    e->fermer();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto *s = new SimulateurPage(org);
    nav.empiler(s);
    QApplication::processEvents();
    s->findChild<QLineEdit *>(QStringLiteral("duree"))->setText(QStringLiteral("120"));
    s->findChild<QLineEdit *>(QStringLiteral("taux"))->setText(QStringLiteral("18"));
    s->findChild<QPushButton *>(QStringLiteral("puce_echeances"))->click();
    auto *montant = s->findChild<QLineEdit *>(QStringLiteral("montant"));
    // Set before the measures, with a turn of the event loop after it, so that building the
    // 120-instalment schedule the first time is not counted as a keystroke.
    montant->setText(QStringLiteral("1000000"));
    QApplication::processEvents();
    for (int i = 0; i < 30; ++i) {
        simulateur.push_back(mesurer([&]() {
            QTest::keyClick(montant, i % 2 ? Qt::Key_Backspace : Qt::Key_7);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bench::imageComplete(nav);
        }));
    }
    std::printf("Analyses de risque et simulateur (médianes)\n");
    bench::objectif("liste de 500 analyses de 24 périodes ouverte sur le moyeu, jusqu'au premier dessin",
        bench::mediane(listes), 100);
    // The 16 ms goal here is only printed text, compared with nothing, and the program returns 0
    // whatever the times: the output has to be read.
    std::printf("  frappe dans l'éditeur (24 périodes), recalcul et dessin : %.2f ms (objectif < 16 ms)\n",
        bench::mediane(editeur));
    std::printf("  frappe dans le simulateur (120 échéances), recalcul et dessin : %.2f ms (objectif < 16 ms)\n",
        bench::mediane(simulateur));
    return 0;
}
