#pragma once
// The tables of the member pages: whole-line selection, read-only cells,
// alternate line colours, no line numbers, lines of one text height.

#include <QStringList>

class QTableWidget;
class QWidget;

namespace ui_membres {

QTableWidget *nouvelleTable(QWidget *parent, const QString &nom, const QStringList &entetes);

} // namespace ui_membres
