#pragma once
// Whether money may leave a box or a fund: an outflow beyond what remains
// owed to a creditor is refused, one that would take the box or the fund
// below zero is asked first (a late entry of a real event stays possible),
// any other goes. The page only shows the sentence and asks.

#include "base/montant.h"

#include <QString>
#include <optional>

namespace moyens {

enum class Issue { Aller, Demander, Refuser };

struct Sortie
{
    Montant montant; // what leaves
    // The balance before the outflow of the box (or the fund) it leaves,
    // and how the sentence names it ("La caisse", "Le fonds « Fondation »");
    // none: not known, nothing asked.
    std::optional<Montant> solde;
    QString nom = QStringLiteral("La caisse");
    // A repayment to a creditor: what remains owed, and the creditor's name.
    std::optional<Montant> resteDu;
    QString creancier;
};

struct Decision
{
    Issue issue = Issue::Aller;
    QString phrase; // the refusal, or the question; empty to go
    bool operator==(const Decision &) const = default;
};

Decision decider(const Sortie &sortie);

// What a form reopened after the question was declined says: the balance
// and the outflow, as a fact rather than a question. Empty when nothing
// would have been asked.
QString rappelDepasse(const Sortie &sortie);

// The note recorded with an outflow the person confirmed after the
// question: note, then what the box held and what left; the note cut
// ("…") where the whole would pass the bound of a note.
QString noteConfirmee(const QString &note, const Sortie &sortie);

} // namespace moyens
