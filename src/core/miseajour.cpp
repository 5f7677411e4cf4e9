#include "core/miseajour.h"

#include "core/horsligne.h"
#include "platform/configuration.h"
#include "platform/db.h"

#include <QUrl>

bool MiseAJour::disponible()
{
    const Json &r = info.valeur();
    if (!r.is_object())
        return false;
    // A missing build, or one that does not read as a number, counts as 0.
    return json::nombre(r, "build", 0) > build;
}

namespace {
QCoro::Task<Json> lireVersion()
{
    return appli::db()
        .table(QStringLiteral("version_app"))
        .select(QStringLiteral("version, build, message, lien, obligatoire"))
        .eq(QStringLiteral("id"), 1)
        .executer();
}
} // namespace

QCoro::Task<> MiseAJour::verifier()
{
    try {
        std::function<QCoro::Task<Json>()> lecture = &lireVersion;
        auto tache = Local::net<Json>(std::move(lecture));
        const Json lignes = co_await std::move(tache);
        if (lignes.is_array() && !lignes.empty() && lignes[0].is_object())
            info.definir(lignes[0]);
    } catch (...) {
        // No network, no table, no row: no banner.
    }
}

QString MiseAJour::texte()
{
    const Json &r = info.valeur();
    QString t = QStringLiteral("Mise à jour disponible : Nuvra v") + json::texte(r, "version");
    const QString message = json::texte(r, "message").trimmed();
    if (!message.isEmpty())
        t += QLatin1Char('\n') + message;
    return t + QStringLiteral("\nTouche ici pour la télécharger.");
}

QString MiseAJour::lien()
{
    const Json &r = info.valeur();
    const QString lien = json::texte(r, "lien").trimmed();
    // Only a web address is handed to the system: a published link of any
    // other kind (a file, a program, a script) could run something here.
    const QUrl url(lien, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!lien.isEmpty() && url.isValid() && (schema == QLatin1String("http") || schema == QLatin1String("https"))
        && !url.host().isEmpty())
        return lien;
    return ConfigurationApp::courante().pageTelechargement();
}
