/*
 * Answers column width queries from a small cache holding, for each column, the rows of its
 * longest texts. The constructors wire the model's change signals to empty that cache, and the
 * next query rebuilds it for all columns in one pass. Only the choice of rows is kept: the widths
 * are measured again through the delegate at each query.
 */
#include "platform/ui/tableau_largeurs.h"
#include "platform/ui/tableau_textes.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Texts measured per column: enough for letters of unequal widths.
constexpr int kCandidats = 8;

} // namespace

TableauLargeurs::TableauLargeurs(QWidget *parent) : QTableWidget(parent)
{
    relier();
}

TableauLargeurs::TableauLargeurs(int rangees, int colonnes, QWidget *parent) : QTableWidget(rangees, colonnes, parent)
{
    relier();
}

// The model outlives this part of the table and says its rows go: nothing
// here must hear it.
TableauLargeurs::~TableauLargeurs()
{
    disconnect(model(), nullptr, this, nullptr);
}

void TableauLargeurs::relier()
{
    suivreTextes(model(), this, [this]() { m_candidats.clear(); });
}

void TableauLargeurs::remplirEnSilence(const std::function<void()> &remplir)
{
    {
        // remplir must only set cells of a table already sized: rows or columns added while the
        // model is silenced would go unnoticed by the view. The inner scope ends the silence
        // before dataChanged is emitted below, or that signal would be lost too.
        const QSignalBlocker silence(model());
        remplir();
    }
    m_candidats.clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit model()->dataChanged(model()->index(0, 0), model()->index(rowCount() - 1, columnCount() - 1));
}

int TableauLargeurs::sizeHintForColumn(int colonne) const
{
    if (colonne < 0 || colonne >= columnCount())
        return -1;
    ensurePolished();
    if (int(m_candidats.size()) != columnCount()) {
        m_candidats.assign(size_t(columnCount()), {});
        for (int c = 0; c < columnCount(); ++c) {
            std::vector<std::pair<qsizetype, int>> longueurs; // text length, row
            longueurs.reserve(size_t(rowCount()));
            // A cell never set has no item, and a text spanning several columns does not tell the
            // width of one.
            for (int r = 0; r < rowCount(); ++r)
                if (const QTableWidgetItem *it = item(r, c); it && columnSpan(r, c) == 1)
                    longueurs.emplace_back(it->text().size(), r);
            const size_t n = std::min(longueurs.size(), size_t(kCandidats));
            std::partial_sort(longueurs.begin(), longueurs.begin() + qsizetype(n), longueurs.end(),
                [](const auto &a, const auto &b) { return a.first > b.first; });
            for (size_t i = 0; i < n; ++i)
                m_candidats[size_t(c)].push_back(longueurs[i].second);
        }
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int largeur = 0;
    for (const int r : m_candidats[size_t(colonne)]) {
        // The model does not announce that a row is hidden, so this is checked at each measure,
        // not when the cache is built.
        if (isRowHidden(r))
            continue;
        const QModelIndex index = model()->index(r, colonne);
        largeur = std::max(largeur, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // As the table view counts it: the grid line.
    return showGrid() ? largeur + 1 : largeur;
}

} // namespace ui
