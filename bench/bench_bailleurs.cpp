// Donors of a large organisation: the hub's reminders of 50 donors (half of
// them loans) over 200,000 movements, then, opened over the hub, the donors
// list page showing 200 donors from the device's copy and one donor's page
// over 200,000 movements (goal of each: under 100 ms). Prints the median of
// five rounds of each.

#include "pages_bench.h"

#include "base/horloge.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "donors/ui/bailleur_page.h"
#include "donors/ui/bailleurs_page.h"
#include "organisation_generee.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <cstdio>

namespace {

// Builds donor i the same way each time, so both lists and the single page share one pattern. Even
// numbers are loans and odd ones grants; every third reports monthly, every fourth has no access.
// Donor 0 is therefore a loan with monthly reports and access "aucun", donor 3 a grant with
// monthly reports and access "tableau".
Json donneur(int i)
{
    const bool pret = i % 2 == 0;
    Json b{{"id", numerote("b", i)}, {"nom", numerote("Bailleur ", i)}, {"type", "ong"},
        {"nature", pret ? "pret" : "subvention"}, {"montant", 1000 + i}, {"devise_code", "USD"},
        {"fonds_id", numerote("f", i)}, {"date_octroi", u8(credits::jour(QDate(2025, 1, 1).addDays(i * 5)))},
        {"rapport_frequence", i % 3 ? "trimestrielle" : "mensuelle"}, {"acces", i % 4 ? "tableau" : "aucun"},
        {"statut", "actif"}};
    // Only loans get the conditions key; on a grant it is absent, not null.
    if (pret)
        b["conditions"] = Json{{"taux", 12}, {"duree_mois", 24}, {"periodicite", "mensuelle"}, {"mode", "annuite"}};
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is built, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    // A fixed clock keeps date-dependent results the same from run to run. The first 50 donors are
    // all dated before it, the last on 3 September 2025.
    Horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    bench::preparerPages();

    Json bailleurs = Json::array();
    for (int i = 0; i < 50; ++i)
        bailleurs.push_back(donneur(i));
    Json mouvements = Json::array();
    for (int i = 0; i < 200000; ++i) {
        // One row in 100 is a repayment, 2,000 in all, and the donor number moves on with each
        // one. Row 5,100 gives 51 % 50, donor 1, so each donor gets 40 repayments of 20 USD,
        // grants included.
        const bool remb = i % 100 == 0;
        const int b = (i / 100) % 50;
        mouvements.push_back(
            Json{{"id", numerote("m", i)}, {"membre_id", remb ? Json() : Json(numerote("membre-", i % 2000))},
                {"type", remb ? "remboursement_bailleur" : "epargne"}, {"montant", remb ? 20.0 : 5000.0},
                {"devise_code", remb ? "USD" : "CDF"}, {"fonds_id", remb ? Json(numerote("f", b)) : Json()},
                {"details", remb ? Json{{"bailleur_id", numerote("b", b)}} : Json::object()}});
    }
    std::vector<double> temps;
    qsizetype lignes = 0;
    for (int tour = 0; tour < 5; ++tour) {
        QElapsedTimer c;
        c.start();
        // The size is kept and printed below, so the result of the timed call is used.
        lignes = bailleurs::rappelsBailleurs(bailleurs, mouvements, Json::array()).size();
        temps.push_back(double(c.nsecsElapsed()) / 1e6);
    }
    std::printf("Bailleurs d'une grande organisation (médianes)\n");
    bench::objectif("rappels de 50 bailleurs sur 200 000 mouvements", bench::mediane(temps), 100);
    std::printf("    (%lld lignes)\n", static_cast<long long>(lignes));

    Json liste = Json::array();
    for (int i = 0; i < 200; ++i)
        liste.push_back(donneur(i));
    const Json org{{"id", "o-bench"}, {"nom", "AVEC Bench"}};
    Json orgs = Json::array({org});
    bench::copieFraiche(QStringLiteral("org_o-bench"), Json::object());
    bench::copieFraiche(QStringLiteral("orgs"), orgs);
    // The key ends with the same id that chargerBailleurs and the page's organisation are given.
    Local::ecrire(QStringLiteral("bailleurs_o-bench"), liste);
    Local::marquerHorsLigne(); // the list comes from the device's copy
    // The vector is reused: without this the five reminder timings would count in the list's
    // median.
    temps.clear();
    {
        QElapsedTimer c;
        c.start();
        // Timed once, outside the rounds, to show the cost of reading apart from that of the page.
        const Json lu = QCoro::waitFor(bailleurs::chargerBailleurs(QStringLiteral("o-bench")));
        const double tListe = double(c.nsecsElapsed()) / 1e6;
        c.restart();
        QCoro::waitFor(DonneesOrg::charger(org));
        std::printf(
            "  (liste lue en %.1f ms, %zu ; données en %.1f ms)\n", tListe, lu.size(), double(c.nsecsElapsed()) / 1e6);
    }
    {
        // The list opened over the hub, to its last card.
        bench::SurMoyeu surMoyeu(org);
        for (int tour = 0; tour < 5; ++tour) {
            surMoyeu.ouvrirMoyeu();
            temps.push_back(surMoyeu.ouvrir<BailleursPage>([&org]() { return new BailleursPage(org); },
                [](BailleursPage *p) { return p->findChild<QWidget *>(QStringLiteral("bailleur_b199")) != nullptr; }));
        }
    }
    bench::objectif("liste de 200 bailleurs ouverte sur le moyeu", bench::mediane(temps), 100);

    // One donor's page over the generated organisation whose donor fund
    // holds 5,000 movements among the 200,000.
    Json snap = generee::instantane(2000, 200000);
    // A reference into snap: the edits below must be made before snap is stored as the device's
    // copy.
    Json &mvs = snap["mv"];
    for (int i = 0; i < 5000; ++i) {
        // A step of 40 spreads the 5,000 rows from 0 to 199,960 instead of grouping them at the
        // start.
        Json &m = mvs[size_t(i * 40)];
        m["fonds_id"] = "fonds-pret";
        // Gives 100 repayments, 2,500 expenses and 2,400 grants received: multiples of 50 are
        // even, so they come out of the grants' share.
        m["type"] = i % 50 == 0 ? "remboursement_bailleur" : (i % 2 ? "depense" : "subvention_recue");
        m["devise_code"] = "USD";
        m["montant"] = 10 + i % 7;
    }
    const Json grande{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "USD"}};
    bench::copieFraiche(QStringLiteral("org_grande"), snap);
    bench::copieFraiche(QStringLiteral("devises_grande"),
        Json{{"codes", Json::array({"USD", "CDF"})}, {"taux", Json{{"USD", 1}, {"CDF", 2800}}}});
    // Donor 0 is a loan, so it has the conditions for etatPret to work on; its fund is then
    // replaced by the one the 5,000 rows name.
    Json b = donneur(0);
    b["fonds_id"] = "fonds-pret";
    struct FicheMesuree : BailleurPage
    {
        using BailleurPage::BailleurPage;
        // Redraws from the data already held, without loading again; the body is emptied first so
        // that the old content does not stay beside the new.
        void dessiner()
        {
            viderCorps();
            afficher(donnees());
        }
    };
    bench::SurMoyeu surMoyeu(grande);
    std::vector<double> calculs, ouvertures, dessins;
    size_t temoin = 0;
    for (int tour = 0; tour < 5; ++tour) {
        surMoyeu.ouvrirMoyeu();
        FicheMesuree *page = nullptr;
        // ouvrir returns the elapsed time, so the lambda also stores the page's pointer for the
        // measures that follow.
        ouvertures.push_back(surMoyeu.ouvrir<FicheMesuree>([&]() { return page = new FicheMesuree(grande, b); }));
        // The engines alone, over the bundle the page holds.
        const DonneesOrg &d = page->donnees();
        QElapsedTimer c;
        c.start();
        // The three results feed a printed total, which keeps the calls from being dropped as
        // unused. It adds up over the five rounds, so it is not one round's count.
        temoin += size_t(bailleurs::fluxFonds(b, d.mouvements()).size());
        temoin += size_t(bailleurs::etatPret(b, d.mouvements()).size());
        temoin += size_t(bailleurs::etatRapport(b, d.recus()).prochain.has_value());
        calculs.push_back(double(c.nsecsElapsed()) / 1e6);
        c.restart();
        page->dessiner();
        // The timer restarted before dessiner is passed on, so the figure covers both the redraw
        // and the wait for the image.
        dessins.push_back(bench::jusquAImage(surMoyeu.nav, c));
    }
    std::printf(
        "fiche d'un bailleur (5 000 mouvements sur son fonds, 200 000 en tout) : flux, prêt et rapports %.1f ms ; "
        "redessinée %.1f ms (%zu)\n",
        bench::mediane(calculs), bench::mediane(dessins), temoin);
    bench::objectif("fiche d'un bailleur ouverte sur le moyeu", bench::mediane(ouvertures), 100);
    return 0;
}
