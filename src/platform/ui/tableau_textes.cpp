/*
 * Shows rows of strings through a flat model and a view that computes its own column widths. The
 * model keeps one small number per coloured cell, an index into a shared list of looks, so that
 * list must be set before cells are given a look. The view asks the model for its longest texts,
 * measures them with font metrics instead of the delegate, and sizes its columns when
 * ajusterColonnes is called or when its font or style changes. The model's setters emit no signal,
 * so a view already showing it does not learn of a change from them.
 */
#include "platform/ui/tableau_textes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Texts measured per column: the longest few, for letters of unequal widths.
constexpr int kPlusLongs = 3;

} // namespace

ModeleTextes::ModeleTextes(QStringList entetes, QList<QStringList> rangees, QObject *parent)
    : QAbstractTableModel(parent), m_entetes(std::move(entetes)), m_rangees(std::move(rangees))
{
    // One alignment per heading, the same count as columnCount, which lets data() index this list
    // without a further check.
    m_alignements.fill(Qt::AlignLeft | Qt::AlignVCenter, m_entetes.size());
}

void ModeleTextes::definirTeintes(QList<Teinte> teintes)
{
    // An empty list becomes a single plain look, so index 0 exists for teinteDe when no cell has
    // been coloured.
    m_teintes = teintes.isEmpty() ? QList<Teinte>{Teinte{}} : std::move(teintes);
}

void ModeleTextes::teinte(int rangee, int colonne, std::uint8_t k)
{
    if (rangee < 0 || rangee >= rowCount() || colonne < 0 || colonne >= columnCount() || k >= m_teintes.size())
        return;
    // The grid is allocated at the first look other than 0. Once it exists, 0 is stored like any
    // other number, which turns a cell plain again.
    if (m_teinteCellule.empty()) {
        if (k == 0)
            return;
        m_teinteCellule.assign(size_t(rowCount()) * size_t(columnCount()), 0);
    }
    // Row-major position: with 4 columns, cell (2, 1) is at 2 * 4 + 1 = 9.
    m_teinteCellule[size_t(rangee) * size_t(columnCount()) + size_t(colonne)] = k;
}

void ModeleTextes::aligner(int colonne, Qt::Alignment a)
{
    if (colonne >= 0 && colonne < m_alignements.size())
        m_alignements[colonne] = a;
}

void ModeleTextes::bulles(QStringList parRangee)
{
    m_bulles = std::move(parRangee);
}

const QString &ModeleTextes::texte(int rangee, int colonne) const
{
    // The result is a reference, so a missing cell needs a string that outlives the call. A row
    // shorter than the headings reads as empty in its last columns.
    static const QString vide;
    if (rangee < 0 || rangee >= m_rangees.size())
        return vide;
    const QStringList &r = m_rangees[rangee];
    return colonne >= 0 && colonne < r.size() ? r[colonne] : vide;
}

const ModeleTextes::Teinte &ModeleTextes::teinteDe(int rangee, int colonne) const
{
    if (m_teinteCellule.empty())
        return m_teintes[0];
    // No range check here: once the grid exists, the caller must pass a cell inside the table.
    return m_teintes[m_teinteCellule[size_t(rangee) * size_t(columnCount()) + size_t(colonne)]];
}

int ModeleTextes::rowCount(const QModelIndex &parent) const
{
    // A cell has no children: a valid parent gives 0 rows, as Qt expects of a table model.
    return parent.isValid() ? 0 : int(m_rangees.size());
}

int ModeleTextes::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entetes.size());
}

QVariant ModeleTextes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return texte(index.row(), index.column());
    case Qt::TextAlignmentRole: return int(m_alignements[index.column()]);
    case Qt::ForegroundRole: {
        const Teinte &t = teinteDe(index.row(), index.column());
        return t.couleur.isValid() ? QVariant(t.couleur) : QVariant();
    }
    case Qt::FontRole:
        if (teinteDe(index.row(), index.column()).gras) {
            // Only bold is set on this font; the delegate takes the family and size from the
            // view's font.
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole:
        return index.row() < m_bulles.size() && !m_bulles[index.row()].isEmpty() ? QVariant(m_bulles[index.row()])
                                                                                 : QVariant();
    default: return {};
    }
}

QVariant ModeleTextes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_entetes.size())
        return m_entetes[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeleTextes::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void reglerTableLecture(QTableView *t)
{
    t->verticalHeader()->hide();
    // Fixed rows keep the default section size, which hauteurPour multiplies by the number of
    // rows.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setWordWrap(false);
    t->setTabKeyNavigation(false);
    // Interactive sections keep the width given by resizeSection and can still be dragged by the
    // user.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void suivreTextes(QAbstractItemModel *m, QObject *contexte, const std::function<void()> &f)
{
    // Each connection ends when either m or contexte is destroyed. f takes no argument, so the
    // details of the signals are dropped.
    QObject::connect(m, &QAbstractItemModel::dataChanged, contexte, f);
    QObject::connect(m, &QAbstractItemModel::headerDataChanged, contexte, f);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, contexte, f);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, contexte, f);
    QObject::connect(m, &QAbstractItemModel::columnsInserted, contexte, f);
    QObject::connect(m, &QAbstractItemModel::columnsRemoved, contexte, f);
    QObject::connect(m, &QAbstractItemModel::modelReset, contexte, f);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, contexte, f);
}

TableauTextes::TableauTextes(ModeleTextes *modele, QWidget *parent) : QTableView(parent), m_modele(modele)
{
    // setModel does not take ownership; this parent is what deletes the model with the table.
    m_modele->setParent(this);
    setModel(m_modele);
    reglerTableLecture(this);
    horizontalHeader()->setStretchLastSection(false);
}

int TableauTextes::largeurTextes(int colonne) const
{
    // The longest plain texts and the longest bold ones, each measured in
    // its own font.
    std::vector<std::pair<qsizetype, int>> simples, gras; // length, row
    for (int r = 0; r < m_modele->rowCount(); ++r) {
        const qsizetype n = m_modele->texte(r, colonne).size();
        (m_modele->teinteDe(r, colonne).gras ? gras : simples).emplace_back(n, r);
    }
    QFont fGras = font();
    fGras.setBold(true);
    const QFontMetrics mSimple(font()), mGras(fGras);
    int largeur = 0;
    // Ranks only the first few rows by length, then raises the shared largeur, so the two calls
    // below leave the widest of both groups.
    const auto mesurer = [&](std::vector<std::pair<qsizetype, int>> &l, const QFontMetrics &m) {
        const size_t n = std::min(l.size(), size_t(kPlusLongs));
        std::partial_sort(l.begin(), l.begin() + qsizetype(n), l.end(),
            [](const auto &a, const auto &b) { return a.first > b.first; });
        for (size_t i = 0; i < n; ++i)
            largeur = std::max(largeur, m.horizontalAdvance(m_modele->texte(l[i].second, colonne)));
    };
    mesurer(simples, mSimple);
    mesurer(gras, mGras);
    // The delegate's margins on both sides, and a little air.
    const int marge = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // For a widest text of 100 and a marge of 3, with the grid shown: 100 + 6 + 8 + 1 = 115.
    return largeur + 2 * marge + 8 + (showGrid() ? 1 : 0);
}

int TableauTextes::sizeHintForColumn(int colonne) const
{
    if (colonne < 0 || colonne >= m_modele->columnCount())
        return -1;
    ensurePolished();
    return largeurTextes(colonne);
}

void TableauTextes::ajusterColonnes()
{
    ensurePolished();
    QHeaderView *h = horizontalHeader();
    for (int c = 0; c < m_modele->columnCount(); ++c) {
        // The header sets the width of a stretched section itself from the space left.
        if (h->sectionResizeMode(c) == QHeaderView::Stretch)
            continue;
        // The largest of three wins: texts needing 115, a heading needing 140 and a minimum of 30
        // give 140.
        h->resizeSection(c, std::max({largeurTextes(c), h->sectionSizeHint(c), h->minimumSectionSize()}));
    }
}

int TableauTextes::hauteurPour(int rangees, bool barreLaterale) const
{
    // An empty table still gets the height of one row. With a heading of 30, rows of 24, a frame
    // of 1 and no bar, 5 rows need 30 + 120 + 2 = 152.
    return horizontalHeader()->sizeHint().height() + verticalHeader()->defaultSectionSize() * std::max(rangees, 1)
        + 2 * frameWidth() + (barreLaterale && horizontalScrollBar() ? horizontalScrollBar()->sizeHint().height() : 0);
}

void TableauTextes::changeEvent(QEvent *e)
{
    // The base class handles the event first, so the columns are measured after the view has taken
    // in the change.
    QTableView::changeEvent(e);
    // A new font or style changes every text's width.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        ajusterColonnes();
}

} // namespace ui
