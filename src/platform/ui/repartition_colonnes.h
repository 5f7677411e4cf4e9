#pragma once
// A table's columns as wide as their texts, and the width the table has
// beyond them shared among its columns: a wide window neither leaves an empty
// band of heading to the right of the last column, nor gives all of it to one
// column far from the figures, and an amount is never narrower than its text.
// A window too narrow for the texts keeps their widths and scrolls the table
// sideways.

#include <QList>
#include <QObject>

class QTableView;

namespace ui {

// The widths of columns whose texts need contenus[i], in a room of
// disponible: each column its text's width, then what is left shared by
// weight (a missing weight is 1; a column of weight 0 takes none; the
// rounding goes to the first columns that take some). No weight, or no room
// left: the texts' widths.
QList<int> repartirLargeurs(const QList<int> &contenus, const QList<int> &poids, int disponible);

// Keeps the columns of t so, at every change of its width or of its texts.
// poids: one weight per column (missing ones: 1); a hidden column is left
// out. The columns' texts are measured by the table (sizeHintForColumn) and
// their headings by the heading (a folding heading gives its two-line width).
class RepartitionColonnes : public QObject
{
    Q_OBJECT
public:
    // Installs one on t (parented to it), applied at once; gives it.
    static RepartitionColonnes *installer(QTableView *t, QList<int> poids = {});

    // Measures the texts again and applies the widths.
    void appliquer();

    // The width a column's texts and heading need.
    static int largeurContenu(const QTableView *t, int colonne);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    RepartitionColonnes(QTableView *t, QList<int> poids);
    void disposer();

    QTableView *m_table;
    QObject *m_vue; // the table's viewport, whose width is shared
    QList<int> m_poids;
    QList<int> m_contenus; // measured once per content, empty when to measure
};

} // namespace ui
