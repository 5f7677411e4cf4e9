#pragma once
// The payment capture of one money operation: which cash box, which channel
// (cash, mobile money, bank), the operator's references, the proof (a photo
// or the pasted confirmation message) and the payment group that ties every
// movement of the payment to its proof row; and the text helpers that read
// a payment back from a stored movement.

#include "base/json.h"

#include <QDate>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

struct InfoPaiement
{
    std::optional<QString> caisseId;
    QString canal = QStringLiteral("especes"); // "especes", "mobile_money" or "banque"
    QString operateur, reference, telephonePayeur, message;
    std::optional<QString> image; // the proof photo as base64 text
    QString groupePaiement; // payment group identifier, new with each capture

    InfoPaiement();
    // Cash, no cash box, a new payment group (the defaults).
    static InfoPaiement especes();

    bool externe() const;
    // A photo, or a pasted message of at least 10 characters once trimmed.
    bool aPreuve() const;
    bool preuveObligatoire() const;
    // Whether the person typed any of the transaction's fields or took its
    // proof (a form holding them loses them when left).
    bool aSaisie() const;
    // The input error of an external payment (reference too short, bank
    // payment without proof, a pasted message the server would refuse:
    // past its bound, or holding a NUL character); none for cash.
    std::optional<QString> erreur() const;
    // "Espèces", or the operator (else the channel's name) and the reference.
    QString libelle() const;

    // The row fields: caisse_id when a box is chosen.
    Json champs() const;
    // The details entries: exactly the channel for cash; for mobile money and
    // bank the operator, reference, payer's phone, group and proof flag.
    Json details() const;
    // The proof row (its id is the payment group), or none for cash or
    // without proof.
    std::optional<Json> preuve(const QString &orgId) const;
    // The operations of the payment's gesture: the "preuve" operation, when
    // there is a proof row, ahead of ops (one operation or a list), so that
    // the proof stands ahead of its movements; queued together, in one write.
    Json avecPreuve(const QString &orgId, Json ops) const;
};

namespace paiements {

// "Espèces", "Mobile Money", "Banque"; the code itself for another one.
QString nomCanal(const QString &canal);
// The boxes offered to a payment: the rows whose actif is not false, in order.
Json caissesOrg(const Json &caisses);
// The transaction reference found in a pasted message, or none.
std::optional<QString> extraireReference(const QString &texte);
// The MIME type of a base64 image, read from its first 40 characters only.
QString typeImage(const QString &base64);
// "Pour payer à distance : …" from the mobile-money and bank boxes that have
// an account number; empty without any.
QString instructionsPaiement(const Json &caisses);
// The payment text of a stored movement from its details; empty for cash.
QString libellePaiement(const Json &details);
// The proof row of a payment group: the last one still waiting in the
// queue, else the backend's (20 seconds); none when there is none. A failure
// to reach the backend gives its sentence (horsligne::lisible) instead.
struct PreuveTrouvee
{
    std::optional<Json> preuve;
    std::optional<QString> erreur;
};
QCoro::Task<PreuveTrouvee> chercherPreuve(QString orgId, QString groupe);
// The day a date text gives; today when absent or unreadable.
QDate _date(const Json &valeur);

} // namespace paiements
