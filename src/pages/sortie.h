#pragma once
// The question a page asks before money leaves beyond what its box or fund
// holds (moyens::decider): the sentence with the balance and the amount, to
// go on or not; and the loop of a money form around it, which keeps the
// form when the answer is no.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace pages {

// The dialog "dialogueSortie" over contexte; true once the person chose
// "Continuer".
QCoro::Task<bool> confirmerSortie(QWidget *contexte, QString question);

// What a money form does between "Valider" and its saving. Its own checks
// run before it closes (a refusal is shown in it, with what was typed);
// these run once it is accepted.
struct EtapesSaisie
{
    // Takes in what the checks decided (afresh at each "Valider": a row,
    // its amount); false when they decided nothing, which ends the form
    // as cancelled.
    std::function<bool()> retenir;
    // The questions asked once accepted (confirmerSortie): the sentence
    // the form opens again with when one is declined, none to go on.
    // Empty: nothing to ask.
    std::function<QCoro::Task<std::optional<QString>>()> confirmer;
    // Shows that sentence in the form opened again.
    std::function<void(const QString &)> montrerRefus;
};

// Opens dialogue over contexte and waits for it, then asks: a declined
// question opens it again as it was left, with the sentence. True once
// accepted and every question answered yes, the dialog deleted later;
// false when cancelled (deleted later too), or when contexte or the dialog
// went meanwhile (then nothing is touched).
QCoro::Task<bool> attendreSaisie(QWidget *contexte, QDialog *dialogue, EtapesSaisie etapes);

} // namespace pages
