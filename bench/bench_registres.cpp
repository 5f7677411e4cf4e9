// The group's registers at scale: the social-cases overview of an
// organisation of 2,000 members and 200,000 movements from open to shown
// (goal: under 100 ms beyond loading the data), a register of 1,000
// decisions drawn (goal: under 200 ms) and its document built (goal: under
// 100 ms). Runs offscreen.
#include "base/horloge.h"
#include "meetings/decisions.h"
#include "meetings/ui/cas_sociaux_page.h"
#include "meetings/ui/decisions_page.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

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
        for (int i = 0; i < 50; ++i)
            pres.push_back({{"reunion_id", "r" + std::to_string(r)}, {"membre_id", "m" + std::to_string(i)},
                            {"statut", (i + r) % 9 ? "present" : "absent"}});
        cpt.push_back({{"date_comptage", date}, {"solde_compte", 1000}, {"solde_theorique", 1000}});
    }
    for (int c = 0; c < nbCredits; ++c)
        cr.push_back({{"id", "c" + std::to_string(c)}, {"membre_id", "m" + std::to_string(c % nbMembres)}, {"capital", 100000},
                      {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", "2024-01-01"},
                      {"echeance", c % 2 ? "2024-12-01" : "2026-12-01"}, {"statut", c % 7 ? "en_cours" : "solde"},
                      {"devise_code", c % 10 ? "CDF" : "USD"}});
    for (int i = 0; i < nbMouvements; ++i) {
        const int membre = i % nbMembres;
        const char *type = i % 5 ? "epargne" : i % 3 ? "retrait" : "amende_due";
        Json l = {{"id", "mv" + std::to_string(i)}, {"membre_id", "m" + std::to_string(membre)}, {"type", type},
                  {"devise_code", i % 10 ? "CDF" : "USD"}, {"montant", 1000 + i % 5000},
                  {"date_mouvement", u8(QDate(2024, 1, 6).addDays(i % 700).toString(Qt::ISODate))}};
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

struct CasMesuree : CasSociauxPage
{
    using CasSociauxPage::CasSociauxPage;
    void dessiner()
    {
        viderCorps();
        afficher(donnees());
    }
};

Json registreDe(int n)
{
    Json l = Json::array();
    for (int i = n; i >= 1; --i)
        l.push_back(Json{{"id", "d" + std::to_string(i)}, {"organisation_id", "grande"}, {"numero", i},
                         {"question", "Décision numéro " + std::to_string(i) + " de l'assemblée générale"},
                         {"pour", 12}, {"contre", 3}, {"abstention", 1}, {"resultat", i % 3 ? "adoptee" : "rejetee"},
                         {"date_decision", "2025-06-01"}, {"note", i % 4 ? Json() : Json("Voir le procès-verbal.")}});
    return l;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Horloge::fixer(QDateTime(QDate(2025, 9, 1), QTime(10, 0)));
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    Json copie = instantane(2000, 200000, 2000);
    // A thousand aids among the movements.
    for (int i = 0; i < 1000; ++i)
        copie["mv"].push_back(Json{{"id", "aide" + std::to_string(i)}, {"type", "depense"}, {"devise_code", "CDF"},
                                   {"montant", 2000}, {"date_mouvement", "2025-03-01"},
                                   {"details", {{"cas", "Maladie"}, {"beneficiaire", "m" + std::to_string(i)}, {"sur_solidarite", 2000}}}});
    bench::copieFraiche(QStringLiteral("org_grande"), copie);
    bench::copieFraiche(QStringLiteral("devises_grande"),
                        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *cas = new CasMesuree(org);
    bool affichee = false;
    QObject::connect(cas, &PageOrg::affichee, [&affichee]() { affichee = true; });
    nav.empiler(cas);
    while (!affichee)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();

    auto *dec = new DecisionsPage(org);
    nav.empiler(dec);
    QApplication::processEvents();
    const Json registre = registreDe(1000);

    std::vector<double> dessinsCas, dessinsRegistre, documents;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        cas->dessiner();
        nav.repaint();
        dessinsCas.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        dec->montrer(registre, false);
        nav.repaint();
        dessinsRegistre.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const DocNuvra d = decisions::registre(org, registre, Horloge::aujourdhui());
        documents.push_back(double(t.nsecsElapsed()) / 1e6);
        if (d.blocs[0].rangees.size() != 1000)
            std::printf("registre inattendu\n");
    }
    std::printf("Registres du groupe (médianes)\n");
    std::printf("  cas sociaux, 200 000 mouvements et 1 000 aides, données chargées : %.1f ms (objectif < 100 ms)\n",
                bench::mediane(dessinsCas));
    std::printf("  registre de 1 000 décisions dessiné : %.1f ms (objectif < 200 ms)\n", bench::mediane(dessinsRegistre));
    std::printf("  document du registre : %.1f ms (objectif < 100 ms)\n", bench::mediane(documents));
    return 0;
}
