// The meeting page of a 50-member group in a large organisation (5,000
// movements, 60 meetings): the time from opening the page over the hub,
// after a change, to its first
// drawing (the first cards), the time until every card is built, and the
// time of one status change to the next frame (goals: under 100 ms and
// 16 ms). Runs offscreen.
#include "base/theme.h"
#include "meetings/ui/reunion_page.h"
#include "platform/preferences_app.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "pages_bench.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Json copie(int nbMembres, int nbMouvements, int nbReunions)
{
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i + 1)},
            {"actif", true}});
    for (int r = 0; r < nbReunions; ++r) {
        reun.push_back({{"id", numerote("r", r)}, {"numero", r + 1}, {"date_reunion", "2024-01-01"}});
        for (int i = 0; i < nbMembres; ++i)
            pres.push_back({{"reunion_id", numerote("r", r)}, {"membre_id", numerote("m", i)},
                {"statut", (i + r) % 9 ? "present" : "absent"}});
    }
    for (int i = 0; i < nbMouvements; ++i) {
        const bool amende = i % 10 == 0;
        mv.push_back({{"id", numerote("mv", i)}, {"membre_id", numerote("m", i % nbMembres)},
            {"reunion_id", numerote("r", i % nbReunions)}, {"type", amende ? "amende_due" : "epargne"},
            {"devise_code", "CDF"}, {"montant", amende ? 500 : 1000}, {"date_mouvement", "2024-03-01"},
            {"details", amende ? Json::object() : Json{{"parts", 1}}}});
    }
    const Json cfg = {{"parts", {{"actif", true}, {"valeur", 1000}, {"min", 1}, {"max", 5}}},
        {"solidarite", {{"montant", 500}}}, {"regles_groupe", {{"parts_cycle_max", 200}}},
        {"sanctions",
            Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}, {"declencheur", "retard"}},
                Json{{"code", "absence"}, {"nom", "Absence"}, {"montant", 1000}, {"declencheur", "absence"}}})}};
    return Json{{"m", m}, {"mv", mv}, {"reun", reun}, {"pres", pres}, {"cfg", cfg},
        {"mods", Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})}};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), copie(50, 5000, 60));

    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;

    // What the page waits for before it draws anything: the organisation's data.
    std::vector<double> donnees;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(DonneesOrg::charger(org));
        donnees.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    std::vector<double> ouvertures, completes, changements;
    for (int essai = 0; essai < 7; ++essai) {
        // Over the hub opened anew, as after a change.
        surMoyeu.ouvrirMoyeu();
        bench::dixSecondesSurLeMoyeu();
        QElapsedTimer t;
        t.start();
        auto *page = new ReunionPage(org);
        bench::empilerAffichee(nav, page);
        // The first drawing: the first cards laid out and painted, before
        // the event loop builds the others.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bench::imageComplete(nav);
        ouvertures.push_back(double(t.nsecsElapsed()) / 1e6);
        while (!page->cartesCompletes())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
        bench::imageComplete(nav);
        completes.push_back(double(t.nsecsElapsed()) / 1e6);

        const QStringList statuts = {
            QStringLiteral("absent"), QStringLiteral("retard"), QStringLiteral("present"), QStringLiteral("excuse")};
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer c;
            c.start();
            page->changerStatut(QStringLiteral("m") + QString::number((i * 7) % 50), statuts[i % statuts.size()]);
            QApplication::processEvents();
            bench::imageComplete(nav);
            changements.push_back(double(c.nsecsElapsed()) / 1e6);
        }
        page->fermer();
        QApplication::processEvents();
        QApplication::processEvents();
        // The application's event loop deletes a closed page; processEvents()
        // never does. Without this every run kept the earlier pages (their
        // cards and their copy of the data) alive, and each opening then
        // worked in fresh memory, at the cost of page faults the application
        // never pays.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("Page de réunion, 50 membres, 5 000 mouvements (médianes)\n");
    std::printf("  chargement des données seul : %.1f ms\n", bench::mediane(donnees));
    bench::objectif("ouverte sur le moyeu, jusqu'à l'affichage", bench::mediane(ouvertures), 100);
    std::printf("  toutes les cartes construites : %.1f ms\n", bench::mediane(completes));
    std::printf(
        "  changement de statut jusqu'à l'image suivante : %.2f ms (objectif < 16 ms)\n", bench::mediane(changements));
    return 0;
}
