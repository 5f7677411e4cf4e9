#pragma once
// A loan's current schedule as a table: each line with what was paid on it,
// what is left and its status, and under it the note of interest cancelled
// by an early repayment. Draws nothing for a loan without schedule.

#include "engine/credits_etat.h"

#include <QColor>
#include <QWidget>

namespace suivi_credits {
enum class Teinte;
}

// The palette's colour of what a loan's figure or status means, the same on
// the list, the loan's page and its schedule.
QColor couleurCredit(suivi_credits::Teinte t);

class QTableView;

class TableauEcheances : public QWidget
{
    Q_OBJECT
public:
    explicit TableauEcheances(const EtatCredit &etat, QWidget *parent = nullptr);
    // The table (null without schedule): a view over the lines, each made
    // when shown, its columns sized once from the widest lines.
    QTableView *tableau() const { return m_table; }

private:
    QTableView *m_table = nullptr;
};
