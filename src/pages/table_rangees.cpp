/*
 * Lays out a read-only table at its full height, so that it needs no scroll bars of its own. Each
 * resize calls ajuster(), which asks m_largeurs for the column widths, estimates how many lines
 * the longest texts wrap to, and gives every row that same height. A double click or Enter passes
 * the row to activer when it is set.
 */
#include "pages/table_rangees.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace ui {

namespace {

// The texts measured in each column: the longest by characters, which hold
// the widest ones in a proportional font without shaping every cell.
constexpr int kMesurees = 12;
constexpr int kLignesMax = 5;
// Room the style takes around a cell's text, and beside an icon.
constexpr int kMarge = 14;
constexpr int kIcone = 24;

} // namespace

TableRangees::TableRangees(int rangees, int colonnes, std::function<QList<int>(int)> largeurs, QWidget *parent)
    : QTableWidget(rangees, colonnes, parent), m_largeurs(std::move(largeurs))
{
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *h = horizontalHeader();
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(40);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Fixed);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        if (activer)
            activer(r);
    });
}

void TableRangees::ajuster()
{
    const int large = viewport()->width();
    if (large <= 0)
        return;
    const QFontMetrics fm = fontMetrics();
    // Measuring texts is the slow part, so it is redone only when the row count differs from the
    // last one measured; a plain resize reuses the widths in m_texte.
    if (m_mesurees != rowCount()) {
        m_mesurees = rowCount();
        m_texte = QList<int>(columnCount(), 0);
        for (int c = 0; c < columnCount(); ++c) {
            QList<QPair<qsizetype, QTableWidgetItem *>> longs;
            for (int r = 0; r < rowCount(); ++r)
                if (QTableWidgetItem *it = item(r, c))
                    longs.append({it->text().size(), it});
            const qsizetype n = std::min<qsizetype>(kMesurees, longs.size());
            // Only the first n places need to be in order, which spares sorting a whole long
            // column.
            std::partial_sort(longs.begin(), longs.begin() + n, longs.end(),
                [](const auto &a, const auto &b) { return a.first > b.first; });
            for (qsizetype i = 0; i < n; ++i) {
                const QTableWidgetItem *it = longs[i].second;
                m_texte[c] =
                    std::max(m_texte[c], fm.horizontalAdvance(it->text()) + (it->icon().isNull() ? 0 : kIcone));
            }
        }
    }
    const QList<int> l = m_largeurs(large);
    int lignes = 1;
    // Stops at the shorter of the two counts: a column m_largeurs gives no width for keeps its
    // own.
    for (int c = 0; c < columnCount() && c < l.size(); ++c) {
        horizontalHeader()->resizeSection(c, l[c]);
        // At least 1, since place is a divisor below and a column may be narrower than the margin.
        const int place = std::max(1, l[c] - kMarge);
        // Words never fill a wrapped line to its end: a fifth is left over.
        const int texte = m_texte.value(c);
        // Rounds up texte divided by four fifths of place. A text of 300 in a place of 100 gives
        // (1500 + 400 - 1) / 400 = 4 lines, where a plain division would give 3.
        if (texte > place)
            lignes = std::max(lignes, (texte * 5 + place * 4 - 1) / (place * 4));
    }
    // Beyond this cap the row stops growing, so one very long text cannot stretch every row.
    lignes = std::min(lignes, kLignesMax);
    const int rangee = std::max(lignes * fm.lineSpacing() + 12, iconSize().height() + 12);
    verticalHeader()->setDefaultSectionSize(rangee);
    const int entete = std::max(horizontalHeader()->height(), horizontalHeader()->sizeHint().height());
    // Header, frame and all the rows: with the scroll bars off, a smaller height would hide the
    // last rows.
    setFixedHeight(entete + 2 * frameWidth() + rowCount() * rangee);
}

void TableRangees::keyPressEvent(QKeyEvent *e)
{
    // currentRow() is -1 when no cell is current. Without a row or an activer, the key goes to the
    // base class like any other.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 && activer) {
        activer(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void TableRangees::resizeEvent(QResizeEvent *e)
{
    QTableWidget::resizeEvent(e);
    ajuster();
}

} // namespace ui
