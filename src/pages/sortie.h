#pragma once
// The question a page asks before money leaves beyond what its box or fund
// holds (moyens::decider): the sentence with the balance and the amount, to
// go on or not.

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace pages {

// The dialog "dialogueSortie" over contexte; true once the person chose
// "Continuer".
QCoro::Task<bool> confirmerSortie(QWidget *contexte, QString question);

} // namespace pages
