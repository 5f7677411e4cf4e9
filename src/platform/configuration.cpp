/*
 * Assembles the application's settings in layers: built-in defaults, then the settings document,
 * then environment variables. depuis() applies the first two and lire() adds the third. definir()
 * stores a result as the settings in force and passes its channels on; courante() does this with
 * lire() on first use. The link helpers rely on base addresses having no trailing slash.
 */
#include "platform/configuration.h"

#include "platform/backend.h"

#include <QRegularExpression>
#include <optional>

namespace {

// Each contact channel with its file key.
struct Champ
{
    const char *cle;
    QString contact::Canaux::*membre;
};

// Drives both sources: "email" is the key under "contact" in the document and, in capitals, the
// end of NUVRA_CONTACT_EMAIL. A new channel needs a row here to be read from either.
const Champ kChamps[] = {
    {"nom", &contact::Canaux::nom},
    {"email", &contact::Canaux::email},
    {"telephone1", &contact::Canaux::telephone1},
    {"telephone2", &contact::Canaux::telephone2},
    {"site", &contact::Canaux::site},
    {"facebook", &contact::Canaux::facebook},
    {"facebook_lien", &contact::Canaux::facebookLien},
    {"tiktok", &contact::Canaux::tiktok},
    {"tiktok_lien", &contact::Canaux::tiktokLien},
    {"instagram", &contact::Canaux::instagram},
    {"instagram_lien", &contact::Canaux::instagramLien},
};

QString sansBarreFinale(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// A missing or non-string value leaves cible, and so its default, untouched; an empty string does
// replace it.
void prendre(QString &cible, const Json &doc, const char *cle)
{
    if (const Json *v = json::trouver(doc, cle); v && v->is_string())
        cible = json::commeTexte(*v).trimmed();
}

// A variable that is set but empty still overrides the file's value.
void prendreEnv(QString &cible, const char *variable)
{
    if (qEnvironmentVariableIsSet(variable))
        cible = qEnvironmentVariable(variable).trimmed();
}

std::optional<ConfigurationApp> &enVigueurConfiguration()
{
    static std::optional<ConfigurationApp> c;
    return c;
}

} // namespace

ConfigurationApp ConfigurationApp::depuis(const Json &document)
{
    ConfigurationApp c;
    prendre(c.site, document, "site");
    prendre(c.partageMessagerie, document, "partage_messagerie");
    prendre(c.taux, document, "taux");
    const Json contact = json::carte(document, "contact");
    for (const Champ &champ : kChamps)
        prendre(c.canaux.*champ.membre, contact, champ.cle);
    c.site = sansBarreFinale(c.site);
    c.partageMessagerie = sansBarreFinale(c.partageMessagerie);
    return c;
}

ConfigurationApp ConfigurationApp::lire()
{
    ConfigurationApp c = depuis(ReglagesBackend::document());
    prendreEnv(c.site, "NUVRA_SITE_URL");
    prendreEnv(c.partageMessagerie, "NUVRA_PARTAGE_URL");
    for (const Champ &champ : kChamps) {
        const QByteArray variable = QByteArray("NUVRA_CONTACT_") + QByteArray(champ.cle).toUpper();
        prendreEnv(c.canaux.*champ.membre, variable.constData());
    }
    // Repeated after depuis() because the environment may have brought slashes back; it must also
    // precede the copy into the site channel.
    c.site = sansBarreFinale(c.site);
    c.partageMessagerie = sansBarreFinale(c.partageMessagerie);
    // The web site channel shows the maker's site unless told otherwise.
    if (c.canaux.site.isEmpty())
        c.canaux.site = c.site;
    return c;
}

const ConfigurationApp &ConfigurationApp::courante()
{
    // Goes through definir() rather than storing directly, so the contact module receives the
    // channels too.
    if (!enVigueurConfiguration())
        definir(lire());
    return *enVigueurConfiguration();
}

void ConfigurationApp::definir(const ConfigurationApp &c)
{
    enVigueurConfiguration() = c;
    contact::definirCanaux(c.canaux);
}

QString ConfigurationApp::pageTelechargement() const
{
    return site.isEmpty() ? QString() : site + QStringLiteral("/telecharger/");
}

QString ConfigurationApp::lienMessagerie(const QString &numero) const
{
    // "+1 (555) 010-0000" becomes "15550100000", appended to the share address after a slash.
    QString chiffres = numero;
    chiffres.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return partageMessagerie + QLatin1Char('/') + chiffres;
}
