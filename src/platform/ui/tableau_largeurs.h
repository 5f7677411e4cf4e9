#pragma once
// A table whose columns sized "to contents" measure only the longest texts
// of each column instead of every row: a list of 2,000 loans or a schedule
// of 360 instalments was measured cell by cell at each layout, which cost
// more than building the rows. Texts of one column share their font and
// their digits are as wide as each other, so the longest texts are the
// widest; a few of them are measured to allow for the letters.

#include <QTableWidget>

#include <functional>
#include <vector>

namespace ui {

class TableauLargeurs : public QTableWidget
{
    Q_OBJECT
public:
    explicit TableauLargeurs(QWidget *parent = nullptr);
    TableauLargeurs(int rangees, int colonnes, QWidget *parent = nullptr);
    ~TableauLargeurs() override;

    int sizeHintForColumn(int colonne) const override;
    // Runs remplir, which sets the cells, without the model announcing each
    // one, then announces them all at once: thousands of cells are set
    // several times faster.
    void remplirEnSilence(const std::function<void()> &remplir);

private:
    void relier();
    // Per column, the rows of its longest texts (computed when first asked,
    // forgotten when the content changes).
    mutable std::vector<std::vector<int>> m_candidats;
};

} // namespace ui
