// The performance page of an organisation of 2,000 members, 200,000
// movements and 2,000 loans: the indicators and the health check measured
// alone, then the page drawn and shown from the data already loaded (goal:
// under 100 ms beyond them). Runs offscreen.
#include "base/horloge.h"
#include "closing/performance.h"
#include "closing/ui/performance_page.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

// Generates an organisation's data by index arithmetic alone, so every run measures the same rows,
// stores it as a local copy and lets the real page load and show it once. From then on no loading
// is timed: seven rounds each time the indicators and health check alone, then the page redrawn
// from the data it holds. The redraw includes the calculation, so the cost of drawing is the
// difference between the two medians. The clock is fixed before the page opens, which keeps due
// dates on the same side of today on any day of running.
Json instantane(int nbMembres, int nbMouvements, int nbCredits)
{
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array(), cr = Json::array(),
         cpt = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", "m" + std::to_string(i)}, {"numero", i + 1}, {"nom_complet", "Membre " + std::to_string(i)},
                     {"actif", i % 50 != 0}, {"sexe", i % 2 ? "F" : "M"}});
    for (int r = 0; r < 100; ++r) {
        const std::string date = u8(QDate(2024, 1, 6).addDays(7 * r).toString(Qt::ISODate));
        reun.push_back({{"id", "r" + std::to_string(r)}, {"numero", r + 1}, {"date_reunion", date},
                        {"bilan", {{"caisse", {{"CDF", {{"attendu", 1000}, {"compte", 1000}}}}}}}});
        // A member is absent when i + r is a multiple of 9: at meeting 0, members 0, 9, 18, 27, 36
        // and 45, six out of fifty.
        for (int i = 0; i < 50; ++i)
            pres.push_back({{"reunion_id", "r" + std::to_string(r)}, {"membre_id", "m" + std::to_string(i)},
                            {"statut", (i + r) % 9 ? "present" : "absent"}});
        cpt.push_back({{"date_comptage", date}, {"solde_compte", 1000}, {"solde_theorique", 1000}});
    }
    // Odd loans fell due in December 2024, before the fixed clock of September 2025, and even ones
    // fall due after it. Multiples of 7 are "solde", so loan 1 is late and running while loan 7 is
    // past its date but settled. One loan in ten is in USD.
    for (int c = 0; c < nbCredits; ++c)
        cr.push_back({{"id", "c" + std::to_string(c)}, {"membre_id", "m" + std::to_string(c % nbMembres)}, {"capital", 100000},
                      {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", "2024-01-01"},
                      {"echeance", c % 2 ? "2024-12-01" : "2026-12-01"}, {"statut", c % 7 ? "en_cours" : "solde"},
                      {"devise_code", c % 10 ? "CDF" : "USD"}});
    for (int i = 0; i < nbMouvements; ++i) {
        const int membre = i % nbMembres;
        // Four movements in five are savings. Among multiples of 5, those also divisible by 3 are
        // "amende_due" and the others "retrait": 5 gives "retrait", 15 gives "amende_due".
        const char *type = i % 5 ? "epargne" : i % 3 ? "retrait" : "amende_due";
        Json l = {{"id", "mv" + std::to_string(i)}, {"membre_id", "m" + std::to_string(membre)}, {"type", type},
                  {"devise_code", i % 10 ? "CDF" : "USD"}, {"montant", 1000 + i % 5000},
                  {"date_mouvement", u8(QDate(2024, 1, 6).addDays(i % 700).toString(Qt::ISODate))}};
        // Every hundredth movement becomes a repayment, replacing the type chosen above: 100
        // repays capital on c1, 200 interest on c2. With 200,000 movements and 2,000 loans, each
        // loan gets exactly one.
        if (i % 100 == 0) {
            l["credit_id"] = "c" + std::to_string((i / 100) % nbCredits);
            l["type"] = i % 200 ? "remboursement_capital" : "remboursement_interet";
        }
        mv.push_back(std::move(l));
    }
    const Json cfg = {{"parts", {{"actif", true}, {"valeur", 1000}}}, {"cycle_debut", "2024-01-01"}};
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", cfg},
                {"mods", Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})},
                {"fonds", Json::array()}, {"caisses", Json::array()}, {"cpt", cpt}, {"reun", reun},
                {"pres", pres}, {"noms", Json::object()}, {"equipe", Json::array()}, {"rec", Json::array()},
                {"roles", Json::array()}, {"ecr", Json::array()}, {"clot", Json::array()}, {"format", 13}};
}

struct PerformanceMesuree : PerformancePage
{
    using PerformancePage::PerformancePage;
    // Empties the body and fills it again from the data the page already holds, so a round
    // measures drawing without a reload.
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
    // The suffix of both copies' keys is the organisation's id, "grande"; change one and the
    // others must follow.
    bench::copieFraiche(QStringLiteral("org_grande"), instantane(2000, 200000, 2000));
    bench::copieFraiche(QStringLiteral("devises_grande"),
                        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *page = new PerformanceMesuree(org);
    bool affichee = false;
    // Connected before the page is pushed, so the signal is caught even if it comes during the
    // push. The wait below has no time limit: it ends only when the page emits it.
    QObject::connect(page, &PageOrg::affichee, [&affichee]() { affichee = true; });
    nav.empiler(page);
    while (!affichee)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const DonneesOrg d = page->donnees();
    const auto decimales = [](const QString &) { return 2; };

    std::vector<double> calculs, dessins;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        // The health check takes the indicators as input, so the two run in this order and are
        // timed as one calculation.
        const Indicateurs ind = performance::indicateursFinanciers(d.credits(), d.mouvements(), decimales, Horloge::aujourdhui());
        const QList<Controle> c = performance::bilanSante(Horloge::maintenant(), d.comptages(), ind, d.membres(), d.mouvements(),
                                                          d.presences(), d.reunions());
        calculs.push_back(double(t.nsecsElapsed()) / 1e6);
        // Guards against measuring the wrong data: two indicators are expected, as the rows use
        // two currencies, and six checks. It sits between the stored time and the restart, so it
        // counts in neither figure.
        if (ind.size() != 2 || c.size() != 6)
            std::printf("données inattendues\n");
        t.restart();
        page->dessiner();
        // repaint draws at once, where update would leave the painting to the event loop, after
        // the time is read.
        nav.repaint();
        dessins.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // With medians of 50 ms for the calculation and 130 ms for the page, the part held against the
    // goal is 80 ms.
    const double c = bench::mediane(calculs), p = bench::mediane(dessins);
    std::printf("Page de performance : 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    std::printf("  indicateurs et bilan de santé : %.1f ms\n", c);
    std::printf("  page dessinée et affichée, calcul compris : %.1f ms ; au-delà du calcul : %.1f ms (objectif < 100 ms)\n", p,
                p - c);
    return 0;
}
