#pragma once
// A small savings group for the report-block tests: AVEC Tujenge, three
// members, a cycle of savings, interest, fines, solidarity, an expense and
// social aid in CDF (the reference) and a little in USD, and the cash count
// of its last meeting.

#include "base/json.h"
#include "engine/devises.h"

namespace scenario_rapports {

inline Json mv(const char *type, double montant, const char *membre, const char *devise = "CDF",
    const char *date = "2024-03-01", Json details = nullptr)
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", date}};
    if (membre)
        m["membre_id"] = membre;
    if (!details.is_null())
        m["details"] = details;
    return m;
}

inline Json organisation()
{
    return {{"id", "org-tujenge"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};
}

inline Json donnees()
{
    const Json membres = Json::array({{{"id", "m-1"}, {"numero", 1}, {"nom_complet", "Awa Diallo"}},
        {{"id", "m-2"}, {"numero", 2}, {"nom_complet", "Benoît Kasa"}},
        {{"id", "m-3"}, {"numero", 3}, {"nom_complet", "Chantal Mbuyi"}}});
    const Json mouvements = Json::array({
        mv("epargne", 50000, "m-1"),
        mv("epargne", 30000, "m-2"),
        mv("epargne", 20000, "m-3"),
        mv("solidarite", 2000, "m-1"),
        mv("solidarite", 2000, "m-2"),
        mv("solidarite", 2000, "m-3"),
        mv("remboursement_interet", 4500, "m-2"),
        mv("penalite", 500, "m-2"),
        mv("sanction", 1000, "m-3", "CDF", "2024-03-01", {{"categorie", "Retard à la réunion"}}),
        mv("amende_due", 1500, "m-3", "CDF", "2024-03-08", {{"categorie", "Absence"}}),
        mv("depense", 3000, nullptr, "CDF", "2024-03-08", {{"motif", "Fournitures"}}),
        mv("depense", 2500, nullptr, "CDF", "2024-03-08", {{"cas", "cas-1"}, {"motif", "Aide maladie"}}),
        mv("retrait", 5000, "m-2"),
        mv("epargne", 40, "m-1", "USD"),
        mv("epargne", 25.5, "m-3", "USD"),
        mv("retrait", 10, "m-3", "USD"),
    });
    return {{"m", membres}, {"mv", mouvements}, {"cr", Json::array()}, {"cfg", {{"cycle_debut", "2024-01-01"}}}};
}

// CDF the reference with 2 decimals, USD at 2 800 CDF.
inline InfoDevises devises()
{
    return InfoDevises({QStringLiteral("CDF"), QStringLiteral("USD")},
        {{QStringLiteral("CDF"), 1.0}, {QStringLiteral("USD"), 2800.0}}, {}, Json::array());
}

// The cash summary of the last meeting: the main box counted short, the
// solidarity box not counted, the USD box right.
inline Json bilanReunion()
{
    return {{"caisse",
        {{"CDF", {{"attendu", 61500}, {"compte", 61000}, {"ecart", -500}, {"justification", ""}}},
            {"solidarite|CDF", {{"attendu", 6000}, {"justification", ""}}},
            {"USD", {{"attendu", 55.5}, {"compte", 55.5}, {"ecart", 0}, {"justification", ""}}}}}};
}

} // namespace scenario_rapports
