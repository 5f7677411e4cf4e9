// The expense on a large organisation (2,000 members, 200,000 movements):
// the time from the hub's "Dépense" chip to the dialog on screen (goal:
// under 100 ms), the solidarity check of an aid at a 50-member meeting
// (goal: under 50 ms), each printed beside the time of the pots'
// computation (caisse::calculerCaisse) over the same movements, in the same
// run. Runs offscreen.
#include "cash/caisse.h"
#include "core/donnees_org.h"
#include "meetings/reunion_modele.h"
#include "meetings/ui/reunions_page.h"
#include "cash/ui/depense_ui.h"
#include "platform/ui/navigation.h"
#include "pages_bench.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <vector>

namespace {

Json copie(int nbMembres, int nbMouvements)
{
    Json m = Json::array(), mv = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i + 1)},
            {"actif", true}});
    static const char *types[] = {"epargne", "solidarite", "sanction", "epargne", "remboursement_interet", "depense"};
    for (int i = 0; i < nbMouvements; ++i) {
        const char *type = types[i % 6];
        const bool depense = i % 6 == 5;
        mv.push_back({{"id", numerote("mv", i)}, {"membre_id", depense ? Json() : Json(numerote("m", i % nbMembres))},
            {"type", type}, {"devise_code", i % 10 == 0 ? "USD" : "CDF"}, {"montant", depense ? 300 : 1000},
            {"date_mouvement", "2024-03-01"},
            {"details", depense ? Json{{"sur_amendes", 200}, {"sur_solidarite", 100}} : Json::object()}});
    }
    const Json cfg = {{"solidarite", {{"montant", 500}}},
        {"cas_sociaux",
            {{"actif", true}, {"liste", Json::array({Json{{"code", "deuil"}, {"nom", "Deuil"}, {"montant", 3000}}})}}}};
    return Json{{"m", m}, {"mv", mv}, {"cfg", cfg},
        {"caisses",
            Json::array({Json{{"id", "c"}, {"nom", "Coffre"}, {"type", "physique"}},
                Json{{"id", "mm"}, {"nom", "M-Pesa"}, {"type", "mobile_money"}}})},
        {"mods", Json::array({"reunions", "epargne", "solidarite", "sanctions", "caisse"})}};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), copie(2000, 200000));
    const caisse::DecimalesDe dec = [](const QString &) { return 2; };
    std::vector<double> pots, aides;
    // The engines over a bundle of their own, gone before the pages open.
    {
        const DonneesOrg d = QCoro::waitFor(DonneesOrg::charger(org));
        for (int essai = 0; essai < 7; ++essai) {
            QElapsedTimer t;
            t.start();
            const auto p = caisse::calculerCaisse(d.mouvements(), dec);
            pots.push_back(double(t.nsecsElapsed()) / 1e6);
            if (p.isEmpty())
                return 1;
        }

        // The aid's check at a meeting of 50 members.
        Json cinquante = Json::array();
        for (int i = 0; i < 50; ++i)
            cinquante.push_back(d.membres()[size_t(i)]);
        ReunionModele reunion(org, cinquante, QStringLiteral("u1"));
        reunion.appliquerDonnees(d.vue(), {});
        for (int essai = 0; essai < 7; ++essai) {
            QElapsedTimer t;
            t.start();
            const auto refus = reunion.refusAide(d.mouvements(), QStringLiteral("CDF"), 500);
            aides.push_back(double(t.nsecsElapsed()) / 1e6);
            if (refus)
                return 1;
        }
    }

    // "Dépense" on the meetings page to the dialog on screen, the meetings
    // page opened over the organisation's hub just opened after a change:
    // the dialog is the first to read the new bundle's pots.
    bench::SurMoyeu surMoyeu(org);
    std::vector<double> ouvertures;
    for (int essai = 0; essai < 7; ++essai) {
        surMoyeu.ouvrirMoyeu();
        ReunionsPage *hub = nullptr;
        surMoyeu.ouvrir<ReunionsPage>([&]() { return hub = new ReunionsPage(org); },
            [](ReunionsPage *p) {
                return p->findChild<QPushButton *>(QStringLiteral("raccourci_Depense")) != nullptr;
            });
        QPushButton *puce = hub->findChild<QPushButton *>(QStringLiteral("raccourci_Depense"));
        QElapsedTimer t;
        t.start();
        puce->click();
        DialogueDepense *dialogue = nullptr;
        while (!(dialogue = hub->findChild<DialogueDepense *>()) || !dialogue->isVisible())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        bench::imageComplete(*dialogue);
        ouvertures.push_back(double(t.nsecsElapsed()) / 1e6);
        dialogue->reject();
        while (hub->findChild<DialogueDepense *>()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    const double base = bench::mediane(pots);
    std::printf("Dépense, 2 000 membres, 200 000 mouvements (médianes)\n");
    std::printf("  calculerCaisse sur les mouvements : %.1f ms\n", base);
    bench::objectif("« Dépense » après un changement, jusqu'au dialogue affiché", bench::mediane(ouvertures), 100);
    std::printf("    (%.1f × calculerCaisse)\n", bench::mediane(ouvertures) / base);
    std::printf("  contrôle d'une aide, réunion de 50 membres : %.1f ms (objectif < 50 ms ; %.1f × calculerCaisse)\n",
        bench::mediane(aides), bench::mediane(aides) / base);
    return 0;
}
