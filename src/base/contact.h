#pragma once
// The maker's contact channels, as the footer, the receipts and the contact
// page show them. The values belong to the maker's branding: they are
// settings of the application, empty until the application sets them.

#include <QString>

namespace contact {

struct Canaux
{
    QString nom = QStringLiteral("Velmor");
    QString email = {};
    QString telephone1 = {};
    QString telephone2 = {};
    QString site = {}; // host name, or an address beginning with "http"
    // Social pages: the name or handle shown, and the address opened.
    QString facebook = {};
    QString facebookLien = {};
    QString tiktok = {};
    QString tiktokLien = {};
    QString instagram = {};
    QString instagramLien = {};
};

const Canaux &canaux();
void definirCanaux(const Canaux &canaux);

// The e-mail address, the web site's host name, the first and the second
// phone number, the empty ones left out, joined with " · ".
QString contactLigne();

} // namespace contact
