// The member page of a member with 2,000 movements in an organisation of
// 2,000 members and 200,000 movements (100 meetings, a few loans): the time
// to load the organisation's data alone, the page opened over the hub after
// a change (goal: under 100 ms), and the time to draw and show the page
// from the data already built (goal: under 50 ms), with its parts.
// Runs offscreen.
#include "base/horloge.h"
#include "base/theme.h"
#include "closing/rapports.h"
#include "organisations/ui/fiche_membre.h"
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

// Builds the organisation's rows from loop indexes alone, without randomness, so each run measures
// the same data. nbMembres must be at least 2, because movements are spread with a modulo by
// nbMembres - 1.
Json instantane(int nbMembres, int nbMouvements)
{
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array(), cr = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i)},
            {"telephone", "+243800000000"}, {"actif", true}});
    // The first 50 members get a presence row at each of the 100 meetings, 5,000 rows in all, and
    // are absent when i + r is a multiple of 9: member 0 misses meetings 0, 9, 18 and so on.
    for (int r = 0; r < 100; ++r) {
        reun.push_back({{"id", numerote("r", r)}, {"numero", r + 1}, {"date_reunion", "2024-01-01"}});
        for (int i = 0; i < 50; ++i)
            pres.push_back({{"reunion_id", numerote("r", r)}, {"membre_id", numerote("m", i)},
                {"statut", (i + r) % 9 ? "present" : "absent"}});
    }
    // Forty loans over the first 20 members make two each. Member 0 holds c0, which is "solde"
    // since 0 % 3 is 0, and c20, which is "en_cours" since 20 % 3 is 2, so its page has both a
    // closed and a running loan.
    for (int c = 0; c < 40; ++c)
        cr.push_back({{"id", numerote("c", c)}, {"membre_id", numerote("m", c % 20)}, {"capital", 100000}, {"taux", 10},
            {"periodicite", "mensuel"}, {"date_octroi", "2024-01-01"}, {"echeance", "2024-12-01"},
            {"statut", c % 3 ? "en_cours" : "solde"}, {"devise_code", "CDF"}});
    // The other movements go to 1 + i % 1999, which stays within 1 to 1999 and never falls on
    // member 0, so that member's count is exactly 200,000 / 100.
    for (int i = 0; i < nbMouvements; ++i) {
        // One movement in a hundred is member 0's: 2,000 of them.
        const int membre = i % 100 == 0 ? 0 : 1 + i % (nbMembres - 1);
        // Multiples of 15 are fines, the other multiples of 5 withdrawals, the rest savings.
        // Member 0's indexes are multiples of 100, so it has no savings row: i = 100 is a
        // withdrawal, i = 300 a fine.
        const char *type = i % 5 ? "epargne" : i % 3 ? "retrait" : "amende_due";
        Json l = {{"id", numerote("mv", i)}, {"membre_id", numerote("m", membre)}, {"type", type},
            {"devise_code", "CDF"}, {"montant", 1000 + i % 5000}, {"date_mouvement", "2024-05-01"},
            {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", "2024-05-01T10:00:00Z"}};
        // Ties 201 movements to loans in turn, whoever the movement's member is: i = 997 belongs
        // to member 998 but names c1, a loan of member 1. Member 0's three such rows, i = 0,
        // 99,700 and 199,400, name c0, c20 and c0, its own loans.
        if (i % 997 == 0)
            l["credit_id"] = numerote("c", (i / 997) % 40);
        mv.push_back(std::move(l));
    }
    const Json cfg = {{"parts", {{"actif", true}, {"valeur", 1000}}},
        {"sanctions", Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}}})}};
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", cfg},
        {"mods", Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})},
        {"fonds", Json::array()}, {"caisses", Json::array()}, {"cpt", Json::array()}, {"reun", reun}, {"pres", pres},
        {"noms", Json::object()}, {"equipe", Json::array()}, {"rec", Json::array()}, {"roles", Json::array()},
        {"ecr", Json::array()}, {"clot", Json::array()}, {"format", 13}};
}

} // namespace

int main(int argc, char **argv)
{
    // Read by Qt while QApplication is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    // Both snapshots have to be in place before the first load below.
    bench::copieFraiche(QStringLiteral("org_grande"), instantane(2000, 200000));
    bench::copieFraiche(
        QStringLiteral("devises_grande"), Json{{"codes", Json::array({"CDF"})}, {"taux", Json{{"CDF", 1}}}});

    std::vector<double> donnees;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        // Blocks until the load's coroutine has finished; the bundle it returns is dropped, as
        // only the time counts.
        QCoro::waitFor(DonneesOrg::charger(org));
        donnees.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // The page drawn again from the data of its load (what a reload costs
    // once the data is built), shown on screen.
    struct FicheMesuree : FicheMembre
    {
        using FicheMembre::FicheMembre;
        // Empties the body first, so repeated rounds do not pile up widgets, then draws from the
        // bundle the page already holds: no load enters the time.
        void dessiner()
        {
            viderCorps();
            afficher(donnees());
        }
    };
    // Opened over the hub after a change, to its first complete frame (the
    // situation card filled after the body included).
    bench::SurMoyeu surMoyeu(org);
    // A reference into surMoyeu, which must outlive each use of nav.
    ui::Navigateur &nav = surMoyeu.nav;
    std::vector<double> ouvertures;
    FicheMesuree *page = nullptr;
    for (int essai = 0; essai < 7; ++essai) {
        // Going back to the hub stays outside the time that ouvrir returns. The factory also
        // records the page it makes, so after the loop page is the one from the seventh opening.
        surMoyeu.ouvrirMoyeu();
        ouvertures.push_back(
            surMoyeu.ouvrir<FicheMesuree>([&]() { return page = new FicheMesuree(org, QStringLiteral("m0")); }));
    }

    std::vector<double> dessins, cartes, vues, alertes, situations, situationsBundle;
    // The engine calls below use the same bundle as the drawn page, so their times can be compared
    // with the drawing.
    const DonneesOrg d = page->donnees();
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        // One clock serves both figures: dessins stops at the first image, cartes runs on from the
        // same start and so includes it.
        t.start();
        page->dessiner();
        bench::imageComplete(nav);
        dessins.push_back(double(t.nsecsElapsed()) / 1e6);
        // The situation card, filled right after.
        QApplication::processEvents();
        bench::imageComplete(nav);
        cartes.push_back(double(t.nsecsElapsed()) / 1e6);

        // From here each engine is timed alone. The view comes first because alertesDuMembre takes
        // it as input.
        t.restart();
        const fiche_membre::Vue v = fiche_membre::vue(d, nullptr, QStringLiteral("m0"), Horloge::maintenant());
        vues.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const auto a = fiche_membre::alertesDuMembre(d, v, nullptr, QStringLiteral("m0"));
        alertes.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const SituationMembre s = rapports::situationMembre(org, d.vue(), nullptr, QStringLiteral("m0"));
        situations.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const SituationMembre sb =
            rapports::situationMembre(org, d, nullptr, QStringLiteral("m0"), Horloge::maintenant());
        situationsBundle.push_back(double(t.nsecsElapsed()) / 1e6);
        // Guards against timing an empty or wrong page: 2,000 movements are expected, and both
        // ways of computing the situation must give summaries of the same length. A mismatch only
        // prints a message; the run goes on.
        if (v.mouvements.size() != 2000 || s.resume.isEmpty() || a.isEmpty() || sb.resume.size() != s.resume.size())
            std::printf("données inattendues\n");
    }
    std::printf("Fiche d'un membre de 2 000 mouvements, organisation de 200 000 mouvements (médianes)\n");
    std::printf("  chargement des données seul : %.1f ms\n", bench::mediane(donnees));
    bench::objectif("page ouverte sur le moyeu après un changement", bench::mediane(ouvertures), 100);
    std::printf(
        "  page dessinée et affichée, données construites : %.1f ms (objectif < 50 ms)\n", bench::mediane(dessins));
    std::printf("  avec la carte de situation remplie ensuite : %.1f ms\n", bench::mediane(cartes));
    std::printf("    dont vue du membre : %.1f ms, ses alertes : %.1f ms ; situation du membre seule : %.1f ms\n",
        bench::mediane(vues), bench::mediane(alertes), bench::mediane(situations));
    std::printf(
        "    situation du membre sur le bundle (ce que la page appelle) : %.1f ms\n", bench::mediane(situationsBundle));
    // The exit status is 0 even when a goal is missed; the result is in the printed text.
    return 0;
}
