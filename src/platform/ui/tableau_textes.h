#pragma once
// A read-only table of texts over a model: the cells are strings held once,
// with a small style number each (colour, bold) and an alignment per column.
// Its columns are sized from the widest texts alone, a few per column
// (digits are as wide as each other, so the longest texts are the widest),
// and its rows share one fixed height: showing two thousand members costs
// the rows in view, not one measure per cell as a table sized "to contents"
// does at every layout.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

class ModeleTextes : public QAbstractTableModel
{
public:
    // The look of a cell: an invalid colour keeps the table's text colour.
    struct Teinte
    {
        QColor couleur;
        bool gras = false;
    };

    ModeleTextes(QStringList entetes, QList<QStringList> rangees, QObject *parent = nullptr);

    // teintes[0] is the look of a plain cell; teinte(r, c, k) gives cell
    // (r, c) the look teintes[k].
    void definirTeintes(QList<Teinte> teintes);
    void teinte(int rangee, int colonne, std::uint8_t k);
    void aligner(int colonne, Qt::Alignment a);
    // A tooltip per row (empty: none).
    void bulles(QStringList parRangee);

    const QString &texte(int rangee, int colonne) const;
    const Teinte &teinteDe(int rangee, int colonne) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_entetes;
    QList<QStringList> m_rangees;
    QList<Teinte> m_teintes{Teinte{}};
    std::vector<std::uint8_t> m_teinteCellule; // row-major, empty while every cell is plain
    QList<Qt::Alignment> m_alignements;
    QStringList m_bulles;
};

// A read-only table of rows: one row height, whole rows selected, no
// editing nor wrapping, Tab leaving the table (the arrows move in it),
// columns sized by their owner.
void reglerTableLecture(QTableView *t);

// Calls f, in contexte, at every change m announces of its texts, rows or
// columns (what a measure of its columns depends on).
void suivreTextes(QAbstractItemModel *m, QObject *contexte, const std::function<void()> &f);

class TableauTextes : public QTableView
{
    Q_OBJECT
public:
    // Takes the model (parented to the table).
    TableauTextes(ModeleTextes *modele, QWidget *parent = nullptr);

    ModeleTextes *modele() const { return m_modele; }
    // Each column as wide as its widest text and its heading; a stretched
    // column takes the rest.
    void ajusterColonnes();
    // Height of the heading and n rows (plus a sideways scroll bar).
    int hauteurPour(int rangees, bool barreLaterale) const;

    int sizeHintForColumn(int colonne) const override;

protected:
    void changeEvent(QEvent *e) override;

private:
    int largeurTextes(int colonne) const;

    ModeleTextes *m_modele;
};

} // namespace ui
