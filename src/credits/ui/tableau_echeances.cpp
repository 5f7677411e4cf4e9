/*
 * Shows a loan's schedule in a table whose model formats a line when the view reads it. The widget
 * builds the model over the lines and hands it to the table view, which takes it as its child,
 * sizes the columns and is then given its minimum height. Two caches keep this cheap: the model
 * holds the last line it made, and the view holds the measured column widths. Both are filled from
 * const methods, hence the mutable fields. The lines do not change once the model has them, so a
 * font or style change is what makes the widths stale.
 */
#include "credits/ui/tableau_echeances.h"

#include "base/theme.h"
#include "credits/suivi_credits.h"
#include "platform/ui/tableau_textes.h"
#include "platform/ui/texte.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// The switch names its cases without a default, so a compiler that warns on switches can point out
// a new Teinte. The final return serves normale and a value outside the enum.
QColor couleurCredit(suivi_credits::Teinte t)
{
    using suivi_credits::Teinte;
    switch (t) {
    case Teinte::retard: return theme::bord();
    case Teinte::solde: return theme::em();
    case Teinte::cours: return theme::dore();
    case Teinte::attention: return theme::couleurAttention();
    case Teinte::grise: return theme::gris();
    case Teinte::normale: break;
    }
    return theme::texte();
}

namespace {

// Must match the headings in headerData() and the column numbers tested in data().
constexpr int kColonnesEcheances = 8;

// The schedule's lines, each formatted when the table reads it; the
// status of a line under Qt::UserRole.
class ModeleEcheances : public QAbstractTableModel
{
public:
    ModeleEcheances(suivi_credits::LignesEcheances lignes, QObject *parent)
        : QAbstractTableModel(parent), m_lignes(std::move(lignes))
    {}

    const suivi_credits::LignesEcheances &lignes() const { return m_lignes; }
    // A line's cells are read one after another: it is made once for them.
    const suivi_credits::CelluleEch &ligne(int rang) const
    {
        // m_rang starts at -1, which no row equals, so the first read fills the cache. The
        // reference returned shows another line as soon as another rank is asked for: copy what
        // must outlast that.
        if (rang != m_rang) {
            m_ligne = m_lignes[rang];
            m_rang = rang;
        }
        return m_ligne;
    }

    // A valid parent is a cell, and cells have no children in a flat table.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_lignes.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : kColonnesEcheances; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // The row is checked before ligne() indexes the lines with it.
        if (!i.isValid() || i.row() >= m_lignes.size())
            return {};
        const int col = i.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return ligne(i.row()).textes.value(col);
        case Qt::TextAlignmentRole:
            // Columns 2 to 6, from Capital to Capital restant, are amounts and align on the right;
            // the others keep the view's default.
            return col >= 2 && col <= 6 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        case Qt::ForegroundRole: {
            const suivi_credits::CelluleEch &c = ligne(i.row());
            // Column 5 is Reste, which changes colour once nothing is left on the line.
            if (col == 5)
                return c.resteNul ? theme::em() : theme::texte();
            if (col == 6)
                return theme::gris();
            if (col == 7)
                return couleurCredit(suivi_credits::teinteStatut(c.statut));
            return {};
        }
        // The same answer for every column, so the status can be read from whichever cell is at
        // hand.
        case Qt::UserRole: return ligne(i.row()).statut;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList entetes{QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Capital"),
            QStringLiteral("Intérêt"), QStringLiteral("Payé"), QStringLiteral("Reste"),
            QStringLiteral("Capital restant"), QStringLiteral("État")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < entetes.size())
            return entetes[section];
        return QAbstractTableModel::headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    suivi_credits::LignesEcheances m_lignes;
    mutable int m_rang = -1;
    mutable suivi_credits::CelluleEch m_ligne;
};

// Rows of one height, columns sized once from the widest lines and the
// headings (again when the font or style changes), never from every row at
// each layout.
class TableEcheances : public QTableView
{
public:
    TableEcheances(ModeleEcheances *modele, QWidget *parent) : QTableView(parent), m_modele(modele)
    {
        // setModel() does not take ownership: as a child of the table, the model is destroyed with
        // it.
        m_modele->setParent(this);
        setModel(m_modele);
        ui::reglerTableLecture(this);
        horizontalHeader()->setStretchLastSection(true);
        // Comes last because it measures through the model, with the table's settings already in
        // place.
        ajusterColonnes();
    }

    // Resizing a column to its contents asks here, so it too uses the cached widths instead of
    // measuring rows; -1 means no hint.
    int sizeHintForColumn(int colonne) const override
    {
        return colonne >= 0 && colonne < kColonnesEcheances ? largeurTextes(colonne) : -1;
    }

    void ajusterColonnes()
    {
        // The style and its font must be applied before measuring, or the widths would be those of
        // another font.
        ensurePolished();
        QHeaderView *h = horizontalHeader();
        for (int c = 0; c < kColonnesEcheances; ++c)
            h->resizeSection(c, std::max({largeurTextes(c), h->sectionSizeHint(c), h->minimumSectionSize()}));
    }

protected:
    void changeEvent(QEvent *e) override
    {
        QTableView::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            // largeurTextes() measures only when the cache is empty, so it is cleared before the
            // columns are adjusted.
            m_largeurs.clear();
            ajusterColonnes();
        }
    }

private:
    // What a column sized to its contents would take, measured through the
    // delegate on the widest lines only.
    int largeurTextes(int colonne) const
    {
        // One pass fills all the columns. The zeros are assigned first, so a schedule without
        // lines also leaves the cache filled and is not measured again.
        if (m_largeurs.empty()) {
            m_largeurs.assign(kColonnesEcheances, 0);
            for (const qsizetype r : m_modele->lignes().plusLarges())
                for (int k = 0; k < kColonnesEcheances; ++k)
                    m_largeurs[size_t(k)] =
                        std::max(m_largeurs[size_t(k)], sizeHintForIndex(m_modele->index(int(r), k)).width());
        }
        // One pixel more for the grid line: a widest cell of 74 gives 75 with the grid shown, 74
        // without.
        return m_largeurs[size_t(colonne)] + (showGrid() ? 1 : 0);
    }

    ModeleEcheances *m_modele;
    mutable std::vector<int> m_largeurs; // the widest cell per column, measured once per font
};

} // namespace

TableauEcheances::TableauEcheances(const EtatCredit &etat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableauEcheances"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Without a schedule the layout stays empty and m_table null, and the note is not looked for
    // either.
    if (!etat.echeancier)
        return;
    auto *modele = new ModeleEcheances(suivi_credits::LignesEcheances(etat), this);
    const int n = modele->rowCount();
    m_table = new TableEcheances(modele, this);
    m_table->setObjectName(QStringLiteral("echeances"));
    // Room for the heading and at most 12 rows, the rest being scrolled to. With a 32-pixel
    // heading and 30-pixel rows, 5 lines ask for 32 + 4 + 150 = 186 pixels, and 40 lines for 32 +
    // 4 + 360 = 396.
    const int hauteur = m_table->horizontalHeader()->sizeHint().height() + 4
        + m_table->verticalHeader()->defaultSectionSize() * std::min(n, 12);
    m_table->setMinimumHeight(hauteur);
    v->addWidget(m_table);
    if (const std::optional<QString> note = suivi_credits::noteAnnule(etat)) {
        auto *l = ui::texte(ui::Role::PetiteNote, *note, this, theme::em());
        l->setObjectName(QStringLiteral("noteAnnule"));
        v->addWidget(l);
    }
}
