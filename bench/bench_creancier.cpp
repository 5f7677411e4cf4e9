// A private lender's space and the members' reminders over the generated
// organisation (2,000 members, 200,000 movements) with 2,000 disbursed
// loans: the indicators with the loans to follow, and the reminders, each
// with the loans' states it reads (made once, as the pages do) and beside
// the time of the loan states alone (goal: under 100 ms each); then
// both pages drawn from the loaded bundle, beyond their computation (goal:
// under 100 ms). Runs offscreen.
#include "base/horloge.h"
#include "credits/credits.h"
#include "donors/creancier.h"
#include "donors/rappels.h"
#include "donors/ui/espace_creancier_page.h"
#include "donors/ui/rappels_page.h"
#include "engine/credits_etat.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

Json organisationCreancier()
{
    Json s = generee::instantane(2000, 200000);
    Json cr = Json::array();
    for (int c = 0; c < 2000; ++c) {
        Json pret = {{"id", generee::id("c", c)}, {"membre_id", generee::id("m", c)},
            {"devise_code", c % 5 ? "CDF" : "USD"}, {"capital", 100000}, {"taux", 5}, {"date_octroi", "2024-02-01"},
            {"echeance", c % 3 ? "2024-06-01" : "2024-04-01"}, {"statut", c % 11 ? "en_cours" : "solde"},
            {"periodicite", "mensuelle"}};
        if (c % 2)
            pret["echeancier"] = {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                {"lignes",
                    Json::array({{{"n", 1}, {"date", "2024-03-01"}, {"capital", 50000}, {"interet", 2500}},
                        {{"n", 2}, {"date", "2024-06-01"}, {"capital", 50000}, {"interet", 2500}}})}};
        cr.push_back(std::move(pret));
        s["mv"].push_back({{"id", generee::id("d", c)}, {"membre_id", generee::id("m", c)},
            {"credit_id", generee::id("c", c)}, {"type", "decaissement_credit"}, {"devise_code", c % 5 ? "CDF" : "USD"},
            {"montant", 100000}, {"date_mouvement", "2024-02-01"}});
    }
    s["cr"] = std::move(cr);
    return s;
}

template<class Page> struct Mesuree : Page
{
    using Page::Page;
    void dessiner()
    {
        this->viderCorps();
        this->afficher(this->donnees());
    }
};

double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Opens the page over the hub opened anew, as after a change: the
// milliseconds to its first complete frame; the page in page.
template<class Page> double ouvrir(bench::SurMoyeu &surMoyeu, const Json &org, Mesuree<Page> *&page)
{
    surMoyeu.ouvrirMoyeu();
    return surMoyeu.ouvrir<Mesuree<Page>>([&]() { return page = new Mesuree<Page>(org); });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const QDateTime maintenant(QDate(2024, 5, 1), QTime(10, 0));
    Horloge::fixer(maintenant);
    const Json org{{"id", "preteur"}, {"nom", "Grand prêteur"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"types_organisation", {{"code", "credit_prive"}}}};
    bench::copieFraiche(QStringLiteral("org_preteur"), organisationCreancier());

    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;
    Mesuree<EspaceCreancierPage> *espace = nullptr;
    std::vector<double> ouverturesEspace, ouverturesRappels;
    ouverturesEspace.push_back(ouvrir<EspaceCreancierPage>(surMoyeu, org, espace));
    DonneesOrg d = espace->donnees();
    const auto decimales = [](const QString &) { return 2; };

    std::vector<double> etats, indicateurs, rappelsT, pageEspace, pageRappels;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        const credits::ParCredit parCredit = credits::mouvementsParCredit(d.mouvements());
        qint64 controle = 0;
        for (const Json &c : d.credits())
            controle += credits::etatCredit(credits::tenue(c), credits::mouvementsDe(parCredit, c), 2, maintenant)
                            .reste.total();
        etats.push_back(ms(t));
        t.restart();
        // As the pages do: the loans' states once, shared by what reads them.
        const auto partage = [&d](qsizetype i) { return d.credit(i); };
        const creancier::Portefeuille pf =
            creancier::portefeuille(d.credits(), d.mouvements(), decimales, maintenant, partage);
        const creancier::Indicateurs ind = creancier::tableauCreancier(pf, d.mouvements(), maintenant);
        const QList<creancier::Creance> cs = creancier::creancesASuivre(pf);
        indicateurs.push_back(ms(t));
        t.restart();
        const QList<rappels::Rappel> r = rappels::rappelsMembres(maintenant,
            creancier::portefeuille(d.credits(), d.mouvements(), decimales, maintenant, partage), decimales,
            d.membres(), d.mouvements(), QStringLiteral("Grand prêteur"), {});
        rappelsT.push_back(ms(t));
        if (ind.isEmpty() || cs.isEmpty() || r.isEmpty() || controle == 0)
            std::printf("données inattendues\n");
        t.restart();
        espace->dessiner();
        bench::imageComplete(nav);
        pageEspace.push_back(ms(t));
    }
    Mesuree<RappelsPage> *page = nullptr;
    ouverturesRappels.push_back(ouvrir<RappelsPage>(surMoyeu, org, page));
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        page->dessiner();
        bench::imageComplete(nav);
        pageRappels.push_back(ms(t));
    }
    // Each page opened over the hub after a change (the engines' copy of the
    // bundle above still held: the bundle is the hub's only from here).
    const size_t temoin = size_t(d.credits().size());
    d = DonneesOrg();
    for (int essai = 0; essai < 6; ++essai) {
        ouverturesEspace.push_back(ouvrir<EspaceCreancierPage>(surMoyeu, org, espace));
        ouverturesRappels.push_back(ouvrir<RappelsPage>(surMoyeu, org, page));
    }
    // The first ones, over a bundle the engines had used, left out.
    ouverturesEspace.erase(ouverturesEspace.begin());
    ouverturesRappels.erase(ouverturesRappels.begin());
    const double e = bench::mediane(etats), i = bench::mediane(indicateurs), r = bench::mediane(rappelsT),
                 pe = bench::mediane(pageEspace), pr = bench::mediane(pageRappels);
    std::printf("Créancier et rappels : 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    std::printf("  états des crédits seuls : %.1f ms\n", e);
    std::printf(
        "  tableauCreancier + creancesASuivre : %.1f ms (objectif < 100 ms ; %.1f fois les états seuls)\n", i, i / e);
    std::printf("  rappelsMembres : %.1f ms (objectif < 100 ms ; %.1f fois les états seuls)\n", r, r / e);
    bench::objectif("espace du créancier ouvert sur le moyeu", bench::mediane(ouverturesEspace), 100);
    std::printf("    (redessiné : %.1f ms ; au-delà du calcul : %.1f ms (objectif < 100 ms))\n", pe, pe - i);
    bench::objectif("rappels ouverts sur le moyeu", bench::mediane(ouverturesRappels), 100);
    std::printf("    (redessinés : %.1f ms ; au-delà du calcul : %.1f ms (objectif < 100 ms) ; %zu crédits)\n", pr,
        pr - r, temoin);
    return 0;
}
