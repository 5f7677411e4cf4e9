#pragma once
// What the share sheet offers for a document and the links it opens: the
// options in their order with the conditions that show them, the SMS number,
// the sms: and mailto: links, and the text of a failed action. The sheet
// itself (documents/ui/partage.h) only shows them and runs the channels.

#include "documents/recu.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace recu {

// Channel names, stored in the archive row's canal (peers read them: only
// the labels of the sheet may change, never these codes).
namespace canal {
inline const QString impression = QStringLiteral("Impression");
inline const QString pdf = QStringLiteral("PDF");
inline const QString excel = QStringLiteral("Excel");
inline const QString sms = QStringLiteral("SMS");
inline const QString email = QStringLiteral("E-mail");
inline const QString copie = QStringLiteral("Copie");
inline const QString mainPropre = QStringLiteral("Main propre");
} // namespace canal

// One option of the share sheet.
struct OptionPartage
{
    QString canal;
    QString titre;
    QString sousTitre; // empty when the option has none
};

// The number an SMS goes to: the phone with every character other than the
// digits and "+" removed; empty when there is no phone.
QString numeroSms(const std::optional<QString> &telephone);

// The options of the sheet for doc, in their order.
QList<OptionPartage> optionsPartage(const DocNuvra &doc);

// The URI-component encoding of t (UTF-8; letters, digits and - _ . ! ~ * ' ( )
// stay as they are).
QString encoderComposant(const QString &t);
// "sms:" number "?body=" encoded text.
QString lienSms(const QString &numero, const QString &texte);
// "mailto:" the address as the link's recipient part, then the encoded
// subject and body. Everything in the address but letters, digits, "-", "_",
// ".", "~" and "@" is percent-encoded, so that an address read from outside
// ("x@y.z?bcc=…", "a@b.c,c@d.e") can neither add recipients nor replace the
// subject or the body.
QString lienEmail(const QString &adresse, const QString &sujet, const QString &texte);

// "Action impossible : " and the failure's own text.
QString messageEchec(const std::exception_ptr &erreur);

} // namespace recu
