// The tontine screens of the generated organisation (2,000 members, 200,000
// movements): the hub card's values for 3 running cycles of 40 hands (the
// states and the lines of each card, from the loaded bundle and cycles),
// the new-cycle form with its 2,000 active members shown, and one tick of a
// member redrawn (goals: under 50 ms, 100 ms and 16 ms). Medians; offscreen.
#include "organisation_generee.h"
#include "pages_bench.h"
#include "support/environnement.h"
#include "tontines/accueil_tontine.h"
#include "tontines/actions.h"
#include "tontines/ui/nouvelle_tontine_page.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <qcoro/qcorotask.h>
#include <cstdio>
#include <vector>

// Times three things in turn: the calculation of the hub card's values, the loading of the
// organisation's data, and the new-cycle form opened over the hub and then ticked. The generated
// snapshot is stored on the device before the pages open, while the tontine movements are added to
// a local copy that only the card calculation reads. Each measure goes into its own vector, whose
// median is printed at the end. The results of the card and of the form also feed one printed
// control number, so their work cannot be optimised away.
int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json copie = generee::instantane(2000, 200000);
    const Json org{
        {"id", "grande"}, {"nom", "Grande tontine"}, {"devise_reference", "USD"}, {"mon_role", "proprietaire"}};
    bench::copieFraiche(QStringLiteral("org_grande"), copie);

    // Three running cycles of 40 hands, ten tours designated and paid.
    Json cycles = Json::array(), tours = Json::array(), mv = copie["mv"];
    for (int c = 0; c < 3; ++c) {
        Json participants = Json::array();
        // Hand h of cycle c is member c * 101 + h * 13: the last is 202 + 507 = 709, so the modulo
        // does not wrap, and the 120 hands are 120 different members.
        for (int h = 0; h < 40; ++h)
            participants.push_back(numerote("m", (c * 101 + h * 13) % 2000));
        const std::string id = numerote("t", c);
        cycles.push_back(Json{{"id", id}, {"nom", numerote("Cycle ", c + 1)}, {"montant", 100}, {"devise_code", "USD"},
            {"frequence", "mensuelle"}, {"mode_ordre", "fixe"}, {"participants", participants},
            {"date_debut", "2025-01-31"}, {"statut", "active"}});
        // Tours count from 1 and participants from 0, so tour 1 goes to hand 0. Its 40
        // contributions of 100 add up to the 4,000 paid out; the three cycles append 3 × 10 × 41 =
        // 1,230 movements.
        for (int n = 1; n <= 10; ++n) {
            tours.push_back(Json{{"tontine_id", id}, {"numero", n}, {"beneficiaire_id", participants[size_t(n - 1)]}});
            for (int h = 0; h < 40; ++h)
                mv.push_back(Json{{"type", "cotisation_tontine"}, {"membre_id", participants[size_t(h)]},
                    {"montant", 100}, {"details", {{"tontine_id", id}, {"tour", n}}}});
            mv.push_back(Json{{"type", "versement_tontine"}, {"membre_id", participants[size_t(n - 1)]},
                {"montant", 4000}, {"details", {{"tontine_id", id}, {"tour", n}}}});
        }
    }
    const QHash<QString, QString> noms = tontine::nomsMembres(copie["m"]);
    std::vector<double> carte;
    int controle = 0;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer t;
        t.start();
        // The fixed date, instead of today's, gives each run the same work whatever day the
        // benchmark is started.
        for (const EtatTontine &e : tontine::etatsTontines(tontine::cyclesEnCours(cycles), tours, mv)) {
            const tontine::CarteCycle c = tontine::carteCycle(e, noms, 1960, QDate(2025, 12, 1));
            controle += int(c.ligneArgent.size() + tontine::calendrier(e, noms).size());
        }
        carte.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // What a page waits for before it draws anything: the organisation's data.
    std::vector<double> donnees;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(DonneesOrg::charger(org));
        donnees.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;
    std::vector<double> formulaires, coches;
    for (int essai = 0; essai < 5; ++essai) {
        // Over the hub opened anew, as after a change.
        surMoyeu.ouvrirMoyeu();
        // The pause ends before the clock starts; only its after-effects on the opening are
        // measured.
        bench::dixSecondesSurLeMoyeu();
        QElapsedTimer t;
        t.start();
        auto *page = new NouvelleTontinePage(org, true, QStringLiteral("Cycle 4"), cycles[0]);
        bench::empilerAffichee(nav, page);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bench::imageComplete(nav);
        formulaires.push_back(double(t.nsecsElapsed()) / 1e6);

        auto *table = page->findChild<QTableWidget *>(QStringLiteral("participants"));
        // The step of 97 spreads the ticks: in a table of more than 1,843 rows (19 × 97), they
        // reach 20 different rows.
        for (int i = 0; table && i < 20; ++i) {
            QElapsedTimer c;
            c.start();
            QTableWidgetItem *it = table->item((i * 97) % table->rowCount(), 0);
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            QApplication::processEvents();
            bench::imageComplete(nav);
            coches.push_back(double(c.nsecsElapsed()) / 1e6);
        }
        controle += int(page->formulaire().participants.size());
        // The page was stacked directly on nav, so surMoyeu does not know it and would not close
        // it before the next round. Deferred deletions are sent explicitly because processEvents()
        // alone leaves them pending when no event loop is running.
        page->fermer();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("Tontine, 2 000 membres, 200 000 mouvements (médianes)\n");
    std::printf("  carte d'accueil, 3 cycles en cours : %.1f ms (objectif < 50 ms)\n", bench::mediane(carte));
    std::printf("  chargement des données seul : %.1f ms\n", bench::mediane(donnees));
    bench::objectif("formulaire de cycle ouvert sur le moyeu, 2 000 membres actifs", bench::mediane(formulaires), 100);
    std::printf("  une coche jusqu'à l'image suivante : %.2f ms (objectif < 16 ms)\n", bench::mediane(coches));
    std::printf("(contrôle %d)\n", controle);
    return 0;
}
