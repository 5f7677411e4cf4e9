// The shared engines that pages run at every open, measured on the bundle of
// an organisation of 2,000 members and 200,000 movements (with loans,
// meetings, attendance, boxes and counts), each against the time to build
// that bundle: balances, alerts and the closing sections should each cost
// less than the bundle they read.
#include "base/lignes.h"
#include "core/donnees_org.h"
#include "cash/caisse.h"
#include "closing/cloture.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "meetings/alertes.h"
#include "platform/preferences.h"
#include "organisation_generee.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using generee::instantane;

using generee::mesurer;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();

    const Json snap = instantane(2000, 200000);
    constexpr int tours = 3;
    size_t temoin = 0;
    Json donnees;
    const double bundle = mesurer(
        tours,
        [&] {
            donnees = horsligne::interne::assembler(QStringLiteral("o1"), snap);
            return donnees["mv"].size();
        },
        temoin);

    const Json &mv = donnees["mv"];
    const caisse::DecimalesDe deux = caisse::decimalesDe(nullptr);
    const double soldes = mesurer(
        tours,
        [&] {
            size_t n = caisse::calculerCaisse(mv, deux).size();
            n += caisse::soldesFonds(mv, donnees["fonds"], deux).size();
            n += caisse::totalParDevise(mv, deux).size();
            for (const Json &k : donnees["caisses"])
                n += caisse::attenduParDevise(mv, k, donnees["caisses"], deux).size();
            n += caisse::argentBailleurs(mv).size();
            return n;
        },
        temoin);
    const QDateTime maintenant(QDate(2024, 5, 10), QTime(12, 0));
    size_t nbAlertes = 0;
    // The engines that take a bundle's rows, over the movements as a list
    // of JSON values (a bundle made whole), then as the block of rows the
    // application holds.
    struct Temps
    {
        double caisse, alertes, cloture;
    };
    const auto moteurs = [&](const Json &d) {
        Temps t{};
        t.caisse = mesurer(
            tours, [&] { return caisse::calculerCaisse(lignesDe(d, "mv"), deux).size(); }, temoin);
        t.alertes = mesurer(
            tours,
            [&] {
                nbAlertes = size_t(alertes::calculerAlertes(d, nullptr, {}, maintenant).size());
                return nbAlertes;
            },
            temoin);
        t.cloture = mesurer(
            tours, [&] { return size_t(cloture::sections(d, nullptr, QStringLiteral("CDF"), maintenant).size()); },
            temoin);
        return t;
    };
    const Temps liste = moteurs(donnees);
    Json enBloc = donnees;
    enBloc["mv"] = compact::enBloc(donnees["mv"]);
    const Temps bloc = moteurs(enBloc);
    const double alertes = liste.alertes, cloture = liste.cloture;

    std::printf("organisation : 2000 membres, %zu mouvements, %zu crédits, %zu présences\n", mv.size(),
        donnees["cr"].size(), donnees["pres"].size());
    std::printf("construction des données : %.0f ms\n", bundle);
    std::printf(
        "soldes (pots, fonds, total, 2 caisses, bailleurs) : %.0f ms (rapport %.2f)\n", soldes, soldes / bundle);
    std::printf("alertes (%zu) : %.0f ms (rapport %.2f)\n", nbAlertes, alertes, alertes / bundle);
    std::printf("sections de clôture (2 devises) : %.0f ms (rapport %.2f)\n", cloture, cloture / bundle);
    std::printf(
        "pots : %.0f ms ; sur les mouvements en bloc de lignes : pots %.0f ms, alertes %.0f ms, clôture %.0f ms\n",
        liste.caisse, bloc.caisse, bloc.alertes, bloc.cloture);
    std::printf("(témoin %zu)\n", temoin);
    Preferences::fermer();
    return 0;
}
