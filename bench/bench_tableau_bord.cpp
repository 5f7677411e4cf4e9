// The donor dashboard and the consolidated report drawn from large answers:
// an answer of 50 donors with 12 months in 3 currencies each and 20
// currency entries, shown on the page (goal: under 100 ms) and made into its
// document (goal: under 50 ms); a consolidated answer of 300 organisations
// shown (goal: under 100 ms). Each beside the reading of the answer alone
// (tableau_bord::affichage, totaux). Runs offscreen.
#include "base/horloge.h"
#include "donors/tableau_bord.h"
#include "donors/ui/rapport_consolide.h"
#include "donors/ui/tableau_bord_page.h"
#include "pages_bench.h"
#include "platform/backend.h"
#include "support/environnement.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// The order counts: grandeListe takes the first one, two or three codes, while grandeReponse goes
// round them by index modulo 3.
const char *const kDevises[] = {"CDF", "USD", "EUR"};

// Builds the dashboard answer in memory, the same at every run. With 3 currencies per donor it
// holds 150 fund lines, 1,800 monthly lines (50 × 3 × 12) and 300 uses. The size checks in main
// are fixed numbers, so a change of the counts here must be carried there.
Json grandeReponse()
{
    Json devises = Json::array();
    // Twenty entries share three codes, so the codes repeat: CDF and USD come 7 times each, EUR 6
    // times. The amounts mix integers, decimals and a number written as text ("35.5"); the first
    // entry has nothing overdue and a negative balance (-0.5 + 0).
    for (int i = 0; i < 20; ++i)
        devises.push_back(Json{{"devise", kDevises[i % 3]}, {"epargne", 1200000 + i}, {"solidarite", "35.5"},
            {"amendes", 10}, {"decaisse", 500000}, {"rembourse", 250000}, {"encours", 250000}, {"en_retard", 1000 * i},
            {"interets", 12.5}, {"depenses", 3.25}, {"prets_recus", i % 2 ? 1000 : 0}, {"solde", -0.5 + i},
            {"par_pct", 1.2}, {"taux_remboursement", 94.9}});
    Json bailleurs = Json::array();
    for (int b = 0; b < 50; ++b) {
        Json fonds = Json::array(), evolution = Json::array(), utilisation = Json::array();
        for (const char *d : kDevises) {
            fonds.push_back(Json{{"devise", d}, {"recu", 10000}, {"utilise", 4000.5}, {"retours_credits", 100},
                {"rembourse", 50}, {"reste", 6000}});
            // The month is padded to two digits: m = 3 gives "2025-03", with 3000 received and
            // 1500 used.
            for (int m = 1; m <= 12; ++m)
                evolution.push_back(Json{{"devise", d},
                    {"mois", QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()},
                    {"recu", 1000 * m}, {"utilise", 500 * m}});
            utilisation.push_back(Json{{"categorie", "Crédits"}, {"devise", d}, {"montant", 3000}});
            utilisation.push_back(Json{{"categorie", "Formation"}, {"devise", d}, {"montant", 1000.5}});
        }
        bailleurs.push_back(Json{{"id", numerote("b", b)}, {"nom", numerote("Bailleur ", b)}, {"nature", "don"},
            {"montant", 50000}, {"devise", "USD"}, {"date_octroi", "2025-01-10"}, {"fonds", fonds},
            {"evolution", evolution}, {"utilisation", utilisation}});
    }
    return Json{{"organisation", "Grand groupe"}, {"date", "2026-03-05"},
        {"membres", Json{{"actifs", 1200}, {"femmes", 700}, {"hommes", 500}}},
        {"reunions", Json{{"nombre", 48}, {"presence_pct", 88.5}, {"derniere", "2026-03-01"}}},
        {"credits", Json{{"en_cours", 300}, {"en_retard", 12}, {"soldes", 900}, {"impayes", 3}}}, {"devises", devises},
        {"bailleurs", bailleurs}};
}

// Organisation o gets o % 3 + 1 currencies, so a third of them have one, a third two and a third
// three: 600 entries in all, of which 300 in CDF, 200 in USD and 100 in EUR. Every seventh
// organisation, from the first, has nothing overdue.
Json grandeListe()
{
    Json l = Json::array();
    for (int o = 0; o < 300; ++o) {
        Json devises = Json::array();
        for (int d = 0; d <= o % 3; ++d)
            devises.push_back(Json{{"devise", kDevises[d]}, {"epargne", 1000 + o}, {"encours", 500},
                {"en_retard", o % 7}, {"solde", 800}, {"fonds_recus", 100}, {"par_pct", 1.4}});
        l.push_back(Json{{"organisation", numerote("Groupe ", o)}, {"membres", Json{{"actifs", 20 + o % 30}}},
            {"devises", devises}});
    }
    return l;
}

// Reads the timer without restarting it. The caller restarts it before the next step, otherwise
// that figure would also hold the previous step and the checks made in between.
double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    // The clock is held at the day the generated answer bears (2026-03-05), so that what is drawn
    // from the current time stays the same from run to run.
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    // The procedures registered below capture both answers by reference. Declared before the
    // server, they are destroyed after it and outlive its handlers.
    const Json reponse = grandeReponse();
    const Json liste = grandeListe();
    const Json org{{"id", "grand"}, {"nom", "Grand groupe"}, {"bailleur", Json{{"id", "b7"}, {"nom", "Bailleur 7"}}}};

    // The test server answers both procedures; each measure then draws the
    // answer again.
    ServeurTest serveur;
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    serveur.procedure(QStringLiteral("tableau_bailleur"), [&reponse](const serveur_test::Appel &) { return reponse; });
    serveur.procedure(QStringLiteral("tableau_consolide"), [&liste](const serveur_test::Appel &) { return liste; });
    ui::Navigateur nav;
    bench::montrer(nav);
    auto *tableau = new TableauBordPage(Json{{"id", "grand"}, {"nom", "Grand groupe"}});
    bool charge = false;
    // Connected before the page is stacked, so that the end of its first load cannot be missed:
    // the loop below ends on this signal alone. That load, network included, stays outside the
    // measures.
    QObject::connect(tableau, &TableauBordPage::chargementTermine, [&charge]() { charge = true; });
    nav.empiler(tableau);
    while (!charge)
        QApplication::processEvents(QEventLoop::AllEvents, 5);

    std::vector<double> lecture, page, document, documentBailleur;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        // The reading alone, without any widget: the base to which the page's time is compared at
        // the end.
        const tableau_bord::Affichage a = tableau_bord::affichage(reponse, std::nullopt);
        lecture.push_back(ms(t));
        // One evolution per donor and currency makes 50 × 3 = 150. A mismatch is only printed and
        // the rounds go on; the timer is restarted afterwards, so the check is not counted.
        if (a.evolutions.size() != 150 || a.cartes.size() != 72)
            std::printf("données inattendues\n");
        t.restart();
        tableau->afficherReponse(reponse, false);
        // Drawing the whole image belongs to the measure: filling the widgets alone would leave
        // out the painting the user waits for.
        bench::imageComplete(nav);
        page.push_back(ms(t));
        t.restart();
        const DocNuvra d = tableau_bord::document(reponse, org, std::nullopt);
        document.push_back(ms(t));
        t.restart();
        // The same answer made into a document for the one donor that org carries, where the call
        // above passes no donor.
        const DocNuvra db = tableau_bord::document(reponse, org, tableau_bord::bailleurDe(org));
        documentBailleur.push_back(ms(t));
        if (d.blocs.size() < 70 || !db.archive)
            std::printf("document inattendu\n");
    }
    tableau->fermer();
    // Lets the events left by the closing run now, before the report is stacked, rather than
    // within its measures.
    QApplication::processEvents();

    auto *rapport = new RapportConsolidePage;
    // The first page left the flag true; without this reset the wait below would end before the
    // report has loaded.
    charge = false;
    QObject::connect(rapport, &RapportConsolidePage::chargementTermine, [&charge]() { charge = true; });
    nav.empiler(rapport);
    while (!charge)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::vector<double> totaux, consolide, docConsolide;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        const auto tot = tableau_bord::totaux(liste);
        totaux.push_back(ms(t));
        // One total per currency is expected, whatever the number of organisations: CDF, USD and
        // EUR.
        if (tot.size() != 3)
            std::printf("totaux inattendus\n");
        t.restart();
        rapport->afficherListe(liste);
        bench::imageComplete(nav);
        consolide.push_back(ms(t));
        t.restart();
        const DocNuvra d = tableau_bord::documentConsolide(liste);
        docConsolide.push_back(ms(t));
    }

    const double l = bench::mediane(lecture), p = bench::mediane(page), d = bench::mediane(document),
                 db = bench::mediane(documentBailleur), tt = bench::mediane(totaux), c = bench::mediane(consolide),
                 dc = bench::mediane(docConsolide);
    std::printf("Tableau de bord : 50 bailleurs × 12 mois × 3 devises, 20 entrées de devise (médianes)\n");
    std::printf("  lecture de la réponse (affichage) : %.2f ms\n", l);
    std::printf("  page affichée : %.1f ms (objectif < 100 ms ; %.1f fois la lecture)\n", p, p / l);
    std::printf("  document du tableau : %.2f ms ; rapport à un bailleur : %.2f ms (objectif < 50 ms)\n", d, db);
    std::printf("Rapport consolidé : 300 organisations (médianes)\n");
    std::printf("  totaux : %.2f ms\n", tt);
    std::printf("  page affichée : %.1f ms (objectif < 100 ms ; %.1f fois les totaux)\n", c, c / tt);
    std::printf("  document : %.2f ms\n", dc);
    // The installed backend was built on the test server's settings, so it is removed while that
    // server, a local of main, still exists.
    Backend::installer(nullptr);
    return 0;
}
