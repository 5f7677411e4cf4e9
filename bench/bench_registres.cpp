// The group's registers at scale: the social-cases overview of an
// organisation of 2,000 members and 200,000 movements from open to shown
// (goal: under 100 ms beyond loading the data), a register of 1,000
// decisions drawn (goal: under 200 ms) and its document built (goal: under
// 100 ms). Runs offscreen.
#include "organisation_generee.h"
#include "base/horloge.h"
#include "meetings/decisions.h"
#include "meetings/ui/cas_sociaux_page.h"
#include "meetings/ui/decisions_page.h"
#include "pages_bench.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

struct CasMesuree : CasSociauxPage
{
    using CasSociauxPage::CasSociauxPage;
    void dessiner()
    {
        viderCorps();
        afficher(donnees());
    }
};

// The register drawn as the page draws a fresh read of its rows.
struct DecisionsMesuree : DecisionsPage
{
    using DecisionsPage::DecisionsPage;
    void dessiner(const Json &lignes)
    {
        viderCorps();
        afficherVue(donnees(), lignes);
        montrerCorps();
    }
};

Json registreDe(int n)
{
    Json l = Json::array();
    for (int i = n; i >= 1; --i)
        l.push_back(Json{{"id", numerote("d", i)}, {"organisation_id", "grande"}, {"numero", i},
            {"question", numerote("Décision numéro ", i) + " de l'assemblée générale"}, {"pour", 12}, {"contre", 3},
            {"abstention", 1}, {"resultat", i % 3 ? "adoptee" : "rejetee"}, {"date_decision", "2025-06-01"},
            {"note", i % 4 ? Json() : Json("Voir le procès-verbal.")}});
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
    Json copie = generee::instantaneCycle(2000, 200000, 2000);
    // A thousand aids among the movements.
    for (int i = 0; i < 1000; ++i)
        copie["mv"].push_back(Json{{"id", numerote("aide", i)}, {"type", "depense"}, {"devise_code", "CDF"},
            {"montant", 2000}, {"date_mouvement", "2025-03-01"},
            {"details", {{"cas", "Maladie"}, {"beneficiaire", numerote("m", i)}, {"sur_solidarite", 2000}}}});
    bench::copieFraiche(QStringLiteral("org_grande"), copie);
    bench::copieFraiche(QStringLiteral("devises_grande"),
        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *cas = new CasMesuree(org);
    bench::empilerAffichee(nav, cas);
    QApplication::processEvents();

    // The social cases drawn while they are the page on screen.
    std::vector<double> dessinsCas, dessinsRegistre, documents;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        cas->dessiner();
        bench::imageComplete(nav);
        dessinsCas.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    auto *dec = new DecisionsMesuree(org);
    nav.empiler(dec);
    bench::imageComplete(nav);
    const Json registre = registreDe(1000);
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        dec->dessiner(registre);
        bench::imageComplete(nav);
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
    std::printf(
        "  registre de 1 000 décisions dessiné : %.1f ms (objectif < 200 ms)\n", bench::mediane(dessinsRegistre));
    std::printf("  document du registre : %.1f ms (objectif < 100 ms)\n", bench::mediane(documents));
    return 0;
}
