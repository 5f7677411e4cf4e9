/*
 * Builds the tables of the member pages: nouvelleTable makes an empty one with its headings, then
 * hands it to preparerTable, which sets the look for a view of either kind.
 */
#include "organisations/ui/tableau.h"

#include <QHeaderView>
#include <QTableWidget>

namespace ui_membres {

QTableWidget *nouvelleTable(QWidget *parent, const QString &nom, const QStringList &entetes)
{
    auto *t = new QTableWidget(0, int(entetes.size()), parent);
    t->setHorizontalHeaderLabels(entetes);
    preparerTable(t, nom);
    return t;
}

void preparerTable(QTableView *t, const QString &nom)
{
    t->setObjectName(nom);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    // Measured with the view's font at this moment: a text 16 pixels high gives rows of 30.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 14);
    t->setMinimumHeight(240);
}

} // namespace ui_membres
