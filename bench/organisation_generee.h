/*
 * Builds a whole organisation as JSON in memory, each value derived from a row's index and never
 * from chance, so equal arguments give equal data. Rows refer to each other by ids rebuilt from a
 * prefix and an index, without any lookup. Two generators return complete snapshots with the same
 * top-level keys; the accounting step takes one of them and adds cancellations and entries to it.
 * The timing helper at the end is independent of the data.
 */
#pragma once
// The organisation the benchmarks measure against: 2,000 members, 200,000
// movements, loans, meetings with attendance, boxes, counts; and, for the
// accounts, cancellations (automatic or approved) and manual entries laid
// over it. One generator, so that every benchmark reads the same data.

#include "base/json.h"
#include "support/numerote.h"

#include <QDate>
#include <QElapsedTimer>

#include <functional>
#include <string>

namespace generee {

// Gives the same ids as numerote() called directly, so a benchmark can name a generated row from
// its prefix and index alone.
inline std::string id(const char *prefixe, int i)
{
    return numerote(prefixe, i);
}

// Needs at least one member: the borrowers of the 600 loans are taken modulo nbMembres, even when
// no movement is asked for.
inline Json instantane(int nbMembres, int nbMouvements)
{
    const int nbReunions = 100, nbPrets = 600;
    // One entry for each last digit of the movement's index. Savings appear three times, so
    // 200,000 movements hold 60,000 savings and 20,000 of each other type.
    const char *types[] = {"epargne", "epargne", "epargne", "retrait", "solidarite", "sanction", "depense",
        "remboursement_capital", "remboursement_interet", "transfert_sortie"};
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array(), cr = Json::array();
    // Every 50th member, starting with the first, is inactive: of 2,000 members, 40 are inactive
    // and 1,960 active.
    for (int i = 0; i < nbMembres; ++i)
        m.push_back(
            {{"id", id("m", i)}, {"numero", i + 1}, {"nom_complet", id("Membre ", i)}, {"telephone", "+243800000000"},
                {"email", i % 7 ? "a@b.cd" : ""}, {"domicile", "Goma"}, {"actif", i % 50 != 0}});
    for (int r = 0; r < nbReunions; ++r)
        reun.push_back({{"id", id("r", r)}, {"numero", r + 1},
            {"date_reunion", QDate(2024, 1, 1).addDays(r).toString(Qt::ISODate).toStdString()}});
    // Attendance of the last 20 meetings for every member.
    const char *statuts[] = {"present", "present", "present", "retard", "absent", "excuse"};
    // Adding r shifts the statuses from one meeting to the next, so a member does not keep the
    // same one. With 2,000 members this makes 40,000 rows, half of them "present".
    for (int r = nbReunions - 20; r < nbReunions; ++r)
        for (int i = 0; i < nbMembres; ++i)
            pres.push_back({{"reunion_id", id("r", r)}, {"membre_id", id("m", i)}, {"statut", statuts[(i + r) % 6]}});
    for (int c = 0; c < nbPrets; ++c) {
        Json pret = {{"id", id("c", c)}, {"membre_id", id("m", c * 3 % nbMembres)},
            {"devise_code", c % 5 ? "CDF" : "USD"}, {"capital", 100000}, {"taux", 5}, {"date_octroi", "2024-02-01"},
            {"echeance", c % 3 ? "2024-06-01" : "2024-04-01"}, {"statut", c % 11 ? "en_cours" : "solde"},
            {"periodicite", "mensuelle"}};
        // Odd loans carry a schedule, even ones only their due date. The two lines repay 2 ×
        // 50,000, the whole capital, and 2 × 2,500 of interest, which is the rate of 5 applied to
        // 100,000.
        if (c % 2)
            pret["echeancier"] = {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                {"lignes",
                    Json::array({{{"n", 1}, {"date", "2024-03-01"}, {"capital", 50000}, {"interet", 2500}},
                        {{"n", 2}, {"date", "2024-06-01"}, {"capital", 50000}, {"interet", 2500}}})}};
        cr.push_back(std::move(pret));
    }
    for (int i = 0; i < nbMouvements; ++i) {
        // The type follows i % 10 and the member i % nbMembres. With 2,000 members, a multiple of
        // 10, each member therefore has movements of one type only: member 3 has nothing but
        // withdrawals.
        const char *type = types[i % 10];
        Json l = {{"id", id("mv", i)}, {"membre_id", id("m", i % nbMembres)}, {"type", type},
            {"devise_code", i % 9 ? "CDF" : "USD"}, {"montant", 1000 + i % 5000},
            {"reunion_id", id("r", i % nbReunions)},
            {"date_mouvement", QDate(2024, 1, 1).addDays(i % 120).toString(Qt::ISODate).toStdString()},
            {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", "2024-05-01T10:00:00Z"}};
        // The prefix matches both repayment types, at last digits 7 and 8. As 600 is a multiple of
        // 10, repayments of capital fall on loans 7, 17, 27 and so on, and those of interest on
        // loans 8, 18, 28.
        if (std::string(type).starts_with("remboursement"))
            l["credit_id"] = id("c", i % nbPrets);
        // Replaces the whole details object, so an expense does not keep the device name set
        // above.
        if (std::string(type) == "depense")
            l["details"] = {{"motif", "Fournitures"}, {"sur_amendes", 100}};
        mv.push_back(std::move(l));
    }
    Json caisses = Json::array({{{"id", "k1"}, {"nom", "Caisse"}, {"type", "physique"}, {"devise_code", "CDF"}},
        {{"id", "k2"}, {"nom", "Banque"}, {"type", "banque"}, {"devise_code", "USD"}}});
    Json cpt = Json::array();
    // The gap runs from -25 to 24, which covers shortages, one exact count (k = 25) and surpluses.
    for (int k = 0; k < 50; ++k)
        cpt.push_back({{"caisse_id", k % 2 ? "k1" : "k2"}, {"ecart", k - 25}, {"date_comptage", "2024-05-01"}});
    Json fonds = Json::array({{{"id", "f1"}, {"nom", "Amendes"}, {"nature", "amendes"}},
        {{"id", "f2"}, {"nom", "Épargne"}, {"nature", "epargne"}},
        {{"id", "f3"}, {"nom", "Solidarité"}, {"nature", "solidarite"}}});
    Json cfg = {{"cycle_debut", "2024-01-15"}, {"parts", {{"actif", true}, {"valeur", 1000}, {"min", 2}}}};
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", cfg},
        {"mods", Json::array({"reunions", "epargne", "credit"})}, {"fonds", fonds}, {"caisses", caisses}, {"cpt", cpt},
        {"reun", reun}, {"pres", pres}, {"noms", Json::object()}, {"equipe", Json::array()}, {"rec", Json::array()},
        {"roles", Json::array()}, {"ecr", Json::array()}, {"clot", Json::array()}, {"format", 13}};
}

// The snapshot with nbAnnulations cancellations of its movements (half
// automatic, half approved by a validation row) and nbEcritures manual
// entries of three lines each.
// A cycle under way: meetings with presences and cash counts, loans, and
// movements of savings, withdrawals, fines and repayments over two years
// (what the closing, the performance and the registers read).
inline Json instantaneCycle(int nbMembres, int nbMouvements, int nbCredits)
{
    // Needs at least one member when there are loans or movements, and at least one loan when
    // there are movements, since movement 0 is already a repayment. With fewer than 50 members,
    // some attendance rows would name members that do not exist.
    Json m = Json::array(), mv = Json::array(), reun = Json::array(), pres = Json::array(), cr = Json::array(),
         cpt = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", id("m", i)}, {"numero", i + 1}, {"nom_complet", id("Membre ", i)}, {"actif", i % 50 != 0},
            {"sexe", i % 2 ? "F" : "M"}});
    // Weekly meetings from 6 January 2024 to 29 November 2025. Only the first 50 members have
    // attendance rows, whatever nbMembres is.
    for (int r = 0; r < 100; ++r) {
        const std::string date = u8(QDate(2024, 1, 6).addDays(7 * r).toString(Qt::ISODate));
        reun.push_back({{"id", id("r", r)}, {"numero", r + 1}, {"date_reunion", date},
            {"bilan", {{"caisse", {{"CDF", {{"attendu", 1000}, {"compte", 1000}}}}}}}});
        for (int i = 0; i < 50; ++i)
            pres.push_back({{"reunion_id", id("r", r)}, {"membre_id", id("m", i)},
                {"statut", (i + r) % 9 ? "present" : "absent"}});
        cpt.push_back({{"date_comptage", date}, {"solde_compte", 1000}, {"solde_theorique", 1000}});
    }
    for (int c = 0; c < nbCredits; ++c)
        cr.push_back({{"id", id("c", c)}, {"membre_id", id("m", c % nbMembres)}, {"capital", 100000}, {"taux", 10},
            {"periodicite", "mensuel"}, {"date_octroi", "2024-01-01"},
            {"echeance", c % 2 ? "2024-12-01" : "2026-12-01"}, {"statut", c % 7 ? "en_cours" : "solde"},
            {"devise_code", c % 10 ? "CDF" : "USD"}});
    for (int i = 0; i < nbMouvements; ++i) {
        const int membre = i % nbMembres;
        // Of 15 movements in a row, 12 are savings, 2 are withdrawals (multiples of 5 that are not
        // multiples of 3) and 1 is a fine (multiples of 15).
        const char *type = i % 5 ? "epargne" : i % 3 ? "retrait" : "amende_due";
        Json l = {{"id", id("mv", i)}, {"membre_id", id("m", membre)}, {"type", type},
            {"devise_code", i % 10 ? "CDF" : "USD"}, {"montant", 1000 + i % 5000},
            {"date_mouvement", u8(QDate(2024, 1, 6).addDays(i % 700).toString(Qt::ISODate))}};
        // Every 100th movement has its type overwritten by a repayment: movement 200 pays interest
        // on loan 2, movement 300 capital on loan 3, given more than three loans.
        if (i % 100 == 0) {
            l["credit_id"] = id("c", (i / 100) % nbCredits);
            l["type"] = i % 200 ? "remboursement_capital" : "remboursement_interet";
        }
        mv.push_back(std::move(l));
    }
    const Json cfg = {{"parts", {{"actif", true}, {"valeur", 1000}}}, {"cycle_debut", "2024-01-01"}};
    return Json{{"m", m}, {"mv", mv}, {"cr", cr}, {"cfg", cfg},
        {"mods", Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})},
        {"fonds", Json::array()}, {"caisses", Json::array()}, {"cpt", cpt}, {"reun", reun}, {"pres", pres},
        {"noms", Json::object()}, {"equipe", Json::array()}, {"rec", Json::array()}, {"roles", Json::array()},
        {"ecr", Json::array()}, {"clot", Json::array()}, {"format", 13}};
}

// Works on its own copy of the snapshot, so the caller's stays as it was unless it is moved in.
// The snapshot should come straight from a generator: a target is named by its position, which
// equals its id's number only while mv holds nothing but generated movements in order.
inline Json avecComptabilite(Json snap, int nbAnnulations, int nbEcritures)
{
    Json &mv = snap["mv"];
    // Counted before anything is appended, so the targets are drawn from the original movements
    // and a cancellation never cancels another one.
    const int nbMouvements = int(mv.size());
    for (int a = 0; a < nbAnnulations && nbMouvements > 0; ++a) {
        // 97 shares no factor with 200,000, so that many movements give a different target for
        // each of the first 200,000 cancellations: number 3,000 reaches movement 91,000.
        const int cible = (a * 97) % nbMouvements;
        Json d = {
            {"annule", id("mv", cible)}, {"type_annule", mv[size_t(cible)]["type"]}, {"motif", "Erreur de saisie"}};
        if (a % 2 == 0)
            d["auto"] = true;
        mv.push_back({{"id", id("an", a)}, {"type", "annulation"}, {"montant", 0}, {"devise_code", "CDF"},
            {"date_mouvement", QDate(2024, 5, 1).addDays(a % 30).toString(Qt::ISODate).toStdString()}, {"details", d}});
        // Odd cancellations have no "auto" flag; their approval is a separate row that points to
        // the cancellation's id, not to the cancelled movement.
        if (a % 2)
            mv.push_back({{"id", id("va", a)}, {"type", "validation"}, {"montant", 0}, {"devise_code", "CDF"},
                {"date_mouvement", "2024-06-01"}, {"details", {{"valide", id("an", a)}}}});
    }
    Json ecr = Json::array();
    // Each entry balances, 1,500 of debit against 1,000 + 500 of credit. The dates start in
    // December 2023, so the first 31 of every 200 entries fall in the year before the movements.
    for (int e = 0; e < nbEcritures; ++e)
        ecr.push_back({{"id", id("od", e)}, {"organisation_id", "o1"},
            {"date_ecriture", QDate(2023, 12, 1).addDays(e % 200).toString(Qt::ISODate).toStdString()},
            {"devise_code", e % 4 ? "CDF" : "USD"}, {"libelle", "Soldes d'ouverture"}, {"piece", id("F-", e)},
            {"lignes",
                Json::array({{{"compte", "571"}, {"debit", 1500}, {"credit", 0}},
                    {{"compte", "251"}, {"debit", 0}, {"credit", 1000}},
                    {{"compte", "121"}, {"debit", 0}, {"credit", 500}}})}});
    // Replaces the entries the snapshot held instead of adding to them.
    snap["ecr"] = std::move(ecr);
    return snap;
}

// The mean time of one run of f in milliseconds, over tours runs; what f
// gives is added to temoin, so that the optimiser keeps the work.
inline double mesurer(int tours, const std::function<size_t()> &f, size_t &temoin)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < tours; ++i)
        temoin += f();
    // The total is divided by tours, which must be at least 1. Being a mean, it lets one slow run
    // weigh on the result, unlike a median.
    return double(t.nsecsElapsed()) / 1e6 / tours;
}

} // namespace generee
