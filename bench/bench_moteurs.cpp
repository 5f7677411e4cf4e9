// The shared engines that pages run at every open, measured on the bundle of
// an organisation of 2,000 members and 200,000 movements (with loans,
// meetings, attendance, boxes and counts), each against the time to build
// that bundle: balances, alerts and the closing sections should each cost
// less than the bundle they read.
#include "base/lignes.h"
#include "cash/caisse.h"
#include "closing/cloture.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "meetings/alertes.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>

namespace {

std::string id(const char *prefixe, int i) { return prefixe + std::to_string(i); }

Json instantane(int nbMembres, int nbMouvements)
{
    const int nbReunions = 100, nbPrets = 600;
    const char *types[] = {"epargne", "epargne", "epargne", "retrait", "solidarite", "sanction", "depense",
                           "remboursement_capital", "remboursement_interet", "transfert_sortie"};
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array(), cr = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", id("m", i)}, {"numero", i + 1}, {"nom_complet", "Membre " + std::to_string(i)},
                     {"telephone", "+243800000000"}, {"email", i % 7 ? "a@b.cd" : ""}, {"domicile", "Goma"},
                     {"actif", i % 50 != 0}});
    for (int r = 0; r < nbReunions; ++r)
        reun.push_back({{"id", id("r", r)}, {"numero", r + 1},
                        {"date_reunion", QDate(2024, 1, 1).addDays(r).toString(Qt::ISODate).toStdString()}});
    // Attendance of the last 20 meetings for every member.
    const char *statuts[] = {"present", "present", "present", "retard", "absent", "excuse"};
    for (int r = nbReunions - 20; r < nbReunions; ++r)
        for (int i = 0; i < nbMembres; ++i)
            pres.push_back({{"reunion_id", id("r", r)}, {"membre_id", id("m", i)}, {"statut", statuts[(i + r) % 6]}});
    for (int c = 0; c < nbPrets; ++c) {
        Json pret = {{"id", id("c", c)}, {"membre_id", id("m", c * 3 % nbMembres)}, {"devise_code", c % 5 ? "CDF" : "USD"},
                     {"capital", 100000}, {"taux", 5}, {"date_octroi", "2024-02-01"},
                     {"echeance", c % 3 ? "2024-06-01" : "2024-04-01"}, {"statut", c % 11 ? "en_cours" : "solde"},
                     {"periodicite", "mensuelle"}};
        if (c % 2)
            pret["echeancier"] = {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                                  {"lignes", Json::array({{{"n", 1}, {"date", "2024-03-01"}, {"capital", 50000}, {"interet", 2500}},
                                                          {{"n", 2}, {"date", "2024-06-01"}, {"capital", 50000}, {"interet", 2500}}})}};
        cr.push_back(std::move(pret));
    }
    for (int i = 0; i < nbMouvements; ++i) {
        const char *type = types[i % 10];
        Json l = {{"id", id("mv", i)}, {"membre_id", id("m", i % nbMembres)}, {"type", type},
                  {"devise_code", i % 9 ? "CDF" : "USD"}, {"montant", 1000 + i % 5000},
                  {"reunion_id", id("r", i % nbReunions)},
                  {"date_mouvement", QDate(2024, 1, 1).addDays(i % 120).toString(Qt::ISODate).toStdString()},
                  {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", "2024-05-01T10:00:00Z"}};
        if (std::string(type).starts_with("remboursement"))
            l["credit_id"] = id("c", i % nbPrets);
        if (std::string(type) == "depense")
            l["details"] = {{"motif", "Fournitures"}, {"sur_amendes", 100}};
        mv.push_back(std::move(l));
    }
    Json caisses = Json::array({{{"id", "k1"}, {"nom", "Caisse"}, {"type", "physique"}, {"devise_code", "CDF"}},
                                {{"id", "k2"}, {"nom", "Banque"}, {"type", "banque"}, {"devise_code", "USD"}}});
    Json cpt = Json::array();
    for (int k = 0; k < 50; ++k)
        cpt.push_back({{"caisse_id", k % 2 ? "k1" : "k2"}, {"ecart", k - 25}, {"date_comptage", "2024-05-01"}});
    Json fonds = Json::array({{{"id", "f1"}, {"nom", "Amendes"}, {"nature", "amendes"}},
                              {{"id", "f2"}, {"nom", "Épargne"}, {"nature", "epargne"}},
                              {{"id", "f3"}, {"nom", "Solidarité"}, {"nature", "solidarite"}}});
    Json cfg = {{"cycle_debut", "2024-01-15"}, {"parts", {{"actif", true}, {"valeur", 1000}, {"min", 2}}}};
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", cfg}, {"mods", Json::array({"reunions", "epargne", "credit"})},
                {"fonds", fonds}, {"caisses", caisses}, {"cpt", cpt}, {"reun", reun}, {"pres", pres},
                {"noms", Json::object()}, {"equipe", Json::array()}, {"rec", Json::array()}, {"roles", Json::array()},
                {"ecr", Json::array()}, {"clot", Json::array()}, {"format", 13}};
}

double mesurer(int tours, const std::function<size_t()> &f, size_t &temoin)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < tours; ++i)
        temoin += f();
    return double(t.nsecsElapsed()) / 1e6 / tours;
}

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
    const double bundle = mesurer(tours, [&] {
        donnees = horsligne::interne::assembler(QStringLiteral("o1"), snap);
        return donnees["mv"].size();
    }, temoin);

    const Json &mv = donnees["mv"];
    const caisse::DecimalesDe deux = caisse::decimalesDe(nullptr);
    const double soldes = mesurer(tours, [&] {
        size_t n = caisse::calculerCaisse(mv, deux).size();
        n += caisse::soldesFonds(mv, donnees["fonds"], deux).size();
        n += caisse::totalParDevise(mv, deux).size();
        for (const Json &k : donnees["caisses"])
            n += caisse::attenduParDevise(mv, k, donnees["caisses"], deux).size();
        n += caisse::argentBailleurs(mv).size();
        return n;
    }, temoin);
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
        t.caisse = mesurer(tours, [&] { return caisse::calculerCaisse(lignesDe(d, "mv"), deux).size(); }, temoin);
        t.alertes = mesurer(tours, [&] {
            nbAlertes = size_t(alertes::calculerAlertes(d, nullptr, {}, maintenant).size());
            return nbAlertes;
        }, temoin);
        t.cloture = mesurer(tours, [&] {
            return size_t(cloture::sections(d, nullptr, QStringLiteral("CDF"), maintenant).size());
        }, temoin);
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
    std::printf("soldes (pots, fonds, total, 2 caisses, bailleurs) : %.0f ms (rapport %.2f)\n", soldes, soldes / bundle);
    std::printf("alertes (%zu) : %.0f ms (rapport %.2f)\n", nbAlertes, alertes, alertes / bundle);
    std::printf("sections de clôture (2 devises) : %.0f ms (rapport %.2f)\n", cloture, cloture / bundle);
    std::printf("pots : %.0f ms ; sur les mouvements en bloc de lignes : pots %.0f ms, alertes %.0f ms, clôture %.0f ms\n",
                liste.caisse, bloc.caisse, bloc.alertes, bloc.cloture);
    std::printf("(témoin %zu)\n", temoin);
    Preferences::fermer();
    return 0;
}
