#pragma once
// What a loan state shows, in one value two states can be compared on: the
// tests that compute a state two ways (from rows, from a loan read once, over
// a bundle) compare these.

#include "base/json.h"
#include "engine/credits_etat.h"

inline Json resumeEtat(const EtatCredit &e)
{
    const auto soldes = [](const Soldes &s) {
        return Json::array({s.capital, s.interet, s.interetRetard, s.penalite, s.frais});
    };
    Json r = {{"reste", soldes(e.reste)}, {"periodes", e.periodesRetard}, {"capital", e.capital},
        {"interet", e.interet}, {"jours", e.joursRetard()}, {"solde", e.solde()}, {"decimales", e.decimales}};
    if (e.exigible)
        r["exigible"] = soldes(*e.exigible);
    if (e.echeancier)
        for (const EtatLigne &l : e.echeancier->lignes)
            r["lignes"].push_back(Json::array({u8(l.ligne.date.toString(Qt::ISODate)), l.ligne.capital, l.ligne.interet,
                l.ligne.frais, l.capitalPaye, l.interetPaye, l.fraisPaye, l.interetAnnule}));
    return r;
}
