#pragma once
// A list table as tall as its rows (the page scrolls, not the table), whose
// rows share one height: as many lines as the widest text of a column needs
// at the current widths, four at most (the rest elided; the whole text
// stays in the cell's tooltip). Sizing it costs the same for ten rows or two
// thousand: no row is measured one by one, and only the rows in view are
// drawn. Enter on the selected line acts on it.

#include <QList>
#include <QTableWidget>

#include <functional>

namespace ui {

class TableRangees : public QTableWidget
{
public:
    // largeurs(large): each column's width for a viewport that wide.
    TableRangees(int rangees, int colonnes, std::function<QList<int>(int)> largeurs, QWidget *parent);

    // Enter (or a double click) on a line.
    std::function<void(int)> activer;

    // The widths and the shared height; call once the cells are filled.
    void ajuster();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    std::function<QList<int>(int)> m_largeurs;
    QList<int> m_texte; // widest text of each column, in pixels
    int m_mesurees = -1; // rows measured
};

} // namespace ui
