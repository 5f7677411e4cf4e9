#include "credits/credits.h"

#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/regles.h"

#include <map>

namespace credits {

ParCredit mouvementsParCredit(Lignes mouvements)
{
    ParCredit r;
    if (!mouvements.is_array())
        return r;
    for (const Valeur m : mouvements) {
        const Valeur c = json::champ(m, "credit_id");
        if (c.is_null())
            continue;
        if (c.is_string()) {
            r.parId[c.vue()].push_back(m);
        } else {
            const std::string t = u8(json::enTexte(c));
            auto it = r.parId.find(t);
            if (it == r.parId.end())
                it = r.parId.emplace(r.textes.emplace_back(t), std::vector<Valeur>()).first;
            it->second.push_back(m);
        }
    }
    return r;
}

Lignes mouvementsDe(const ParCredit &parCredit, const Json &pret)
{
    static const std::vector<Valeur> aucun;
    const Json &id = json::champ(pret, "id");
    const auto it = id.is_string() ? parCredit.parId.find(id.get_ref<const std::string &>())
                                   : parCredit.parId.find(u8(json::valeurTexte(pret, "id")));
    return Lignes(it == parCredit.parId.end() ? aucun : it->second);
}

std::vector<Valeur> mouvementsDuCredit(Lignes mouvements, const Json &pret)
{
    std::vector<Valeur> r;
    const Json &id = json::champ(pret, "id");
    if (!mouvements.is_array() || id.is_null())
        return r;
    // The same value, or the id's text (a loan id read as a number).
    const std::string texte = u8(json::enTexte(id));
    for (const Valeur m : mouvements) {
        const Valeur c = json::trouver(m, "credit_id");
        if (c && !c.is_null() && (c == id || (c.is_string() && c.vue() == texte)))
            r.push_back(m);
    }
    return r;
}

Json resteDuMembre(const QString &membre, const Json &prets, Lignes mouvements,
                   const std::function<int(const QString &)> &decimalesDe, const QDateTime &maintenant)
{
    // Summed in minor units, turned into an amount once per currency, so that
    // two debts of 0,10 and 0,20 make 0,30 exactly.
    struct Dette
    {
        QString devise;
        int decimales;
        qint64 unites;
    };
    QList<Dette> dettes;
    Json r = Json::object();
    if (!prets.is_array())
        return r;
    std::vector<const Json *> siens;
    for (const Json &p : prets)
        if (json::valeurTexte(p, "membre_id") == membre && json::valeurTexte(p, "statut") != u"solde")
            siens.push_back(&p);
    if (siens.empty())
        return r;
    // One pass picks the movements of the member's own loans, rather than
    // each loan reading every movement of the organisation.
    std::map<std::string, std::vector<Valeur>, std::less<>> parCredit;
    for (const Json *p : siens)
        parCredit[u8(json::valeurTexte(*p, "id"))];
    if (mouvements.is_array())
        for (const Valeur m : mouvements) {
            const Valeur c = json::champ(m, "credit_id");
            if (c.is_null())
                continue;
            const auto it = c.is_string() ? parCredit.find(c.vue()) : parCredit.find(u8(json::enTexte(c)));
            if (it != parCredit.end())
                it->second.push_back(m);
        }
    for (const Json *p : siens) {
        const QString devise = json::valeurTexte(*p, "devise_code");
        const int d = decimalesDe ? decimalesDe(devise) : 2;
        const Lignes leurs(parCredit.find(u8(json::valeurTexte(*p, "id")))->second);
        const qint64 reste = credits::etatCredit(credits::tenue(*p), leurs, d, maintenant).reste.total();
        if (reste == 0)
            continue;
        auto it = std::find_if(dettes.begin(), dettes.end(), [&](const Dette &x) { return x.devise == devise; });
        if (it == dettes.end())
            dettes.append({devise, d, reste});
        else
            it->unites += reste;
    }
    for (const Dette &x : dettes)
        r[u8(x.devise)] = credits::_n(x.unites, x.decimales);
    return r;
}

Json resteDuMembre(const QString &membre, const Json &prets, Lignes mouvements,
                   const std::function<int(const QString &)> &decimalesDe)
{
    return resteDuMembre(membre, prets, mouvements, decimalesDe, Horloge::maintenant());
}

QString tauxBrut(const Json &valeur)
{
    if (json::estEntier(valeur))
        return json::enTexte(valeur);
    const std::optional<double> v = valeur.is_number() ? std::optional<double>(valeur.get<double>()) : std::nullopt;
    return QString::fromStdString(texteCourt(v.value_or(0)));
}

QString conditionsRetard(const Json &pret)
{
    const Json g = json::carte(pret, "garantie");
    const QString taux = json::trouver(g, "taux_retard") && json::commeNombre(json::champ(g, "taux_retard"))
                             ? regles::fmtTaux(json::nombre(g, "taux_retard"))
                             : tauxBrut(json::champ(pret, "taux"));
    QString mode = json::texte(g, "penalite_mode");
    if (!json::trouver(g, "penalite_mode") || !json::champ(g, "penalite_mode").is_string())
        mode = json::nombre(g, "penalite") > 0 ? QStringLiteral("fixe") : QStringLiteral("aucune");
    const Json &repetee = json::champ(g, "penalite_repetee");
    const QString repetition = repetee.is_boolean() && !repetee.get<bool>() ? QStringLiteral("une seule fois")
                                                                            : QStringLiteral("par période de retard");
    QString penalite;
    if (mode == u"fixe")
        penalite = QStringLiteral("Pénalité : ") + regles::fmtTaux(json::nombre(g, "penalite")) + u' '
                   + json::texte(pret, "devise_code") + u' ' + repetition;
    else if (mode == u"pourcentage")
        penalite = QStringLiteral("Pénalité : ") + regles::fmtTaux(json::nombre(g, "penalite_taux")) + QStringLiteral(" % ")
                   + (json::texte(g, "penalite_base") == u"initial" ? QStringLiteral("du capital + intérêt du crédit")
                                                                    : QStringLiteral("du capital + intérêt restant dû"))
                   + QStringLiteral(", ") + repetition;
    else
        penalite = QStringLiteral("Pénalité : aucune");
    return QStringLiteral("Intérêt de retard : ") + taux + QStringLiteral(" % par période\n") + penalite;
}

} // namespace credits
