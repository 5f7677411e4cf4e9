#pragma once
// The application's settings beyond the backend's address and key: the base
// address of the maker's web site, the messaging service's share address and
// the maker's contact channels. Read from the same settings file as the
// backend client's (ReglagesBackend::cheminFichier), then from environment
// variables, over the defaults below.
//
// File keys: "site", "partage_messagerie", "taux" (the exchange-rate
// service), and "contact": {"nom", "email", "telephone1", "telephone2",
// "site", "facebook", "facebook_lien", "tiktok", "tiktok_lien", "instagram",
// "instagram_lien"}. Variables: NUVRA_SITE_URL, NUVRA_PARTAGE_URL and
// NUVRA_CONTACT_<KEY> (NUVRA_CONTACT_EMAIL, NUVRA_CONTACT_TELEPHONE1 …).

#include "base/contact.h"
#include "base/json.h"

#include <QString>

struct ConfigurationApp
{
    QString site; // e.g. "https://example.org", no trailing "/"
    QString partageMessagerie = QStringLiteral("https://wa.me"); // no trailing "/"
    QString taux; // empty: the currency module's own default
    contact::Canaux canaux;

    static ConfigurationApp lire();
    static ConfigurationApp depuis(const Json &document); // without the environment
    // The settings in force (those of lire() until definir()).
    static const ConfigurationApp &courante();
    // Installs c, and hands the contact channels to the contact module.
    static void definir(const ConfigurationApp &c);

    // The download page of the maker's site; empty without a site.
    QString pageTelechargement() const;
    // The messaging link of a phone number: share address, "/", its digits.
    QString lienMessagerie(const QString &numero) const;
};
