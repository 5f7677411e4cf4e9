#pragma once
// The payment capture of one money operation: which cash box, which channel
// (cash, mobile money, bank), the operator's references and the payment
// group, and what of it goes into a movement row.

#include "base/json.h"

#include <QString>
#include <optional>

struct InfoPaiement
{
    std::optional<QString> caisseId;
    QString canal = QStringLiteral("especes"); // "especes", "mobile_money" or "banque"
    QString operateur, reference, telephonePayeur, message;
    std::optional<QString> preuve; // the proof photo as base64 text
    QString groupe;                // payment group identifier

    // Cash, no cash box, a new payment group.
    static InfoPaiement especes();
    // The row fields: caisse_id when a box is chosen.
    Json champs() const;
    // The details entries: the channel, and for mobile money and bank the
    // operator, reference, payer's phone, group and proof flag.
    Json details() const;
};
