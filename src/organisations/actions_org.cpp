/*
 * Holds the rules behind the actions on a whole organisation: which rows a user sees, the check
 * and message of the confirmation, the trash mark, and the fields a rename writes. The functions
 * keep no state and return values for the caller to send or show. The local rename fields extend
 * the server ones, so nom and variante are written alike in both.
 */
#include "organisations/actions_org.h"

#include "base/erreurs.h"
#include "team/role_edition.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "organisations/verification.h"

namespace organisations {

QList<LigneActions> lignesActions(const Json &org)
{
    if (equipe::peut(org, QStringLiteral("gerer_org")))
        return {LigneActions::Ouvrir, LigneActions::Modifier, LigneActions::Corbeille};
    return {LigneActions::Ouvrir, LigneActions::Role};
}

bool nomConfirme(const QString &tape, const QString &nom)
{
    return tape.trimmed().toLower() == nom.trimmed().toLower();
}

QString messageConfirmation(const std::exception_ptr &erreur)
{
    // Without its first letter the word matches both "Invalid" and "invalid".
    if (texteErreur(erreur).contains(QLatin1String("nvalid")))
        return QStringLiteral("Mot de passe incorrect. Rien n'a été fait.");
    return horsligne::lisible(erreur);
}

QString marqueCorbeille(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

Json champsCorbeille(const QDateTime &moment)
{
    Json c = Json::object();
    c["supprimee_le"] = u8(marqueCorbeille(moment));
    return c;
}

Json champsRestauration()
{
    Json c = Json::object();
    // An explicit null clears the mark; a missing key would say nothing about it.
    c["supprimee_le"] = nullptr;
    return c;
}

std::optional<QString> logoDe(const Json &org)
{
    const Json &l = json::champ(org, "logo");
    if (l.is_string() && !l.get_ref<const std::string &>().empty())
        return qs(l.get_ref<const std::string &>());
    return std::nullopt;
}

bool logoChange(const Json &org, const std::optional<QString> &logo)
{
    return logoDe(org).value_or(QString()) != logo.value_or(QString());
}

Json cfgAvecLogo(Json cfg, const std::optional<QString> &logo)
{
    // erase by key throws on a value that is not an object, so anything else is replaced by an
    // empty one.
    if (!cfg.is_object())
        cfg = Json::object();
    if (logo && !logo->isEmpty())
        cfg["logo"] = u8(*logo);
    else
        cfg.erase("logo");
    return cfg;
}

std::optional<QString> refusRenommage(const QString &nom)
{
    return verification::refusNom(nom, QStringLiteral("Le nom est obligatoire."));
}

Json champsServeurRenommage(const QString &nom, const QString &variante)
{
    Json c = Json::object();
    c["nom"] = u8(nom);
    c["variante"] = variante.isEmpty() ? Json() : Json(u8(variante));
    return c;
}

Json champsLocauxRenommage(const QString &nom, const QString &variante, const std::optional<QString> &logo)
{
    Json c = champsServeurRenommage(nom, variante);
    c["logo"] = logo ? Json(u8(*logo)) : Json();
    return c;
}

QString ligneCorbeille(const Json &org)
{
    const QString marque = json::texte(org, "supprimee_le");
    // The first ten characters of the mark are its year, month and day; a shorter text is passed
    // on as null.
    return QStringLiteral("Mise à la corbeille le ")
        + (marque.size() < 10 ? credits::dateFr(Json()) : credits::dateFr(marque.left(10)));
}

bool actionsCorbeille(const Json &org)
{
    return equipe::peut(org, QStringLiteral("gerer_org"));
}

} // namespace organisations
