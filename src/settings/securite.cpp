/*
 * Holds the small decisions behind the security and synchronisation pages: whether a code or an
 * address meets a rule, and how the state of the queue of operations is worded. The functions
 * depend only on their arguments, and on the local time zone where an hour is shown. Values of the
 * wrong JSON type give an empty result instead of an exception.
 */
#include "settings/securite.h"
#include "base/horloge.h"

bool securite::codeValide(const QString &code)
{
    if (code.size() != 4)
        return false;
    // Compared with "0" and "9" rather than tested with isDigit, which would also accept the
    // digits of other scripts.
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString securite::texteRetraitProtection(const QString &libelle)
{
    return QStringLiteral("Tu enlèves la protection de « ") + libelle + QStringLiteral(" ».");
}

QString synchronisation::titreStatut(int enAttente)
{
    if (enAttente != 0)
        return QString::number(enAttente) + QStringLiteral(" opération(s) en attente d'envoi");
    return QStringLiteral("Tout est envoyé au serveur");
}

QString synchronisation::sousTitreStatut(const QDateTime &derniere)
{
    // An invalid date stands for no refresh yet in this run, and must be caught before it is
    // formatted.
    if (!derniere.isValid())
        return QStringLiteral("Dernière mise à jour pas encore pendant cette ouverture");
    return QStringLiteral("Dernière mise à jour à ") + derniere.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString synchronisation::titreRefus(int refusees)
{
    return QString::number(refusees) + QStringLiteral(" opération(s) refusée(s) par le serveur");
}

QString synchronisation::heure(const Json &valeur)
{
    // Tested before get<std::string>, which throws on a null or a number.
    if (!valeur.is_string())
        return {};
    const std::optional<QDateTime> d = Horloge::lireMoment(qs(valeur.get<std::string>()));
    if (!d)
        return {};
    return d->toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
}

QString synchronisation::raison(const Json &operation)
{
    const QString e = json::valeurTexte(operation, "erreur");
    return QStringLiteral("Raison : ") + (e.isEmpty() ? QStringLiteral("inconnue") : e);
}

QString synchronisation::texteStocke(const Json &operation, int plafond)
{
    const Json *t = json::trouver(operation, "texte_stocke");
    if (!t || !t->is_string())
        return {};
    QString texte = qs(t->get_ref<const std::string &>());
    // The cut comes before the zero-width spaces are added below, so plafond counts only the
    // stored text's characters: with 600, a text of 650 keeps 600 and gains "…". The other way
    // round, each comma would count twice.
    if (texte.size() > plafond)
        texte = texte.left(plafond) + QStringLiteral("…");
    // A JSON text has no spaces to wrap at.
    texte.replace(QLatin1Char(','), QStringLiteral(",\u200B"));
    return QStringLiteral("Texte enregistré : ") + texte;
}

Json synchronisation::envoyesAffiches(const Json &envoyes, int plafond)
{
    Json r = Json::array();
    if (!envoyes.is_array())
        return r;
    // Walks from the end because the newest entries are stored last: [a, b, c] with a plafond of 2
    // gives [c, b]. A plafond of 0 gives an empty list.
    for (auto it = envoyes.rbegin(); it != envoyes.rend() && int(r.size()) < plafond; ++it)
        r.push_back(*it);
    return r;
}

bool securite::connexionChiffree(const QString &adresse)
{
    return adresse.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString securite::ligneConnexion(const QString &adresse)
{
    return connexionChiffree(adresse)
        ? QStringLiteral("Connexion chiffrée avec le serveur (HTTPS)")
        : QStringLiteral("Connexion non chiffrée avec le serveur (HTTP) : à réserver à un serveur local");
}
