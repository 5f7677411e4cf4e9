/*
 * Shows a fixed list of texts as a wrapping grid of equal cards whose column count follows the
 * viewport's width. The model serves the texts and finds the largest number of subtitle lines;
 * with the two fonts and the icon, that gives the single card height used by the grid, the
 * delegate and the height reported to the parent layout. A resize goes through poserGrille, which
 * sets the cell size; at painting, the delegate has rectCarte turn each cell into the card's
 * rectangle. Fonts must therefore be set before any height is computed.
 */
#include "platform/ui/liste_cartes.h"

#include "base/theme.h"
#include "platform/ui/style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The inner margins of a card, the room between its icon and its texts.
constexpr int kMargeH = 14, kMargeV = 12, kEspace = 12;

class DelegueCarte : public QStyledItemDelegate
{
public:
    explicit DelegueCarte(ListeCartes *liste) : QStyledItemDelegate(liste), m_liste(liste) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Until poserGrille has set a grid the size is invalid, so a provisional width goes with
        // the real card height.
        return m_liste->gridSize().isValid() ? m_liste->gridSize() : QSize(100, m_liste->hauteurCarte());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect carte = m_liste->rectCarte(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The current card keeps its mark in the model of the view; the ring also needs the list
        // itself to hold the keyboard.
        const bool focus = option.state & QStyle::State_HasFocus && m_liste->hasFocus();
        p->setPen(focus ? QPen(theme::em(), 2) : QPen(theme::couleurBordure(), 1));
        p->setBrush(theme::beige());
        // The half-pixel inset centres the one-pixel border on whole pixels, which keeps its
        // straight edges sharp under antialiasing.
        p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

        const QPixmap &icone = m_liste->icone();
        // Measured in layout units, not raw pixels: a 96-pixel icon at a device ratio of 2 takes
        // 48.
        const QSize ti = icone.deviceIndependentSize().toSize();
        const QRect interieur = carte.adjusted(kMargeH, kMargeV, -kMargeH, -kMargeV);
        if (!icone.isNull())
            p->drawPixmap(interieur.topLeft(), icone);
        const int x = interieur.left() + (icone.isNull() ? 0 : ti.width() + kEspace);
        // QRect::right() is the last column inside the rectangle, hence the + 1; a very narrow
        // card gives 0 rather than a negative width.
        const int large = std::max(0, interieur.right() - x + 1);

        const QFontMetrics mt(m_liste->policeTitre()), ms(m_liste->policeSousTitre());
        p->setFont(m_liste->policeTitre());
        p->setPen(m_liste->couleurTitre());
        const QString titre = index.data(Qt::DisplayRole).toString();
        int y = interieur.top();
        p->drawText(QRect(x, y, large, mt.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
            mt.elidedText(titre, Qt::ElideRight, large));
        // The same 2 is counted in hauteurCarte; changing one without the other misplaces the
        // subtitle in its card.
        y += mt.lineSpacing() + 2;
        p->setFont(m_liste->policeSousTitre());
        p->setPen(theme::gris());
        for (const QString &l : index.data(ModeleCartes::kSousTitre).toString().split(u'\n')) {
            p->drawText(QRect(x, y, large, ms.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                ms.elidedText(l, Qt::ElideRight, large));
            y += ms.lineSpacing();
        }
        p->restore();
    }

private:
    ListeCartes *m_liste;
};

} // namespace

ModeleCartes::ModeleCartes(QList<CarteListe> cartes, QObject *parent)
    : QAbstractListModel(parent), m_cartes(std::move(cartes))
{
    // Lines are the separators plus one, but none for an empty subtitle: "a\nb" counts 2. The
    // cards are not altered afterwards, so this count stays valid.
    for (const CarteListe &c : m_cartes)
        m_lignes = std::max(m_lignes, int(c.sousTitre.count(u'\n')) + (c.sousTitre.isEmpty() ? 0 : 1));
}

int ModeleCartes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cartes.size());
}

QVariant ModeleCartes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cartes.size())
        return {};
    const CarteListe &c = m_cartes[index.row()];
    switch (role) {
    case Qt::DisplayRole: return c.titre;
    case kSousTitre: return c.sousTitre;
    // Painting elides long lines, so the tooltip carries the whole text.
    case Qt::ToolTipRole: return c.sousTitre.isEmpty() ? c.titre : c.titre + u'\n' + c.sousTitre;
    case Qt::AccessibleTextRole:
        // replace() changes the string in place, so it works on a copy and the stored subtitle
        // keeps its line breaks.
        return c.sousTitre.isEmpty()
            ? c.titre
            : c.titre + QStringLiteral(" ; ") + QString(c.sousTitre).replace(u'\n', QStringLiteral(" ; "));
    default: return {};
    }
}

// The bounds on the two widths keep the divisor in colonnes at 1 or more.
ListeCartes::ListeCartes(QList<CarteListe> cartes, const QPixmap &icone, const QColor &couleurTitre, int largeurMin,
    int ecart, QWidget *parent)
    : QListView(parent), m_modele(new ModeleCartes(std::move(cartes), this)), m_icone(icone),
      m_couleurTitre(couleurTitre), m_largeurMin(std::max(1, largeurMin)), m_ecart(std::max(0, ecart))
{
    m_titre = police(1.0, QFont::Bold);
    m_sousTitre = police(0.9);
    setModel(m_modele);
    setItemDelegate(new DelegueCarte(this));
    setViewMode(QListView::ListMode);
    // Filling left to right and wrapping at the edge is what makes rows of columns out of a list.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Laid out again by poserGrille at each new width, at once rather than
    // after the short delay of the adjusting mode.
    setResizeMode(QListView::Fixed);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A vertical bar would take width from the viewport, from which the columns are computed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The page's background shows between the cards.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The arrows then have a card to start from; without focus, currentChanged does not scroll the
    // page.
    if (m_modele->rowCount() > 0)
        setCurrentIndex(m_modele->index(0));
}

// n columns need n minimum widths and n - 1 gaps, so adding one gap to the width allows a plain
// division. With a minimum of 300 and a gap of 12, 924 gives 936 / 312 = 3 columns, and 923 gives
// 2.
int ListeCartes::colonnes(int largeur) const
{
    return std::max(1, (largeur + m_ecart) / (m_largeurMin + m_ecart));
}

int ListeCartes::largeurCellule(int largeur) const
{
    // A row's cells stay short of the whole width: the list wraps a cell
    // that reaches the edge, even its first, onto the next row.
    return std::max(1, (largeur - 1) / colonnes(largeur));
}

int ListeCartes::hauteurCarte() const
{
    const QFontMetrics mt(m_titre), ms(m_sousTitre);
    // The tallest subtitle sets the height for all cards: line spacings of 20 and 18 with two
    // subtitle lines give 20 + 2 + 36 = 58, or 82 with both margins, unless the icon is taller
    // than 58.
    const int textes = mt.lineSpacing() + 2 + ms.lineSpacing() * m_modele->lignesSousTitre();
    return 2 * kMargeV + std::max(textes, m_icone.isNull() ? 0 : m_icone.deviceIndependentSize().toSize().height());
}

int ListeCartes::heightForWidth(int largeur) const
{
    const int n = m_modele->rowCount();
    if (n == 0)
        return 0;
    // Division rounded up, so a partly filled last row counts: 7 cards in 3 columns take 3 rows.
    const int rangees = (n + colonnes(largeur) - 1) / colonnes(largeur);
    // Every row with its gap below, as the list lays them out: it then has
    // nothing to scroll of its own, and the wheel scrolls the page.
    return rangees * (hauteurCarte() + m_ecart);
}

QSize ListeCartes::sizeHint() const
{
    // At the minimum width there is one column, so this is the height of all the cards stacked.
    return {m_largeurMin, heightForWidth(m_largeurMin)};
}

QSize ListeCartes::minimumSizeHint() const
{
    return {std::min(m_largeurMin, 200), 0};
}

QRect ListeCartes::rectCarte(const QRect &cellule) const
{
    // The cells share the width evenly; the cards, as wide as each other,
    // leave the gap between them and none at the right edge.
    const int large = viewport()->width();
    const int n = colonnes(large);
    const int carte = (large - m_ecart * (n - 1)) / n;
    const int cellule0 = largeurCellule(large);
    // The cell's left edge serves only to find its column. For a width of 924, 3 columns and a gap
    // of 12, cells are 307 wide and cards 300: the cell at 614 is column 2, and its card runs from
    // 624 to the right edge.
    const int c = std::clamp(cellule.left() / cellule0, 0, n - 1);
    return {c * (carte + m_ecart), cellule.top(), carte, hauteurCarte()};
}

void ListeCartes::poserGrille()
{
    const int large = viewport()->width();
    if (large <= 0)
        return;
    const QSize grille(largeurCellule(large), hauteurCarte() + m_ecart);
    // An unchanged grid is left alone, which spares a full layout on resizes that only alter the
    // height.
    if (gridSize() != grille) {
        setGridSize(grille);
        doItemsLayout();
    }
}

void ListeCartes::resizeEvent(QResizeEvent *e)
{
    // The grid is set first, so the base class handles the resize with the new cells already in
    // place.
    poserGrille();
    QListView::resizeEvent(e);
    // An offset left from a smaller height would hide the top rows.
    verticalScrollBar()->setValue(0);
}

void ListeCartes::changeEvent(QEvent *e)
{
    QListView::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        m_titre = police(1.0, QFont::Bold);
        m_sousTitre = police(0.9);
        poserGrille();
        // The card height may have changed with the fonts, so the parent layout has to ask for
        // heightForWidth again.
        updateGeometry();
    }
}

void ListeCartes::currentChanged(const QModelIndex &courant, const QModelIndex &avant)
{
    QListView::currentChanged(courant, avant);
    // The page scrolls, not the list: the card reached by the keyboard is
    // brought into the page's view.
    if (!courant.isValid() || !hasFocus())
        return;
    // Only the nearest enclosing scroll area is moved.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *zone = qobject_cast<QScrollArea *>(w)) {
            const QRect r = rectCarte(visualRect(courant));
            const QPoint centre = viewport()->mapTo(zone->widget(), r.center());
            // Margins of half the card plus 8 around its centre bring the whole card into view
            // with a little room: 158 on each side for a width of 300.
            zone->ensureVisible(centre.x(), centre.y(), r.width() / 2 + 8, r.height() / 2 + 8);
            return;
        }
}

void ListeCartes::keyPressEvent(QKeyEvent *e)
{
    // Tab leaves the list, as it leaves any control of the page.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QListView::keyPressEvent(e);
}

} // namespace ui
