#pragma once
// The tables of the member pages: whole-line selection, read-only cells,
// alternate line colours, no line numbers, lines of one text height.

#include <QStringList>

class QTableView;
class QTableWidget;
class QWidget;

namespace ui_membres {

QTableWidget *nouvelleTable(QWidget *parent, const QString &nom, const QStringList &entetes);
// The same look for a table drawn from a model.
void preparerTable(QTableView *table, const QString &nom);

} // namespace ui_membres
