#include "cash/journal.h"
#include "base/libelles.h"

namespace journal {

const QList<QPair<QString, QString>> &libellesTypes()
{
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("epargne"), QStringLiteral("Épargne")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait")},
        {QStringLiteral("solidarite"), QStringLiteral("Solidarité")},
        {QStringLiteral("sanction"), QStringLiteral("Sanction payée")},
        {QStringLiteral("amende_due"), QStringLiteral("Amende à payer")},
        {QStringLiteral("amende_annulee"), QStringLiteral("Amende annulée")},
        {QStringLiteral("penalite"), QStringLiteral("Pénalité de retard")},
        {QStringLiteral("depense"), QStringLiteral("Dépense")},
        {QStringLiteral("decaissement_credit"), QStringLiteral("Crédit accordé")},
        {QStringLiteral("remboursement_capital"), QStringLiteral("Remboursement du capital")},
        {QStringLiteral("remboursement_interet"), QStringLiteral("Remboursement des intérêts")},
        {QStringLiteral("interet_retard"), QStringLiteral("Intérêt de retard")},
        {QStringLiteral("pret_recu"), QStringLiteral("Prêt reçu")},
        {QStringLiteral("subvention_recue"), QStringLiteral("Fonds reçu d'un bailleur")},
        {QStringLiteral("remboursement_bailleur"), QStringLiteral("Remboursement au bailleur")},
        {QStringLiteral("cotisation_tontine"), QStringLiteral("Cotisation de tontine")},
        {QStringLiteral("versement_tontine"), QStringLiteral("Cagnotte de tontine versée")},
        {QStringLiteral("transfert_sortie"), QStringLiteral("Transfert (sortie)")},
        {QStringLiteral("transfert_entree"), QStringLiteral("Transfert (entrée)")},
        {QStringLiteral("apport_capital"), QStringLiteral("Apport du créancier")},
        {QStringLiteral("retrait_capital"), QStringLiteral("Retrait du créancier")},
        {QStringLiteral("frais_credit"), QStringLiteral("Frais de dossier")},
        {QStringLiteral("annulation"), QStringLiteral("Demande d'annulation")},
        {QStringLiteral("validation"), QStringLiteral("Validation")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

QString libelleType(const QString &type)
{
    return libelleDe(libellesTypes(), type);
}

Json _det(const Json &ligne)
{
    const Json *d = json::trouver(ligne, "details");
    return d && d->is_object() ? *d : Json::object();
}

QString _libelle(const Json &ligne)
{
    const QString type = json::valeurTexte(ligne, "type");
    // Details that are not a map have no keys: every lookup below is null.
    const Json &det = json::champ(ligne, "details");
    if (type == u"annulation")
        return QStringLiteral("Demande d'annulation");
    if (type == u"validation")
        return json::estNul(det, "refuse") ? QStringLiteral("Annulation validée") : QStringLiteral("Annulation refusée");
    if (!json::estNul(det, "categorie"))
        return json::valeurTexte(det, "categorie");
    if (!json::estNul(det, "motif"))
        return json::valeurTexte(det, "motif");
    const QString libelle = libelleType(type);
    return libelle.isEmpty() ? type : libelle;
}

} // namespace journal
