#pragma once
// Texts handed to a person outside the application: the phone number in the
// international form the messaging and SMS links need, the links of the send
// dialog, the invitation's web address and the invitation text in its three
// forms. Plain values only: the dialogs that show them are in team/ui.

#include <QString>
#include <optional>

namespace equipe {

// The digits of a phone number in international form, with indicatif (digits,
// no "+") for a national number; none when fewer than 8 digits remain.
std::optional<QString> numeroInternational(
    const std::optional<QString> &telephone, const QString &indicatif = QStringLiteral("243"));

// The browser version of the application on the maker's site: "<site>/app/".
QString adressePortail();
// The invitation's address: the portal, "?i=" and the link value encoded as
// a query component (the code is never part of it).
QString lienInvitation(const QString &valeur);

// The links of the send dialog. The message (and the subject) go in encoded;
// without a number the link has no recipient.
QString lienMessagerie(const std::optional<QString> &numero, const QString &message);
QString lienSms(const std::optional<QString> &numero, const QString &message);
QString lienCourriel(const QString &sujet, const QString &message);
// The e-mail subject: sujet when given, else "Invitation Nuvra · " and nom.
QString sujetCourriel(const std::optional<QString> &sujet, const QString &nom);

// An invitation as it is shown and sent.
struct Invitation
{
    QString orgNom = {};
    QString nom = {};
    QString role = {}; // the role's label
    QString code = {};
    std::optional<QString> url = {}; // lienInvitation of the link value; none without one
    std::optional<int> jours = {}; // days of access; none: no limit
    int validite = 7; // days the code stays good
};

// The muted line of the invitation dialog: the role, the days of access, the
// validity of the code for one device.
QString ligneInvitation(const Invitation &inv);
// The text sent: the code-only form without a URL, else the link-only form
// with seulementLien, else the link-and-code form. signataire: who invites.
QString texteInvitation(const Invitation &inv, const QString &signataire, bool seulementLien);
// The subject the invitation text travels with.
QString sujetInvitation(const QString &orgNom);

} // namespace equipe
