/*
 * Prepares testers' notices for sending and turns stored ones into display text. On the way out,
 * refusTexte judges the typed text, ligneAvis builds the row and envoyer inserts it; on the way
 * back, lireMiens fetches the user's rows, and titre and sousTitre format each one. Only those two
 * calls reach the backend; the rest works on its arguments and on constant tables.
 */
#include "settings/avis.h"

#include "core/horsligne.h"
#include "core/insertions.h"
#include "core/miseajour.h"
#include "engine/credits.h"
#include "platform/db.h"

namespace avis {

const Libelles &libellesStatutAvis()
{
    static const Libelles l = {
        {QStringLiteral("nouveau"), QStringLiteral("Envoyé")},
        {QStringLiteral("lu"), QStringLiteral("Lu par Velmor")},
        {QStringLiteral("corrige"), QStringLiteral("Corrigé")},
        {QStringLiteral("refuse"), QStringLiteral("Non retenu")},
    };
    return l;
}

QString libelleStatut(const Json &statut)
{
    // A null or any other non-string status gives an empty label, as does a code missing from the
    // table, so callers may pass a row's field unchecked.
    if (!statut.is_string())
        return {};
    const QString code = QString::fromStdString(statut.get<std::string>());
    for (const auto &[c, libelle] : libellesStatutAvis())
        if (c == code)
            return libelle;
    return {};
}

const QStringList &rubriques()
{
    static const QStringList l = {QStringLiteral("Réunions"), QStringLiteral("Membres"), QStringLiteral("Épargne"),
        QStringLiteral("Crédits"), QStringLiteral("Caisse"), QStringLiteral("Rapports et reçus"),
        QStringLiteral("Tontine"), QStringLiteral("Équipe"), QStringLiteral("Installation"), QStringLiteral("Autre")};
    return l;
}

QString plateformeNuvra()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    // Every system other than Windows and macOS is reported as "linux".
    return QStringLiteral("linux");
#endif
}

std::optional<QString> refusTexte(const QString &texte)
{
    // Spaces around the text do not count: " a " trims to one character and is refused, "ok" has
    // two and passes.
    if (texte.trimmed().size() < 2)
        return QStringLiteral("Écris ton avis en quelques mots.");
    return std::nullopt;
}

Json ligneAvis(int note, const QString &rubrique, const QString &texte, bool contact)
{
    Json l = Json::object();
    // Without a rating the key is left out rather than sent as 0.
    if (note > 0)
        l["note"] = note;
    l["rubrique"] = u8(rubrique);
    l["message"] = u8(texte.trimmed());
    l["version"] = MiseAJour::version;
    l["plateforme"] = u8(plateformeNuvra());
    l["contact_ok"] = contact;
    return l;
}

QString messageEchec(const std::exception_ptr &erreur)
{
    return horsligne::echecAppel(QStringLiteral("Avis non envoyé : %1. Il faut une connexion Internet."), erreur);
}

QString titre(const Json &ligne)
{
    QString t = json::valeurTexte(ligne, "rubrique");
    const Json *note = json::trouver(ligne, "note");
    // A stored row may hold a null note, so presence alone is not enough; in both cases the "/5"
    // part is dropped, as in "Crédits · Lu par Velmor".
    if (note && !note->is_null())
        t += QStringLiteral(" · ") + json::valeurTexte(ligne, "note") + QStringLiteral("/5");
    const Json *statut = json::trouver(ligne, "statut");
    return t + QStringLiteral(" · ") + libelleStatut(statut ? *statut : Json());
}

QString sousTitre(const Json &ligne)
{
    QString t = credits::dateFr(json::valeurTexte(ligne, "cree_le")) + QStringLiteral(" · ")
        + json::valeurTexte(ligne, "message");
    const QString reponse = json::valeurTexte(ligne, "reponse");
    if (!reponse.isEmpty())
        t += QStringLiteral("\nRéponse de Velmor : ") + reponse;
    return t;
}

} // namespace avis

namespace avis {

QCoro::Task<Json> lireMiens(QString utilisateur)
{
    // The columns selected are the ones titre and sousTitre read; a new field shown there must be
    // added here too. The false asks for descending order, so the limit keeps the newest rows.
    return appli::db()
        .table(QStringLiteral("avis_testeurs"))
        .select(QStringLiteral("note, rubrique, message, statut, reponse, cree_le"))
        .eq(QStringLiteral("user_id"), u8(utilisateur))
        .order(QStringLiteral("cree_le"), false)
        .limit(50)
        .executer();
}

QCoro::Task<Json> envoyer(Json ligne)
{
    return insertions::inserer(QStringLiteral("avis_testeurs"), std::move(ligne));
}

} // namespace avis
