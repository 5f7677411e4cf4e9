#include "donors/bailleurs.h"

#include "cash/paiements.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "engine/credits.h"

#include <cmath>

namespace bailleurs {

bool estBailleurInvite(const Json &org)
{
    const QString role = equipe::monRole(org);
    if (role == u"partenaire")
        return true;
    return role == u"perso" && json::texte(org, "role_nom") == QStringLiteral("Bailleur · tableau de bord");
}

const Table &typesBailleur()
{
    static const Table t = {
        {QStringLiteral("particulier"), QStringLiteral("Particulier")},
        {QStringLiteral("entreprise"), QStringLiteral("Entreprise")},
        {QStringLiteral("ong"), QStringLiteral("ONG / association")},
        {QStringLiteral("banque"), QStringLiteral("Banque")},
        {QStringLiteral("imf"), QStringLiteral("Institution de microfinance")},
        {QStringLiteral("cooperative"), QStringLiteral("Coopérative / mutuelle")},
        {QStringLiteral("gouvernement"), QStringLiteral("État / collectivité")},
        {QStringLiteral("international"), QStringLiteral("Organisation internationale")},
        {QStringLiteral("religieux"), QStringLiteral("Confession religieuse")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

const Table &naturesFinancement()
{
    static const Table t = {
        {QStringLiteral("don"), QStringLiteral("Don (sans remboursement)")},
        {QStringLiteral("subvention"), QStringLiteral("Subvention (affectée à un projet)")},
        {QStringLiteral("pret"), QStringLiteral("Prêt (à rembourser)")},
        {QStringLiteral("garantie"), QStringLiteral("Fonds de garantie")},
        {QStringLiteral("investissement"), QStringLiteral("Investissement / prise de participation")},
        {QStringLiteral("materiel"), QStringLiteral("Matériel ou équipement")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

const Table &frequencesRapport()
{
    static const Table t = {
        {QStringLiteral("aucune"), QStringLiteral("Aucun rapport prévu")},
        {QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")},
        {QStringLiteral("trimestrielle"), QStringLiteral("Chaque trimestre")},
        {QStringLiteral("semestrielle"), QStringLiteral("Chaque semestre")},
        {QStringLiteral("annuelle"), QStringLiteral("Chaque année")},
    };
    return t;
}

const Table &periodicitesRemboursement()
{
    static const Table t = {
        {QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")},
        {QStringLiteral("trimestrielle"), QStringLiteral("Chaque trimestre")},
        {QStringLiteral("semestrielle"), QStringLiteral("Chaque semestre")},
        {QStringLiteral("annuelle"), QStringLiteral("Chaque année")},
        {QStringLiteral("in_fine"), QStringLiteral("En une fois, à la fin")},
    };
    return t;
}

const Table &modesCalcul()
{
    static const Table t = {
        {QStringLiteral("constant"), QStringLiteral("Capital égal à chaque échéance (intérêts dégressifs)")},
        {QStringLiteral("annuite"), QStringLiteral("Échéances égales (annuités constantes)")},
    };
    return t;
}

const QList<NiveauAcces> &niveauxAcces()
{
    static const QList<NiveauAcces> t = {
        {QStringLiteral("aucun"), QStringLiteral("Aucun accès"),
         QStringLiteral("Le bailleur est seulement enregistré ; tu lui envoies toi-même les rapports.")},
        {QStringLiteral("tableau"), QStringLiteral("Tableau de bord"),
         QStringLiteral("Il voit les chiffres clés (membres, épargne, crédits, retards, fonds) calculés par le serveur, "
                        "sans AUCUNE donnée personnelle des membres.")},
        {QStringLiteral("lecture"), QStringLiteral("Lecture complète"),
         QStringLiteral("Il voit toutes les données de l'organisation (membres compris), sans pouvoir rien modifier. "
                        "À réserver aux conventions qui l'exigent.")},
    };
    return t;
}

QString libelle(const Table &table, const QString &code)
{
    for (const auto &[c, l] : table)
        if (c == code)
            return l;
    return {};
}

QString libelleAcces(const QString &code)
{
    for (const NiveauAcces &n : niveauxAcces())
        if (n.code == code)
            return n.libelle;
    return {};
}

QString natureCourte(const QString &code)
{
    const QString l = libelle(naturesFinancement(), code);
    const qsizetype i = l.indexOf(QStringLiteral(" ("));
    return i < 0 ? l : l.left(i);
}

double _n(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    return credits::lireDecimal(json::enTexte(v)).value_or(0.0);
}

QString _montant(const Json &valeur, const QString &devise)
{
    const double v = _n(valeur);
    return Montant::texteDe(v, devise, v == std::floor(v) ? 0 : 2);
}

Json mouvementBailleur(const Json &bailleur, const QString &devise, const QString &note, const QString &orgId,
                       const InfoPaiement &paiement, bool remboursement, double montant)
{
    Json m = Json::object();
    m["id"] = u8(horsligne::nouvelId());
    m["organisation_id"] = u8(orgId);
    m["membre_id"] = nullptr;
    const Json champs = paiement.champs();
    for (auto it = champs.begin(); it != champs.end(); ++it)
        m[it.key()] = it.value();
    m["type"] = remboursement ? "remboursement_bailleur"
                : json::texte(bailleur, "nature") == QLatin1String("pret") ? "pret_recu"
                                                                           : "subvention_recue";
    m["devise_code"] = u8(devise);
    m["montant"] = montant;
    m["fonds_id"] = json::champ(bailleur, "fonds_id");
    const QString uid = Local::utilisateurActuel();
    m["cree_par"] = uid.isEmpty() ? Json() : Json(u8(uid));
    Json details = paiement.details();
    details["bailleur_id"] = json::champ(bailleur, "id");
    details["bailleur"] = json::champ(bailleur, "nom");
    details["motif"] = remboursement ? "Remboursement au bailleur" : "Fonds reçus du bailleur";
    if (!note.trimmed().isEmpty())
        details["note"] = u8(note.trimmed());
    m["details"] = std::move(details);
    m["date_mouvement"] = u8(credits::jour(credits::aujourdhui()));
    return m;
}

} // namespace bailleurs
