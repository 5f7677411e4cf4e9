#pragma once
// The question a page asks before money leaves beyond what its box or fund
// holds (moyens::decider): the sentence with the balance and the amount, to
// go on or not; and the steps of a money form around it, which keep the
// form open when the answer is no or the saving is refused.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace ui {
class TenueGeste;
} // namespace ui

namespace pages {

// The dialog "dialogueSortie" over contexte; true once the person chose
// "Continuer".
QCoro::Task<bool> confirmerSortie(QWidget *contexte, QString question);

// What a money form does between "Valider" and its saving, with the form
// open: its own checks ran first (a refusal is shown in it, with what was
// typed).
struct EtapesSaisie
{
    // Takes in what the checks decided (afresh at each "Valider": a row,
    // its amount); false when they decided nothing, which ends the form
    // as cancelled.
    std::function<bool()> retenir;
    // The questions asked then (confirmerSortie): the sentence the form
    // stays open with when one is declined, none to go on. Empty: nothing
    // to ask.
    std::function<QCoro::Task<std::optional<QString>>()> confirmer;
    // The saving (the queue): none once done, else its refusal, said in
    // the form that stays open with what was typed.
    std::function<QCoro::Task<std::optional<QString>>()> enregistrer;
};

// Holds the form open over its gesture (ui::tenirOuvert): at each
// "Valider" its checks, then the steps; a declined question or a refusal
// of the saving keeps it open as it was left, with the sentence. True once
// saved, false when cancelled, or when contexte or the dialog went
// meanwhile (then nothing is touched); the dialog is deleted later.
QCoro::Task<bool> attendreSaisie(QWidget *contexte, ui::TenueGeste *tenue, EtapesSaisie etapes);

} // namespace pages
