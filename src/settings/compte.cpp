/*
 * Holds the checks, messages and backend calls behind the account page. The first functions are
 * plain rules on typed text, errors and key names; the coroutines wrap each backend request in
 * Local::net with a time limit and let failures propagate to the caller. Deletion has two separate
 * halves, the server call and the local erasing, and neither starts the other: the caller must
 * await the server's success before wiping the device, or a refused deletion would still cost the
 * local data.
 */
#include "settings/compte.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/insertions.h"
#include "platform/db.h"
#include "platform/preferences.h"

std::optional<QString> compte::nomValide(const QString &saisi)
{
    // Only the ends are trimmed, inner spaces stay; a name made of spaces alone becomes empty and
    // gives none.
    const QString nom = saisi.trimmed();
    if (nom.isEmpty())
        return std::nullopt;
    return nom;
}

QString compte::erreurMotDePasse(const QString &nouveau, const QString &repete)
{
    // Length is tested first, so a short password that also differs from its repeat gets the
    // length message. Nothing is trimmed: spaces count as characters.
    if (nouveau.size() < 8)
        return QStringLiteral("Le mot de passe doit avoir au moins 8 caractères.");
    if (nouveau != repete)
        return QStringLiteral("Les deux mots de passe ne sont pas identiques.");
    return {};
}

bool compte::confirmationValide(const QString &saisi)
{
    // Case and outer spaces are forgiven, so " supprimer " passes; a space inside the word does
    // not.
    return saisi.trimmed().toUpper() == QLatin1String("SUPPRIMER");
}

QString compte::texteSuppression()
{
    return QStringLiteral("• Effacés pour toujours : ton nom, ton e-mail, ton téléphone, tes accès aux équipes et tes "
                          "avis. Tu ne pourras plus te connecter.\n"
                          "• Gardés : les opérations que tu as enregistrées pour les groupes (épargne, crédits, "
                          "caisse). Elles appartiennent aux groupes et restent, sans ton nom.\n"
                          "• Si tu es propriétaire d'une organisation, supprime-la d'abord ou demande à Velmor d'en "
                          "transférer la propriété.");
}

QString compte::avertissementSuppression(int enAttente)
{
    if (enAttente < 1)
        return {};
    return QStringLiteral("Attention : %1 opération(s) ne sont pas encore envoyées. Elles seront perdues.")
        .arg(enAttente);
}

QString compte::messageEchecSuppression(const std::exception_ptr &erreur, const QString &pageSuppression)
{
    QString texte;
    // Rethrowing is the only way to learn the type behind an exception_ptr. The text gathered here
    // serves only to recognise a missing procedure; the sentence shown otherwise is made from the
    // original exception. An unknown type leaves the text empty.
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurBackend &e) {
        texte = e.code() + QLatin1Char(' ') + e.message();
    } catch (const Erreur &e) {
        texte = e.texte();
    } catch (const std::exception &e) {
        texte = QString::fromUtf8(e.what());
    } catch (...) {}
    // Any missing name: an older server may say so without naming it.
    if (horsligne::procedureAbsente(texte, {}))
        return QStringLiteral("Suppression pas encore possible depuis l'application. Demande-la sur ")
            + pageSuppression;
    return horsligne::lisible(erreur);
}

QStringList compte::clesDuCompte(const QStringList &cles)
{
    // Device keys that carry neither the "pref_" nor the "pin_" prefix. A new device setting needs
    // one of those prefixes or an entry here, otherwise it is erased with the account: from
    // "pref_x", "appareil_id" and "y", only "y" is returned for removal.
    static const QStringList appareil = {
        QStringLiteral("appareil_id"),
        QStringLiteral("rubriques_verrouillees"),
        QStringLiteral("echecs_v13"),
        QStringLiteral("equipe_protegee_v17"),
        QStringLiteral("session_backend"),
    };
    QStringList r;
    for (const QString &cle : cles)
        if (!cle.startsWith(QLatin1String("pref_")) && !cle.startsWith(QLatin1String("pin_"))
            && !appareil.contains(cle))
            r << cle;
    return r;
}

namespace {

QCoro::Task<Utilisateur> majNom(QString nom)
{
    ChangementsUtilisateur c;
    c.metadonnees = Json{{"nom", u8(nom)}};
    return appli::db().modifierUtilisateur(std::move(c));
}

QCoro::Task<Json> upsertProfil(QString nom)
{
    Json ligne = Json::object();
    // The row's id is the current user's, so the upsert creates that user's profile when there is
    // none and updates it otherwise.
    ligne["id"] = u8(Local::utilisateurActuel());
    ligne["nom_complet"] = u8(nom);
    insertions::exiger(QStringLiteral("profils"), ligne);
    auto t = appli::db().table(QStringLiteral("profils")).upsert(ligne).executer();
    co_return co_await std::move(t);
}

QCoro::Task<Utilisateur> majMotDePasse(QString motDePasse)
{
    ChangementsUtilisateur c;
    c.motDePasse = std::move(motDePasse);
    return appli::db().modifierUtilisateur(std::move(c));
}

Json parametresSuppression()
{
    // The procedure receives this fixed word, not what the user typed, so confirmationValide has
    // to be checked before the call.
    return Json{{"p_confirmation", "SUPPRIMER"}};
}

QCoro::Task<Json> appelSuppression()
{
    return appli::db().rpc(QStringLiteral("supprimer_mon_compte"), parametresSuppression());
}

} // namespace

QCoro::Task<> compte::enregistrerNom(QString nom)
{
    // The name is captured by value, so the callable holds its own copy and can build a fresh
    // request whenever it is invoked.
    std::function<QCoro::Task<Utilisateur>()> metadonnees = [nom] { return majNom(nom); };
    auto etape1 = Local::net<Utilisateur>(std::move(metadonnees), 15);
    co_await std::move(etape1);
    // Reached only once the metadata is saved. If this step fails, the metadata already holds the
    // new name; saving again writes both places with the same value.
    std::function<QCoro::Task<Json>()> profil = [nom] { return upsertProfil(nom); };
    auto etape2 = Local::net<Json>(std::move(profil), 15);
    co_await std::move(etape2);
}

QCoro::Task<> compte::changerMotDePasse(QString motDePasse)
{
    std::function<QCoro::Task<Utilisateur>()> appel = [motDePasse] { return majMotDePasse(motDePasse); };
    auto changement = Local::net<Utilisateur>(std::move(appel), 15);
    co_await std::move(changement);
}

QCoro::Task<> compte::supprimerSurServeur()
{
    auto appel = Local::net<Json>(&appelSuppression, 30);
    co_await std::move(appel);
}

QCoro::Task<> compte::effacerDonneesLocales()
{
    // The store's erasing comes first, and if it throws, the loop below is not reached and the
    // keys remain.
    auto effacement = Local::toutEffacer();
    co_await std::move(effacement);
    auto &p = Preferences::instance();
    // The loop walks a separate list built beforehand, so removing keys from the preferences does
    // not disturb it.
    for (const QString &cle : clesDuCompte(p.cles())) {
        try {
            p.retirer(cle);
        } catch (...) {
            // A key the store cannot remove now stays; the others still go.
        }
        // Runs even when the removal above failed, so Local is told to forget every key of the
        // account.
        Local::oublierCle(cle);
    }
}
