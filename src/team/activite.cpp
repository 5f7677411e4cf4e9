/*
 * Picks out the movement rows created by one user, sorts them newest first, and derives the total,
 * the count per type and the capped list from that single sorted list. The smaller functions turn
 * fields of one movement into display text.
 */
#include "team/activite.h"

#include <algorithm>

namespace equipe {

Activite activite(Lignes tous, Lignes effectifs, const Json &ligneEquipe, int limite)
{
    Activite a;
    const QString uid = json::texte(ligneEquipe, "user_id");
    // An empty tous is still a list, so effectifs is read only when tous is no list at all.
    const Lignes &source = tous.is_array() ? tous : effectifs;
    if (uid.isEmpty() || !source.is_array())
        return a;
    const std::string cle = u8(uid);
    std::vector<Valeur> siennes;
    for (const Valeur m : source)
        if (m.is_object() && json::vue(m, "cree_par") == cle)
            siennes.push_back(m);
    // Compares the stamps as text, which follows time order for ISO stamps of one form; rows with
    // equal stamps keep their source order.
    std::stable_sort(siennes.begin(), siennes.end(),
        [](Valeur x, Valeur y) { return json::vue(x, "cree_le") > json::vue(y, "cree_le"); });
    a.total = int(siennes.size());
    for (const Valeur m : siennes) {
        const QString type = json::texte(m, "type");
        auto it = std::find_if(a.parType.begin(), a.parType.end(), [&](const auto &p) { return p.first == type; });
        if (it == a.parType.end())
            a.parType.append({type, 1});
        else
            ++it->second;
    }
    // Only this list is capped: 250 matching rows with a limite of 200 give a total of 250 and 200
    // lines.
    for (int i = 0; i < int(siennes.size()) && i < limite; ++i)
        a.lignes.push_back(siennes[size_t(i)].enJson());
    return a;
}

QString typeLisible(const QString &type)
{
    QString t = type;
    return t.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString titreOperation(const Json &mouvement)
{
    return typeLisible(json::texte(mouvement, "type")) + QStringLiteral(" · ") + json::valeurTexte(mouvement, "montant")
        + QLatin1Char(' ') + json::texte(mouvement, "devise_code");
}

QString momentOperation(const Json &mouvement)
{
    QString t = json::texte(mouvement, "cree_le");
    if (t.isEmpty())
        t = json::texte(mouvement, "date_mouvement");
    const qsizetype tee = t.indexOf(QLatin1Char('T'));
    if (tee >= 0)
        t[tee] = QLatin1Char(' ');
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    return point >= 0 ? t.left(point) : t;
}

} // namespace equipe
