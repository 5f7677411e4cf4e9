/*
 * Chooses the share options of a document and builds the links and messages that go with them.
 * optionsPartage() tests the document's fields in a fixed order and relies on numeroSms() to tell
 * whether there is a number to write to. The link builders encode subject and body so that they
 * stay inside their part of the link. Nothing here keeps state.
 */
#include "documents/partage.h"

#include "base/erreurs.h"
#include "base/url.h"

QString recu::numeroSms(const std::optional<QString> &telephone)
{
    QString n;
    if (!telephone)
        return n;
    // Compares with ASCII digits, so digits of other scripts are dropped too: "(+33) 6 12" gives
    // "+33612".
    for (const QChar c : *telephone)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            n += c;
    return n;
}

QList<recu::OptionPartage> recu::optionsPartage(const DocNuvra &doc)
{
    QList<OptionPartage> o;
    o << OptionPartage{canal::impression, QStringLiteral("Imprimer"), QString()};
    o << OptionPartage{
        canal::pdf, QStringLiteral("Partager en PDF"), QStringLiteral("WhatsApp, e-mail, Bluetooth, enregistrer…")};
    if (doc.avecExcel)
        o << OptionPartage{canal::excel, QStringLiteral("Fichier Excel (.xlsx)"),
            QStringLiteral("Pour modifier, calculer ou envoyer en tableau")};
    const QString numero = numeroSms(doc.telephone);
    // A phone without a digit or "+" leaves an empty number, and so no SMS option.
    if (!numero.isEmpty())
        o << OptionPartage{canal::sms, QStringLiteral("Envoyer par SMS au ") + doc.personne, numero};
    if (doc.email && !doc.email->isEmpty())
        o << OptionPartage{canal::email, QStringLiteral("Envoyer par e-mail au ") + doc.personne, *doc.email};
    o << OptionPartage{
        canal::copie, QStringLiteral("Copier le texte"), QStringLiteral("Pour le coller dans WhatsApp ou un document")};
    // Offered only when the document has an archive row to note the handover on.
    if (doc.archive)
        o << OptionPartage{canal::mainPropre, QStringLiteral("Remis en main propre"),
            QStringLiteral("Note que le ") + doc.personne + QStringLiteral(" a bien reçu son reçu")};
    return o;
}

QString recu::encoderComposant(const QString &t)
{
    return url::composant(t);
}

QString recu::lienSms(const QString &numero, const QString &texte)
{
    // The number goes in as it is, so it must already be reduced as numeroSms() does.
    return QStringLiteral("sms:") + numero + QStringLiteral("?body=") + encoderComposant(texte);
}

QString recu::lienEmail(const QString &adresse, const QString &sujet, const QString &texte)
{
    // A bare "&" in the subject would start another field; encoded, "A & B" travels as
    // "A%20%26%20B".
    return QStringLiteral("mailto:") + url::destinataire(adresse) + QStringLiteral("?subject=")
        + encoderComposant(sujet) + QStringLiteral("&body=") + encoderComposant(texte);
}

QString recu::messageEchec(const std::exception_ptr &erreur)
{
    QString texte = texteErreur(erreur);
    // Keeps the sentence whole when the failure carries no text.
    if (texte.isEmpty())
        texte = QStringLiteral("erreur inconnue");
    return QStringLiteral("Action impossible : ") + texte;
}
