#include "credits/credits.h"

#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"

namespace credits {

ParCredit mouvementsParCredit(Lignes mouvements)
{
    ParCredit r;
    if (!mouvements.is_array())
        return r;
    for (const Valeur m : mouvements) {
        const Valeur c = json::champ(m, "credit_id");
        if (!c.is_null())
            r[json::enTexte(c)].push_back(m);
    }
    return r;
}

Lignes mouvementsDe(const ParCredit &parCredit, const Json &pret)
{
    static const std::vector<Valeur> aucun;
    const auto it = parCredit.constFind(json::valeurTexte(pret, "id"));
    return Lignes(it == parCredit.constEnd() ? aucun : *it);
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
    for (const Json &p : prets) {
        if (json::valeurTexte(p, "membre_id") != membre || json::valeurTexte(p, "statut") == u"solde")
            continue;
        const QString devise = json::valeurTexte(p, "devise_code");
        const int d = decimalesDe ? decimalesDe(devise) : 2;
        const qint64 reste = credits::etatCredit(p, mouvements, d, maintenant).reste.total();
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

} // namespace credits
