#include "core/operations.h"

#include "core/horsligne.h"

namespace operations {

namespace {

QString nombreDe(const Json &m, std::string_view cle)
{
    const Json *v = json::trouver(m, cle);
    return QString::number(v && v->is_array() ? v->size() : 0);
}

Json base(const char *code, const QString &org)
{
    Json op = Json::object();
    op["type"] = code;
    op["org"] = u8(org);
    return op;
}

Json listeAvecIds(Json lignes)
{
    if (!lignes.is_array())
        return Json::array();
    for (Json &l : lignes)
        if (l.is_object())
            l = avecId(std::move(l));
    return lignes;
}

} // namespace

const QList<Type> &types()
{
    static const QList<Type> t = {
        {"membre", {QStringLiteral("membre")}, {}},
        {"membre_maj", {}, {}},
        {"reunion", {QStringLiteral("reunion")}, {QStringLiteral("mouvements")}},
        {"credit", {QStringLiteral("credit"), QStringLiteral("mouvement")}, {}},
        {"remboursement", {}, {QStringLiteral("mouvements")}},
        {"mouvements", {}, {QStringLiteral("mouvements")}},
        {"org_config", {}, {}},
        {"org_maj", {}, {}},
        {"comptage", {QStringLiteral("comptage")}, {}},
        {"caisse", {QStringLiteral("caisse")}, {}},
        {"taux", {QStringLiteral("taux")}, {}},
        {"devise_org", {}, {}},
        {"recus", {}, {QStringLiteral("recus")}},
        {"recu", {QStringLiteral("recu")}, {}},
        {"preuve", {QStringLiteral("preuve")}, {}},
        {"validation", {QStringLiteral("validation")}, {}},
        {"ecriture", {QStringLiteral("ecriture")}, {}},
    };
    return t;
}

const Type *type(const QString &code)
{
    for (const Type &t : types())
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

QString libelle(const Json &op)
{
    const Json *t = json::trouver(op, "type");
    if (!t || t->is_null())
        return QStringLiteral("Opération");
    const QString type = json::enTexte(*t);
    if (type == QLatin1String("membre"))
        return QStringLiteral("Nouveau membre : ") + json::valeurTexte(json::carte(op, "membre"), "nom_complet");
    if (type == QLatin1String("membre_maj"))
        return QStringLiteral("Modification d'un membre");
    if (type == QLatin1String("reunion"))
        return QStringLiteral("Réunion du ") + json::valeurTexte(json::carte(op, "reunion"), "date_reunion") + QStringLiteral(" · ")
            + nombreDe(op, "mouvements") + QStringLiteral(" opération(s), ") + nombreDe(op, "presences")
            + QStringLiteral(" présence(s)");
    if (type == QLatin1String("credit"))
        return QStringLiteral("Crédit accordé");
    if (type == QLatin1String("remboursement"))
        return QStringLiteral("Remboursement de crédit");
    if (type == QLatin1String("mouvements"))
        return nombreDe(op, "mouvements") + QStringLiteral(" opération(s) de caisse ou d'annulation");
    if (type == QLatin1String("org_config"))
        return QStringLiteral("Réglages de l'organisation");
    if (type == QLatin1String("org_maj"))
        return QStringLiteral("Nom ou logo de l'organisation");
    if (type == QLatin1String("comptage"))
        return QStringLiteral("Contrôle de caisse");
    if (type == QLatin1String("caisse"))
        return QStringLiteral("Nouvelle caisse");
    if (type == QLatin1String("taux"))
        return QStringLiteral("Taux de change");
    if (type == QLatin1String("devise_org"))
        return QStringLiteral("Devise ajoutée");
    if (type == QLatin1String("recus"))
        return nombreDe(op, "recus") + QStringLiteral(" reçu(s) archivé(s)");
    if (type == QLatin1String("recu"))
        return QStringLiteral("Envoi d'un reçu");
    if (type == QLatin1String("preuve"))
        return QStringLiteral("Preuve de paiement (réf. ") + json::valeurTexte(json::carte(op, "preuve"), "reference") + QLatin1Char(')');
    if (type == QLatin1String("validation")) {
        const Json v = json::carte(op, "validation");
        return QStringLiteral("Demande de validation (") + json::valeurTexte(v, "montant") + QLatin1Char(' ')
            + json::valeurTexte(v, "devise_code") + QLatin1Char(')');
    }
    if (type == QLatin1String("ecriture"))
        return QStringLiteral("Écriture comptable : ") + json::valeurTexte(json::carte(op, "ecriture"), "libelle");
    return type;
}

Json avecId(Json ligne)
{
    if (!ligne.is_object())
        ligne = Json::object();
    const Json *id = json::trouver(ligne, "id");
    if (!id || id->is_null() || (id->is_string() && id->get_ref<const std::string &>().empty()))
        ligne["id"] = u8(horsligne::nouvelId());
    return ligne;
}

Json membre(const QString &org, Json ligne)
{
    ligne = avecId(std::move(ligne));
    if (json::estNul(ligne, "organisation_id"))
        ligne["organisation_id"] = u8(org);
    Json op = base("membre", org);
    op["membre"] = std::move(ligne);
    return op;
}

Json membreMaj(const QString &org, const QString &membreId, Json champs)
{
    Json op = base("membre_maj", org);
    op["id"] = u8(membreId);
    op["champs"] = champs.is_object() ? std::move(champs) : Json::object();
    return op;
}

Json reunion(const QString &org, Json r, Json presences, Json mvts)
{
    Json op = base("reunion", org);
    op["reunion"] = avecId(std::move(r));
    // Attendance rows are keyed by meeting and member: sending them again
    // updates the same rows.
    op["presences"] = presences.is_array() ? std::move(presences) : Json::array();
    op["mouvements"] = listeAvecIds(std::move(mvts));
    return op;
}

Json mouvements(const QString &org, Json lignes)
{
    Json op = base("mouvements", org);
    op["mouvements"] = listeAvecIds(std::move(lignes));
    return op;
}

Json credit(const QString &org, Json c, Json mouvement)
{
    Json op = base("credit", org);
    op["credit"] = avecId(std::move(c));
    if (mouvement.is_object())
        op["mouvement"] = avecId(std::move(mouvement));
    return op;
}

Json remboursement(const QString &org, const QString &creditId, Json mvts, bool solde)
{
    Json op = base("remboursement", org);
    op["credit_id"] = u8(creditId);
    op["mouvements"] = listeAvecIds(std::move(mvts));
    op["solde"] = solde;
    return op;
}

Json orgConfig(const QString &org, Json cfg)
{
    Json op = base("org_config", org);
    op["cfg"] = cfg.is_object() ? std::move(cfg) : Json::object();
    return op;
}

Json orgMaj(const QString &org, Json champs)
{
    Json op = base("org_maj", org);
    op["champs"] = champs.is_object() ? std::move(champs) : Json::object();
    return op;
}

Json comptage(const QString &org, Json ligne)
{
    Json op = base("comptage", org);
    op["comptage"] = avecId(std::move(ligne));
    return op;
}

Json caisse(const QString &org, Json ligne)
{
    Json op = base("caisse", org);
    op["caisse"] = avecId(std::move(ligne));
    return op;
}

Json taux(const QString &org, Json ligne)
{
    Json op = base("taux", org);
    op["taux"] = avecId(std::move(ligne));
    return op;
}

Json deviseOrg(const QString &org, const QString &devise)
{
    Json op = base("devise_org", org);
    op["devise"] = u8(devise);
    return op;
}

Json recus(const QString &org, Json lignes)
{
    Json op = base("recus", org);
    op["recus"] = listeAvecIds(std::move(lignes));
    return op;
}

Json recu(const QString &org, Json ligne)
{
    Json op = base("recu", org);
    op["recu"] = avecId(std::move(ligne));
    return op;
}

Json preuve(const QString &org, Json ligne)
{
    Json op = base("preuve", org);
    op["preuve"] = avecId(std::move(ligne));
    return op;
}

Json validation(const QString &org, Json ligne)
{
    Json op = base("validation", org);
    op["validation"] = avecId(std::move(ligne));
    return op;
}

Json ecriture(const QString &org, Json ligne)
{
    Json op = base("ecriture", org);
    op["ecriture"] = avecId(std::move(ligne));
    return op;
}

} // namespace operations
