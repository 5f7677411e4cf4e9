#pragma once
// The meeting of twelve members the end-to-end tests record: shares of
// 1,000 CDF (1 to 5 a meeting), a solidarity contribution of 500, a fine for
// coming late and one for an unexcused absence, and a member settling the
// fines she owes. Member 2 comes late, member 3 is absent, member 4 buys 3
// shares, member 5 settles her 300 CDF of fines.

#include "base/json.h"
#include "support/numerote.h"

#include <QStringList>
#include <algorithm>
#include <string>

namespace scenario {

inline Json org(const std::string &proprietaire = {})
{
    Json o{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};
    if (!proprietaire.empty())
        o["proprietaire_id"] = proprietaire;
    return o;
}

inline Json membres(int n = 12)
{
    static const char *noms[] = {"Amani Furaha", "Béatrice Kavira", "Chantal Mbuyi", "Didier Kasongo", "Esther Neema",
        "Fiston Bahati", "Grâce Mapendo", "Héritier Lukusa", "Irène Sifa", "Jacques Mulumba", "Kahindo Masika",
        "Léon Kabila", "Mireille Zawadi", "Noël Byamungu"};
    Json l = Json::array();
    for (int i = 1; i <= n; ++i)
        l.push_back(Json{{"id", numerote("m", i)}, {"organisation_id", "o1"}, {"numero", i},
            {"nom_complet", i <= 14 ? noms[i - 1] : numerote("Membre ", i)}, {"actif", true}});
    return l;
}

inline Json cfg()
{
    return Json{{"parts", {{"actif", true}, {"valeur", 1000}, {"min", 1}, {"max", 5}}},
        {"solidarite", {{"montant", 500}}},
        {"sanctions",
            Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}, {"declencheur", "retard"}},
                Json{{"code", "absence"}, {"nom", "Absence"}, {"montant", 1000}, {"declencheur", "absence"}},
                Json{{"code", "desordre"}, {"nom", "Désordre"}, {"montant", 200}, {"gravite", "grave"}}})}};
}

// The organisation's copy on the device: member 5 owes 300 CDF of fines.
inline Json copie(int n = 12)
{
    return Json{{"m", membres(n)},
        {"mv",
            Json::array({Json{{"id", "dette5"}, {"organisation_id", "o1"}, {"membre_id", "m5"}, {"type", "amende_due"},
                {"devise_code", "CDF"}, {"montant", 300}, {"date_mouvement", "2024-04-10"}}})},
        {"cfg", cfg()},
        {"mods", Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})}};
}

// The movements the meeting must give, as "type membre montant", sorted.
inline QStringList mouvementsAttendus()
{
    QStringList l;
    for (int i = 1; i <= 12; ++i) {
        const QString m = QStringLiteral("m") + QString::number(i);
        if (i == 3) {
            l << QStringLiteral("amende_due m3 1000");
            continue;
        }
        l << QStringLiteral("epargne ") + m + (i == 4 ? QStringLiteral(" 3000") : QStringLiteral(" 1000"));
        l << QStringLiteral("solidarite ") + m + QStringLiteral(" 500");
        if (i == 2)
            l << QStringLiteral("sanction m2 500");
        if (i == 5)
            l << QStringLiteral("sanction m5 300");
    }
    std::sort(l.begin(), l.end());
    return l;
}

inline QStringList mouvementsDe(const Json &lignes)
{
    QStringList l;
    for (const Json &r : lignes)
        l << json::texte(r, "type") + QLatin1Char(' ') + json::valeurTexte(r, "membre_id") + QLatin1Char(' ')
                + QString::number(json::nombre(r, "montant"));
    std::sort(l.begin(), l.end());
    return l;
}

// Cash expected: 13,800 in the main box, 5,500 in the solidarity box.
inline constexpr double attenduPrincipal = 13800;
inline constexpr double attenduSolidarite = 5500;

} // namespace scenario
