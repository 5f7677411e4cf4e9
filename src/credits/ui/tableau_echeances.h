#pragma once
// A loan's current schedule as a table: each line with what was paid on it,
// what is left and its status, and under it the note of interest cancelled
// by an early repayment. Draws nothing for a loan without schedule.

#include "engine/credits_etat.h"

#include <QWidget>

class QTableWidget;

class TableauEcheances : public QWidget
{
    Q_OBJECT
public:
    explicit TableauEcheances(const EtatCredit &etat, QWidget *parent = nullptr);
    QTableWidget *tableau() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};
