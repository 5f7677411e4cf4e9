// The group's registers at scale, each opened over the hub: the
// social-cases overview of an organisation of 2,000 members and 200,000
// movements (goal: under 100 ms), a register of 1,000 decisions read from
// the device's copy (goal: under 200 ms) and its document built (goal:
// under 100 ms). Runs offscreen.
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

    // The register as the device keeps it from its last read; out of reach
    // the page shows that copy, as it does offline.
    const Json registre = registreDe(1000);
    Local::ecrire(QStringLiteral("decisions_grande"), registre);
    Local::marquerHorsLigne();

    bench::SurMoyeu surMoyeu(org);
    std::vector<double> ouverturesCas, dessinsCas, ouverturesRegistre, documents;
    for (int essai = 0; essai < 5; ++essai) {
        surMoyeu.ouvrirMoyeu();
        CasMesuree *cas = nullptr;
        ouverturesCas.push_back(surMoyeu.ouvrir<CasMesuree>([&]() { return cas = new CasMesuree(org); }));
        // Drawn again while they are the page on screen.
        QElapsedTimer t;
        t.start();
        cas->dessiner();
        dessinsCas.push_back(bench::jusquAImage(surMoyeu.nav, t));

        DecisionsPage *dec = nullptr;
        bool vue = false;
        ouverturesRegistre.push_back(surMoyeu.ouvrir<DecisionsPage>(
            [&]() {
                dec = new DecisionsPage(org);
                QObject::connect(dec, &PageVueServeur::vueAffichee, [&vue]() { vue = true; });
                return dec;
            },
            [&vue](DecisionsPage *) { return vue; }));
        if (dec->liste().size() != 1000 || dec->findChildren<QWidget *>(QStringLiteral("decision")).isEmpty())
            std::printf("registre inattendu à l'écran\n");
        t.restart();
        const DocNuvra d = decisions::registre(org, dec->liste(), Horloge::aujourdhui());
        documents.push_back(double(t.nsecsElapsed()) / 1e6);
        if (d.blocs[0].rangees.size() != 1000)
            std::printf("registre inattendu\n");
    }
    std::printf("Registres du groupe, ouverts sur le moyeu (médianes)\n");
    bench::objectif("cas sociaux, 200 000 mouvements et 1 000 aides", bench::mediane(ouverturesCas), 100);
    std::printf("    (redessinés sur leurs données : %.1f ms)\n", bench::mediane(dessinsCas));
    bench::objectif("registre de 1 000 décisions", bench::mediane(ouverturesRegistre), 200);
    bench::objectif("document du registre", bench::mediane(documents), 100);
    return 0;
}
