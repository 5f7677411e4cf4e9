// The credit pages over an organisation of 2,000 members, 200,000 movements
// and 2,000 loans (one of 360 instalments), each page opened over the hub
// after a change, then drawn again from its data: the grant page (goal:
// under 100 ms) and a member chosen on it (under 50 ms), the loans list
// (under 100 ms), the detail of the 360-instalment loan (under 50 ms) and
// the repayment's live split per keystroke (under 5 ms). Runs offscreen;
// medians of several runs.
#include "base/horloge.h"
#include "credits/credits.h"
#include "credits/remboursement.h"
#include "credits/ui/credit_detail.h"
#include "credits/ui/credits_page.h"
#include "credits/ui/nouveau_credit_page.h"
#include "platform/ui/navigation.h"
#include "pages_bench.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds the whole organisation as one bundle: 2,000 members, 2,000 loans and 200,000 movements.
// Loan 0 is the long one that the detail page and the keystroke timing use; the others are plain
// one-year loans without a schedule.
Json instantaneCredits()
{
    Json m = Json::array(), mv = Json::array(), cr = Json::array();
    for (int i = 0; i < 2000; ++i)
        m.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i)}});
    // The schedule agrees with the terms of loan 0 below: 360 instalments of 1,000 make its
    // capital of 360,000, and the last one, 359 months after January 2024, falls on its due date
    // of 2053-12-01.
    Json longues = Json::array();
    for (int i = 0; i < 360; ++i)
        longues.push_back({{"n", i + 1}, {"date", u8(QDate(2024, 1, 1).addMonths(i).toString(Qt::ISODate))},
            {"capital", 1000}, {"interet", 50}});
    for (int c = 0; c < 2000; ++c) {
        // There are as many loans as members, so loan c belongs to member c and each member has
        // exactly one.
        Json l = {{"id", numerote("c", c)}, {"membre_id", numerote("m", c % 2000)}, {"capital", c ? 100000 : 360000},
            {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", "2023-12-01"},
            {"echeance", c ? "2024-12-01" : "2053-12-01"}, {"statut", c % 7 ? "en_cours" : "solde"},
            {"devise_code", "CDF"}};
        if (c == 0)
            l["echeancier"] = {
                {"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", longues}};
        cr.push_back(std::move(l));
    }
    // Each member gets 100 movements. One movement in ten is a repayment, 20,000 in all, and the
    // rest are savings.
    for (int i = 0; i < 200000; ++i) {
        Json l = {{"id", numerote("mv", i)}, {"membre_id", numerote("m", i % 2000)},
            {"type", i % 10 ? "epargne" : "remboursement_capital"}, {"devise_code", "CDF"}, {"montant", 1000},
            {"date_mouvement", "2024-05-01"}};
        // Dividing by ten first numbers the repayments 0, 1, 2 and so on, which spreads them
        // evenly: each loan gets ten. Loan 0 has those of i = 0, 20,000, 40,000 up to 180,000.
        if (i % 10 == 0)
            l["credit_id"] = numerote("c", (i / 10) % 2000);
        mv.push_back(std::move(l));
    }
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", Json{{"echeanciers", true}}},
        {"mods", Json::array({"credit"})}, {"fonds", Json::array()}, {"caisses", Json::array()}, {"cpt", Json::array()},
        {"reun", Json::array()}, {"pres", Json::array()}, {"noms", Json::object()}, {"equipe", Json::array()},
        {"rec", Json::array()}, {"roles", Json::array()}, {"ecr", Json::array()}, {"clot", Json::array()},
        {"format", 13}};
}

template<typename P> struct Mesuree : P
{
    using P::P;
    // Draws the page again from the bundle it already holds, without opening it anew. The body is
    // emptied first, so that runs do not pile up on one another.
    void dessiner()
    {
        // The base class depends on the template parameter, so its members are found only through
        // this.
        this->viderCorps();
        this->afficher(this->donnees());
    }
};

// Opens a page made by fabrique over the hub opened anew, seven times; the
// median of the openings to the first complete frame. Leaves the last one
// open and gives it in derniere.
template<typename P> double ouvertures(bench::SurMoyeu &surMoyeu, const std::function<P *()> &fabrique, P *&derniere)
{
    std::vector<double> v;
    for (int essai = 0; essai < 7; ++essai) {
        // Reopening the hub is left out of the figure: only the value returned by ouvrir is kept.
        surMoyeu.ouvrirMoyeu();
        // The assignment inside the lambda hands the new page both to the opening and to the
        // caller. Each run overwrites it, so only the seventh page is left in derniere.
        v.push_back(surMoyeu.ouvrir<P>([&]() { return derniere = fabrique(); }));
    }
    return bench::mediane(v);
}

// Times an action on the page already open, up to the complete frame that shows its result; the
// median of seven runs keeps one slow frame from deciding the figure.
template<typename F> double mesurer(ui::Navigateur &nav, F f)
{
    std::vector<double> v;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        f();
        bench::imageComplete(nav);
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return bench::mediane(v);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const Json org{{"id", "grande"}, {"nom", "Grande mutuelle"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "microfinance"}}}};
    // The name ends with the id given to the organisation above, as does the currencies' below.
    // Both copies are put in place before the hub is opened on them.
    bench::copieFraiche(QStringLiteral("org_grande"), instantaneCredits());
    bench::copieFraiche(
        QStringLiteral("devises_grande"), Json{{"codes", Json::array({"CDF"})}, {"taux", Json{{"CDF", 1}}}});
    bench::SurMoyeu surMoyeu(org);
    ui::Navigateur &nav = surMoyeu.nav;

    // The page's parameters are the organisation with one more key, here the member the grant page
    // starts on.
    Json cible = org;
    cible["membre_id"] = "m1";
    Mesuree<NouveauCredit> *octroi = nullptr;
    const double octroiOuvert = ouvertures<Mesuree<NouveauCredit>>(
        surMoyeu, [&]() { return new Mesuree<NouveauCredit>(cible); }, octroi);
    // This acts on the page that ouvertures left open, so it must run before the next call reopens
    // the hub.
    const double octroiMs = mesurer(nav, [octroi]() { octroi->dessiner(); });
    int n = 0;
    // Each run picks another member, m2 to m8, so that every choice is a real change from the one
    // before, starting from m1.
    const double membreMs = mesurer(nav, [octroi, &n]() { octroi->choisirMembre(QStringLiteral("m%1").arg(2 + n++)); });

    Mesuree<CreditsPage> *liste = nullptr;
    const double listeOuverte = ouvertures<Mesuree<CreditsPage>>(
        surMoyeu, [&]() { return new Mesuree<CreditsPage>(org); }, liste);
    const double listeMs = mesurer(nav, [liste]() { liste->dessiner(); });

    // Starting again from org drops the membre_id set for the grant page.
    cible = org;
    cible["credit_id"] = "c0";
    Mesuree<CreditDetail> *detail = nullptr;
    const double detailOuvert = ouvertures<Mesuree<CreditDetail>>(
        surMoyeu, [&]() { return new Mesuree<CreditDetail>(cible); }, detail);
    const double detailMs = mesurer(nav, [detail]() { detail->dessiner(); });
    const DonneesOrg d = detail->donnees();
    // Grouping the 200,000 movements by loan is done once, outside the loop, so the keystroke
    // figure covers only the split itself.
    const credits::ParCredit parCredit = credits::mouvementsParCredit(d.mouvements());
    const remboursement::Saisie s{*detail->etat()};
    const Lignes siens = credits::mouvementsDe(parCredit, s.etat.credit);
    std::vector<double> frappes;
    for (int essai = 0; essai < 21; ++essai) {
        QElapsedTimer t;
        t.start();
        // The amount is passed as text, as it would be typed, and differs at each run: 1000, 1037,
        // 1074 and so on up to 1740.
        const remboursement::Vue v =
            remboursement::vue(s, QString::number(1000 + essai * 37), siens, Horloge::maintenant());
        // The time is taken before the title is checked, which keeps the check and its printing
        // out of the figure.
        frappes.push_back(double(t.nsecsElapsed()) / 1e6);
        if (v.titre.isEmpty())
            std::printf("vue vide\n");
    }
    std::printf("Crédits : 2 000 membres, 200 000 mouvements, 2 000 crédits (médianes)\n");
    bench::objectif("page d'octroi ouverte sur le moyeu", octroiOuvert, 100);
    std::printf("    (redessinée depuis ses données : %.1f ms)\n", octroiMs);
    std::printf("  choix d'un membre (épargne et dettes) : %.1f ms (objectif < 50 ms)\n", membreMs);
    bench::objectif("liste des crédits ouverte sur le moyeu", listeOuverte, 100);
    std::printf("    (redessinée depuis ses données : %.1f ms)\n", listeMs);
    bench::objectif("détail d'un crédit de 360 échéances ouvert sur le moyeu", detailOuvert, 50);
    std::printf("    (redessiné depuis ses données : %.1f ms)\n", detailMs);
    std::printf("  répartition en direct par frappe : %.2f ms (objectif < 5 ms)\n", bench::mediane(frappes));
    return 0;
}
