/*
 * Composes the short texts of the settings screen from the signed-in user, the preferences and the
 * application's configuration, and asks the backend whether the account belongs to the maker's
 * staff. The text functions return plain strings and change nothing. The staff check goes through
 * estAdminVelmor, which runs appelAdmin under a time limit and passes the answer to reponseAdmin.
 */
#include "settings/parametres.h"

#include "core/horsligne.h"
#include "core/miseajour.h"
#include "platform/preferences_app.h"
#include "platform/configuration.h"
#include "platform/db.h"

QString parametres::nomUtilisateur(const std::optional<Utilisateur> &u)
{
    if (!u)
        return {};
    return json::valeurTexte(u->metadonnees, "nom");
}

QString parametres::nomUtilisateur()
{
    return nomUtilisateur(appli::db().utilisateur());
}

QString parametres::initiale(const QString &nom)
{
    // The empty name is handled first, as left(1) would give an empty letter: "nora" gives "N", ""
    // gives "?".
    return nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper();
}

QString parametres::resumeAffichage(const QString &theme, double police, bool animations)
{
    return QStringLiteral("Thème ") + Pref::libelleTheme(theme) + QStringLiteral(" · texte ")
        + Pref::libelleTaille(police) + QStringLiteral(" · animations ")
        + (animations ? QStringLiteral("oui") : QStringLiteral("non"));
}

QString parametres::texteDeconnexion(int enAttente, bool anonyme)
{
    // The order matters: an invitation account with 3 operations waiting sees only the warning
    // about those 3, not the one about needing a new code.
    if (enAttente > 0)
        return QStringLiteral("Attention : %1 opération(s) ne sont pas encore envoyées au serveur. Elles restent "
                              "gardées sur ce téléphone et partiront à la prochaine connexion.")
            .arg(enAttente);
    if (anonyme)
        return QStringLiteral("Ton accès vient d'un code d'invitation : après la déconnexion, il te faudra un NOUVEAU "
                              "code du propriétaire de l'organisation.");
    return QStringLiteral("Tu devras entrer ton e-mail et ton mot de passe pour revenir.");
}

QString parametres::versionCourte()
{
    return QStringLiteral("Nuvra v%1 · Velmor").arg(QString::fromLatin1(MiseAJour::version));
}

QString parametres::versionLongue()
{
    return QStringLiteral("Version %1 (construction %2)")
        .arg(QString::fromLatin1(MiseAJour::version))
        .arg(MiseAJour::build);
}

QString parametres::pageSuppression()
{
    const QString site = ConfigurationApp::courante().site;
    // Without a site the result stays empty, since the path alone would look like a usable address
    // to a caller testing isEmpty.
    return site.isEmpty() ? QString() : site + QStringLiteral("/supprimer-compte/");
}

QString parametres::pageTelechargement()
{
    return ConfigurationApp::courante().pageTelechargement();
}

bool admin::reponseAdmin(const Json &reponse)
{
    // The type is tested first because get<bool> throws on a null, a number or a text.
    return reponse.is_boolean() && reponse.get<bool>();
}

namespace {
QCoro::Task<Json> appelAdmin()
{
    return appli::db().rpc(QStringLiteral("est_admin_velmor"));
}
} // namespace

QCoro::Task<bool> admin::estAdminVelmor()
{
    // Fail closed: the maker's console must never open on a doubt.
    try {
        // The await stays inside the try, so a failure of the call ends in the catch below as
        // well.
        auto appel = Local::net<Json>(&appelAdmin, 10);
        const Json r = co_await std::move(appel);
        co_return reponseAdmin(r);
    } catch (...) {
        co_return false;
    }
}
