/*
 * Builds the French texts and links used to send someone an invitation. An Invitation is turned
 * into a message by texteInvitation, and that message is then passed, with an optional number from
 * numeroInternational, to the function for the chosen channel. The link functions encode the
 * values they are given, so callers pass plain text. Nothing is kept between calls; the site and
 * messaging addresses are read from the current configuration each time.
 */
#include "team/invitations.h"

#include "base/url.h"
#include "platform/configuration.h"

#include <QStringList>

namespace equipe {

namespace {

// French takes the plural from 2 upward, so 0 and 1 both give "jour".
QString pluriel(int n)
{
    return n >= 2 ? QStringLiteral("s") : QString();
}

QString phraseInvitation(const Invitation &inv)
{
    // Without a number of days this stays empty and the sentence ends right after the role; with
    // 30 it reads ", pour 30 jours.".
    const QString acces =
        inv.jours ? QStringLiteral(", pour ") + QString::number(*inv.jours) + QStringLiteral(" jours") : QString();
    return QStringLiteral("Tu es invité(e) à rejoindre « ") + inv.orgNom + QStringLiteral(" » dans Nuvra, comme ")
        + inv.role + acces + QLatin1Char('.');
}

QString phraseValidite(const Invitation &inv)
{
    return QStringLiteral(
               "Pas besoin d'adresse e-mail. Le code ne sert qu'une fois, sur un seul appareil, et reste valable ")
        + QString::number(inv.validite) + QStringLiteral(" jour") + pluriel(inv.validite) + QLatin1Char('.');
}

} // namespace

// Reduces the text to digits and "+", then settles the prefix. With the default indicatif, "+243
// 812 345 678", "00243812345678", "0812 345 678" and "812345678" all give "243812345678".
std::optional<QString> numeroInternational(const std::optional<QString> &telephone, const QString &indicatif)
{
    if (!telephone)
        return std::nullopt;
    QString n;
    // The explicit range keeps ASCII digits only; spaces, dots, brackets and digits of other
    // scripts are dropped.
    for (const QChar c : *telephone)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            n += c;
    if (n.isEmpty())
        return std::nullopt;
    // The order matters: "00" must be tested before "0", or an international number would lose one
    // zero and gain indicatif. A number that fits no branch is kept as it stands, as if it already
    // had its country code.
    if (n.startsWith(QLatin1Char('+')))
        n = n.mid(1);
    else if (n.startsWith(QLatin1String("00")))
        n = n.mid(2);
    else if (n.startsWith(QLatin1Char('0')))
        n = indicatif + n.mid(1);
    else if (n.size() == 9)
        n = indicatif + n;
    // Removes a "+" typed in the middle, which the first branch does not reach.
    n.remove(QLatin1Char('+'));
    // Counted after the prefix is added: "0123" becomes "243123", 6 digits, and is refused.
    if (n.size() < 8)
        return std::nullopt;
    return n;
}

QString adressePortail()
{
    return ConfigurationApp::courante().site + QStringLiteral("/app/");
}

QString lienInvitation(const QString &valeur)
{
    return adressePortail() + QStringLiteral("?i=") + url::composant(valeur);
}

QString lienMessagerie(const std::optional<QString> &numero, const QString &message)
{
    const QString base = ConfigurationApp::courante().partageMessagerie;
    if (!numero)
        return base + QStringLiteral("/?text=") + url::composant(message);
    // The number goes in without a "+", as numeroInternational returns it.
    return base + QLatin1Char('/') + url::composant(*numero) + QStringLiteral("?text=") + url::composant(message);
}

QString lienSms(const std::optional<QString> &numero, const QString &message)
{
    if (!numero)
        return QStringLiteral("sms:?&body=") + url::composant(message);
    // Puts back the "+" that numeroInternational removed.
    return QStringLiteral("sms:+") + url::composant(*numero) + QStringLiteral("?&body=") + url::composant(message);
}

// Encoding keeps an "&" or a line break in the message from ending the body early. The recipient
// is left for the sender to fill in.
QString lienCourriel(const QString &sujet, const QString &message)
{
    return QStringLiteral("mailto:?subject=") + url::composant(sujet) + QStringLiteral("&body=")
        + url::composant(message);
}

QString sujetCourriel(const std::optional<QString> &sujet, const QString &nom)
{
    // A subject that is present but empty is kept; only an absent one gets the default.
    return sujet ? *sujet : sujetInvitation(nom);
}

QString ligneInvitation(const Invitation &inv)
{
    // Gives two lines, for instance "Trésorier · accès pendant 30 jours" and then "Valable 7
    // jours, pour un seul appareil…".
    QString l = inv.role;
    if (inv.jours)
        l += QStringLiteral(" · accès pendant ") + QString::number(*inv.jours) + QStringLiteral(" jours");
    return l + QLatin1Char('\n') + QStringLiteral("Valable ") + QString::number(inv.validite) + QStringLiteral(" jour")
        + pluriel(inv.validite)
        + QStringLiteral(", pour un seul appareil. Il ne sera plus affiché : envoie-le maintenant.");
}

// Assembles the message as a list of lines joined at the end; each empty QString becomes a blank
// line between paragraphs.
QString texteInvitation(const Invitation &inv, const QString &signataire, bool seulementLien)
{
    const QString bonjour = QStringLiteral("Bonjour ") + inv.nom + QLatin1Char(',');
    const QString ouvre = QStringLiteral("Ouvre ce lien sur ton téléphone ou ton ordinateur (aucune installation) : ");
    const QString par = QStringLiteral("Invitation envoyée par ") + signataire + QLatin1Char('.');
    const QString code = QStringLiteral("2. Écris ton nom et ce code : ") + inv.code;
    QStringList l;
    // Tested first, so seulementLien has no effect without a URL and the URL is read only in the
    // branches where it exists.
    if (!inv.url) {
        l << bonjour << QString() << phraseInvitation(inv) << QString()
          << QStringLiteral("1. Ouvre Nuvra et touche « J'ai un code d'invitation ».") << code << QString()
          << phraseValidite(inv) << QString() << par;
    } else if (seulementLien) {
        // The code must stay out of this form, since the text announces that it comes separately.
        l << bonjour << QString() << phraseInvitation(inv) << QString() << ouvre + *inv.url << QString()
          << QStringLiteral("Je t'envoie le code séparément. ") + par;
    } else {
        // This line is step 1; the code line that follows already carries its own "2.".
        l << bonjour << QString() << phraseInvitation(inv) << QString() << QStringLiteral("1. ") + ouvre + *inv.url
          << code << QString()
          << QStringLiteral("Tu peux aussi utiliser l'application Nuvra (« J'ai un code d'invitation »).")
          << phraseValidite(inv)
          << QStringLiteral(
                 "Tu verras uniquement ce que ton rôle permet ; chaque opération garde le nom de son auteur.")
          << QString() << par;
    }
    return l.join(QLatin1Char('\n'));
}

QString sujetInvitation(const QString &orgNom)
{
    return QStringLiteral("Invitation Nuvra · ") + orgNom;
}

} // namespace equipe
