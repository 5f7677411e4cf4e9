/*
 * Prepares what the join page sends and shows: the link, the call parameters, the split of the
 * requests and their texts. The lines with a day go through dateFrCourte, which gives an empty
 * text rather than an error for a value it cannot read. A request is waiting or treated, and a
 * treated one reads as refused unless its status says accepted. Nothing is stored between calls.
 */
#include "organisations/adhesion.h"
#include "base/horloge.h"

#include "base/erreurs.h"
#include "team/role_edition.h"
#include "base/url.h"
#include "platform/configuration.h"
#include "team/equipe.h"

#include <QDateTime>

namespace ajout_membres {

QString lienAdhesion(const QString &code, const QString &site)
{
    // Only the code is encoded; the site goes in as given. The code a&b ends the link with
    // g=a%26b.
    return site + QStringLiteral("/adherer/?g=") + url::composant(code);
}

QString lienAdhesion(const QString &code)
{
    return lienAdhesion(code, ConfigurationApp::courante().site);
}

QString dateFrCourte(const Json &valeur)
{
    if (!valeur.is_string())
        return {};
    const std::optional<QDateTime> m = Horloge::lireMoment(qs(valeur.get_ref<const std::string &>()));
    if (!m)
        return {};
    // Converted before the day is taken: 23:30 UTC is already the next day at UTC+1.
    return m->toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace ajout_membres

namespace adhesion {

Json parametresLien(const QString &orgId, const QString &action, const QString &message)
{
    Json p = Json::object();
    p["p_org"] = u8(orgId);
    p["p_action"] = u8(action);
    // The key is left out for other actions, even when message holds something.
    if (action == QLatin1String("message"))
        p["p_message"] = u8(message.trimmed());
    return p;
}

std::optional<Json> lienDe(const Json &reponse)
{
    if (!reponse.is_object())
        return std::nullopt;
    return reponse;
}

Demandes repartir(const Json &lignes)
{
    Demandes d;
    if (!lignes.is_array())
        return d;
    for (const Json &l : lignes) {
        // Only the treated list is capped: 2 waiting and 35 others give 2 and 30, the last 5 being
        // dropped. The order of lignes therefore decides which are kept.
        if (json::texte(l, "statut") == QLatin1String("en_attente"))
            d.attente.push_back(l);
        else if (qsizetype(d.traitees.size()) < kTraiteesMontrees)
            d.traitees.push_back(l);
    }
    return d;
}

QString titreAttente(const Demandes &d)
{
    return QStringLiteral("Demandes en attente (%1)").arg(d.attente.size());
}

QString contactDe(const Json &demande)
{
    QStringList parts;
    for (const char *k : {"telephone", "email"}) {
        const QString v = json::texte(demande, k);
        if (!v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(" · "));
}

QString ligneRecue(const Json &demande)
{
    return QStringLiteral("Reçue le ") + ajout_membres::dateFrCourte(json::champ(demande, "cree_le"));
}

bool estAcceptee(const Json &demande)
{
    return json::texte(demande, "statut") == QLatin1String("acceptee");
}

QString ligneTraitee(const Json &demande)
{
    return (estAcceptee(demande) ? QStringLiteral("Acceptée") : QStringLiteral("Refusée")) + QStringLiteral(" le ")
        + ajout_membres::dateFrCourte(json::champ(demande, "traite_le"));
}

QString messageTraitement(const Json &demande, bool accepter, const Json &reponse)
{
    // reponse is read only for an acceptance.
    if (!accepter)
        return QStringLiteral("Demande refusée.");
    return json::texte(demande, "nom_complet") + QStringLiteral(" est membre n° ")
        + json::valeurTexte(reponse, "numero") + QStringLiteral(".");
}

QString texteInvitation(const QString &nomOrg, const QString &lien)
{
    return QStringLiteral("Bonjour, tu es invité(e) à rejoindre « ") + nomOrg + QStringLiteral(" » sur Nuvra.\n")
        + QStringLiteral("Remplis ta demande ici (nom et téléphone) : ") + lien + QLatin1Char('\n')
        + QStringLiteral("Le groupe l'accepte ensuite. Aucun paiement n'est demandé par ce lien.");
}

} // namespace adhesion
