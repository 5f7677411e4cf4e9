/*
 * Shows an organisation's alerts: those about the organisation in one card, then a grid of member
 * cards that open the member's page when chosen. The page keeps the computed alerts, so changing
 * the filter only redraws from them. The model holds the whole member list but exposes it row by
 * row, and the grid view lays out the exposed rows for the viewport's width. One layout function
 * places a card's parts, and the delegate paints from those same rectangles, so measuring and
 * drawing must use the same fonts. The grid keeps its measures between calls and must drop them
 * when a font or style changes.
 */
#include "meetings/ui/alertes_page.h"

#include "base/theme.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Member cards built at once, then as the page scrolls near its end.
constexpr int kLotAlertes = 24;

// The glyph of an alert in its level's colour: drawn once per glyph and
// colour, a member card holds many lines and the page many cards.
QPixmap imageAlerte(const Alerte &a)
{
    // The key joins the glyph's name and its colour with alpha, so a changed theme colour adds a
    // new entry instead of reusing a glyph drawn in the old one. The size is not in the key
    // because it is fixed at 18.
    static QHash<QString, QPixmap> dessinees;
    const QColor couleur = alertes::couleurNiveau(a.niveau);
    const QString cle = alertes::nomIcone(a.icone) + u'|' + couleur.name(QColor::HexArgb);
    auto it = dessinees.constFind(cle);
    if (it == dessinees.cend())
        it = dessinees.insert(cle, ui::imageIcone(alertes::nomIcone(a.icone), couleur, 18));
    return *it;
}

// The alert's icon in its level's colour, then its message (muted for info).
QWidget *ligneAlerte(const Alerte &a, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ligneAlerte"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(8);
    auto *texte = ui::texte(ui::Role::Corps, a.message, w, a.niveau == Niveau::info ? theme::gris() : theme::texte());
    // The glyph centred on the text's first line, whatever the text's size.
    auto *icone = new QLabel(w);
    icone->setObjectName(QStringLiteral("iconeAlerte"));
    icone->setPixmap(imageAlerte(a));
    icone->setAlignment(Qt::AlignCenter);
    icone->setFixedHeight(std::max(18, texte->fontMetrics().height()));
    l->addWidget(icone, 0, Qt::AlignTop);
    l->addWidget(texte, 1, Qt::AlignTop);
    return w;
}

// The inner margins of a member card (its 1-pixel border included), its
// header's disc and chevron, the room between its parts.
constexpr int kAlerteMargeG = 15, kAlerteMargeH = 11, kAlerteMargeD = 15, kAlerteMargeB = 13;
constexpr int kAlerteBadge = 36, kAlerteChevron = 22, kAlerteEntreTete = 10, kAlerteEntreLignes = 6,
              kAlerteBordLigne = 2;
// The glyph's side must stay equal to the size drawn by imageAlerte: the delegate paints the
// pixmap from the rectangle's top-left corner, without scaling it to the rectangle.
constexpr int kAlerteIcone = 18, kAlerteApresIcone = 8;

// The card's texts for a screen reader: the name, then each alert.
QString texteAccessibleAlertes(const alertes::VuePage::Membre &m)
{
    QStringList l{json::valeurTexte(m.ligne, "nom_complet")};
    for (const Alerte &a : m.alertes)
        l << a.message;
    return l.join(QStringLiteral(" · "));
}

} // namespace

namespace alertes_ui {

// Computes the rectangles of one card, relative to the card's own top-left corner, going down with
// y as a running position. The sizes kept in lignes are keyed by message alone, so one table may
// serve only one policeTexte. Without a table each message is measured at the given width.
MiseEnPageCarte miseEnPageCarte(const alertes::VuePage::Membre &membre, int largeur, const QFont &policeNom,
    const QFont &policeTexte, TaillesLignes *lignes)
{
    MiseEnPageCarte r;
    const QFontMetrics mn(policeNom), mt(policeTexte);
    // Keeps the right edge from passing left of the left one when the width is smaller than the
    // margins.
    const int gauche = kAlerteMargeG, droite = std::max(gauche, largeur - kAlerteMargeD);
    int y = kAlerteMargeH;
    // The header: the disc, the name, the chevron, centred on one line.
    const int tete = std::max({kAlerteBadge, kAlerteChevron, mn.height()});
    r.badge = QRect(gauche, y + (tete - kAlerteBadge) / 2, kAlerteBadge, kAlerteBadge);
    r.chevron = QRect(droite - kAlerteChevron, y + (tete - kAlerteChevron) / 2, kAlerteChevron, kAlerteChevron);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. At a width of 300 the
    // disc covers 15 to 50, the name starts at 61 and the chevron at 263, which leaves the name
    // 192 pixels.
    const int xNom = r.badge.right() + 1 + kAlerteEntreTete;
    r.nom =
        QRect(xNom, y + (tete - mn.height()) / 2, std::max(0, r.chevron.left() - kAlerteEntreTete - xNom), mn.height());
    y += tete;
    // Each alert: its glyph centred on the message's first line, the
    // message wrapped in what the glyph leaves.
    const int xTexte = gauche + kAlerteIcone + kAlerteApresIcone;
    // At a width of 300 the message gets 285 - 41 = 244 pixels. The floor of 1 keeps a usable
    // wrapping width in a very narrow card.
    const int largeurTexte = std::max(1, droite - xTexte);
    const int hauteurIcone = std::max(kAlerteIcone, mt.height());
    for (const Alerte &a : membre.alertes) {
        y += kAlerteEntreLignes + kAlerteBordLigne;
        constexpr int drapeaux = Qt::TextWordWrap | Qt::AlignLeft;
        // -1 means not known yet: it stays so without a table, or when the unbounded line does not
        // fit, and the wrapped measure below then runs.
        int hauteurTexte = -1;
        if (lignes) {
            // Its size on one unbounded line: narrower than the room left, it
            // is laid out there as on that line. Shaping a text is the
            // costly part, and the layout probes several widths.
            auto it = lignes->constFind(a.message);
            if (it == lignes->cend())
                it = lignes->insert(
                    a.message, mt.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), drapeaux, a.message).size());
            if (it->width() < largeurTexte)
                hauteurTexte = it->height();
        }
        if (hauteurTexte < 0)
            hauteurTexte = mt.boundingRect(QRect(0, 0, largeurTexte, 1 << 20), drapeaux, a.message).height();
        r.icones << QRect(gauche, y + (hauteurIcone - kAlerteIcone) / 2, kAlerteIcone, kAlerteIcone);
        // An empty message still gets one line's height, so icones and textes keep one usable
        // rectangle per alert, in the order of the alerts.
        r.textes << QRect(xTexte, y, largeurTexte, std::max(hauteurTexte, mt.height()));
        y += std::max(hauteurIcone, r.textes.back().height()) + kAlerteBordLigne;
    }
    r.hauteur = y + kAlerteMargeB;
    return r;
}

ModeleAlertes::ModeleAlertes(QList<alertes::VuePage::Membre> membres, QObject *parent)
    : QAbstractListModel(parent), m_membres(std::move(membres))
{}

// Exposes one more member, in list order; once the whole list is shown, further calls do nothing.
// The count must change between beginInsertRows and endInsertRows, since the attached view reads
// rowCount when it is told of the new row.
void ModeleAlertes::montrerSuivant()
{
    if (m_montres >= m_membres.size())
        return;
    beginInsertRows({}, m_montres, m_montres);
    ++m_montres;
    endInsertRows();
}

int ModeleAlertes::rowCount(const QModelIndex &parent) const
{
    // Only the members exposed so far are counted. A valid parent has no children, as a flat list
    // requires.
    return parent.isValid() ? 0 : m_montres;
}

QVariant ModeleAlertes::data(const QModelIndex &index, int role) const
{
    // A member not exposed yet answers like a missing row, even though it is already in m_membres.
    if (!index.isValid() || index.row() >= m_montres)
        return {};
    const alertes::VuePage::Membre &m = m_membres[index.row()];
    switch (role) {
    case Qt::DisplayRole: return json::valeurTexte(m.ligne, "nom_complet");
    case Qt::AccessibleTextRole: return texteAccessibleAlertes(m);
    case Qt::ToolTipRole: return QStringLiteral("Ouvrir la fiche du membre");
    case kId: return json::valeurTexte(m.ligne, "id");
    case kNumero: return json::valeurTexte(m.ligne, "numero");
    default: return {};
    }
}

namespace {

// Paints a member card: the ivory card, the number's disc, the name, the
// chevron, and each alert's glyph and message as the card's layout places
// them.
class DelegueCartesAlertes : public QStyledItemDelegate
{
public:
    explicit DelegueCartesAlertes(GrilleAlertes *grille) : QStyledItemDelegate(grille), m_grille(grille) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The grid decides the card's size; the delegate only reports it, never below the
        // rectangle it was given.
        return m_grille->visualRect(index).size().expandedTo(option.rect.size());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect carte = option.rect;
        // This reference points into the grid's kept layout, which is replaced when the viewport's
        // width or the row count changes, so it must not be held beyond this call.
        const MiseEnPageCarte &mise = m_grille->miseEnPage(index.row());
        const alertes::VuePage::Membre &m = m_grille->modele()->membre(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The current card is outlined only while the grid itself has the keyboard focus.
        const bool focus = (option.state & QStyle::State_HasFocus) && m_grille->hasFocus();
        p->setPen(focus ? QPen(theme::em(), 2) : QPen(theme::couleurBordure(), 1));
        p->setBrush(theme::couleurIvoire());
        // The half-pixel inset centres the 1-pixel border on whole pixels, so antialiasing does
        // not blur it.
        p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // From here on the painter works in the card's own coordinates, those of miseEnPageCarte.
        // The card's outline above is drawn in the viewport's, so it has to come before this
        // shift.
        p->translate(carte.topLeft());

        p->setPen(Qt::NoPen);
        p->setBrush(theme::beige());
        p->drawEllipse(mise.badge);
        QFont numero = ui::police(0.9, QFont::DemiBold);
        p->setFont(numero);
        p->setPen(theme::texte());
        p->drawText(mise.badge, Qt::AlignCenter, json::valeurTexte(m.ligne, "numero"));

        p->setFont(m_grille->policeNom());
        p->drawText(mise.nom, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m_grille->policeNom())
                .elidedText(json::valeurTexte(m.ligne, "nom_complet"), Qt::ElideRight, mise.nom.width()));
        p->drawPixmap(mise.chevron.topLeft(), chevron());

        p->setFont(m_grille->policeTexte());
        // The second bound keeps the loop inside the rectangles of the layout.
        for (qsizetype i = 0; i < m.alertes.size() && i < mise.textes.size(); ++i) {
            const Alerte &a = m.alertes[i];
            p->drawPixmap(mise.icones[i].topLeft(), imageAlerte(a));
            p->setPen(a.niveau == Niveau::info ? theme::gris() : theme::texte());
            // The wrapping and left-alignment flags match those used for measuring; other flags
            // could wrap the message differently from the height reserved for it.
            p->drawText(mise.textes[i], Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, a.message);
        }
        p->restore();
    }

private:
    // Drawn once per palette: every card holds one.
    static QPixmap chevron()
    {
        static QHash<QRgb, QPixmap> dessines;
        const QColor c = theme::gris();
        auto it = dessines.constFind(c.rgba());
        if (it == dessines.cend())
            it = dessines.insert(c.rgba(), ui::imageIcone(QStringLiteral("chevron_right"), c, kAlerteChevron));
        return *it;
    }

    GrilleAlertes *m_grille;
};

} // namespace

GrilleAlertes::GrilleAlertes(ModeleAlertes *modele, QWidget *parent)
    : QAbstractItemView(parent), m_modele(modele), m_nom(ui::police(1.0, QFont::Bold)), m_texte(ui::police())
{
    setObjectName(QStringLiteral("grilleAlertes"));
    setAccessibleName(QStringLiteral("Membres concernés"));
    // The page creates the model without a parent; the view becomes its owner here and deletes it
    // with itself.
    m_modele->setParent(this);
    setModel(m_modele);
    setItemDelegate(new DelegueCartesAlertes(this));
    setFrameShape(QFrame::NoFrame);
    // The view does not scroll: it asks for the height of its cards and the page's scroll area
    // moves it as a whole. The rest of the class relies on this by using positions in the viewport
    // without any scroll offset.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next widget; the arrow keys move between cards.
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// n columns need n minimum widths and n - 1 gaps, so adding one gap to the width lets a plain
// division count them. With a minimum of 300 and a gap of 10, a width of 610 gives 620 / 310 = 2,
// and 609 gives 1. There are never more columns than exposed cards, and at least one.
int GrilleAlertes::colonnes(int largeur) const
{
    const int n = std::max(1, m_modele->rowCount());
    return std::clamp((largeur + kEcart) / (kLargeurMin + kEcart), 1, n);
}

// The three stores depend on the fonts but none has the font in its key, so they must be emptied
// together.
void GrilleAlertes::oublier()
{
    m_grille = Grille{};
    m_mesures.clear();
    m_lignes.clear();
}

// Returns the layout of one card at one width, measuring it on first use. The reference points
// into storage that a later call may move or erase, so the caller copies it before asking for
// another card.
const MiseEnPageCarte &GrilleAlertes::mesure(int rang, int largeurCarte) const
{
    // The layout probes a few widths (with and without the page's scroll
    // bar): the cards measured at each are kept, a handful of widths at most.
    auto it = std::find_if(
        m_mesures.begin(), m_mesures.end(), [largeurCarte](const auto &m) { return m.first == largeurCarte; });
    if (it == m_mesures.end()) {
        // The oldest width goes first. One grid width uses up to two column widths, one pixel
        // apart, so four entries cover two grid widths.
        if (m_mesures.size() >= 4)
            m_mesures.erase(m_mesures.begin());
        m_mesures.emplace_back(largeurCarte, std::vector<MiseEnPageCarte>());
        it = m_mesures.end() - 1;
    }
    // Only that card: the columns' widths differ by a pixel, each card is
    // measured at its own column's.
    std::vector<MiseEnPageCarte> &cartes = it->second;
    // A height of -1 marks a card not measured at this width. A measured one is at least 60 high
    // (margins 11 and 13, header 36), so the two cannot be confused.
    if (cartes.size() <= size_t(rang))
        cartes.resize(size_t(rang) + 1, MiseEnPageCarte{.hauteur = -1});
    MiseEnPageCarte &carte = cartes[size_t(rang)];
    if (carte.hauteur < 0)
        carte = miseEnPageCarte(m_modele->membre(rang), largeurCarte, m_nom, m_texte, &m_lignes);
    return carte;
}

// Places the exposed cards row by row and keeps the result for one width. A change in the row
// count also makes it stale, so exposing a card needs no explicit reset, and cards already
// measured at the same column width are not measured again.
const GrilleAlertes::Grille &GrilleAlertes::grille(int largeur) const
{
    const int n = m_modele->rowCount();
    if (m_grille.largeur == largeur && int(m_grille.cartes.size()) == n)
        return m_grille;
    // The columns share the width out; the first ones take the odd pixels.
    Grille g;
    g.largeur = largeur;
    g.colonnes = colonnes(largeur);
    const int aPartager = std::max(0, largeur - (g.colonnes - 1) * kEcart);
    // Example with a gap of 10: a width of 1000 in 3 columns leaves 980 to share, 326 each and 2
    // over, so the columns are 327, 327 and 326 wide and fill the width exactly with their two
    // gaps.
    const auto largeurColonne = [&](int c) { return aPartager / g.colonnes + (c < aPartager % g.colonnes ? 1 : 0); };
    g.mises.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        g.mises.push_back(mesure(i, largeurColonne(i % g.colonnes)));
    int y = 0;
    for (int debut = 0; debut < n; debut += g.colonnes) {
        const int fin = std::min(n, debut + g.colonnes);
        // The cards of a row all take the height of the tallest, which keeps both their tops and
        // their bottoms in order through the list; indexAt depends on that.
        int hauteur = 0;
        for (int i = debut; i < fin; ++i)
            hauteur = std::max(hauteur, g.mises[size_t(i)].hauteur);
        int x = 0;
        for (int i = debut; i < fin; ++i) {
            const int l = largeurColonne(i - debut);
            g.cartes.emplace_back(x, y, l, hauteur);
            x += l + kEcart;
        }
        // The gap is added between rows only, so the total height ends at the last card's bottom.
        y += hauteur + (fin < n ? kEcart : 0);
    }
    g.hauteur = y;
    m_grille = std::move(g);
    return m_grille;
}

const MiseEnPageCarte &GrilleAlertes::miseEnPage(int rang) const
{
    // rang must be an exposed row: nothing checks the bound here.
    return grille(viewport()->width()).mises[size_t(rang)];
}

int GrilleAlertes::heightForWidth(int largeur) const
{
    // The layout is computed for the viewport, so the frame is taken off the width and added back
    // to the height.
    const int m = 2 * frameWidth();
    return grille(std::max(0, largeur - m)).hauteur + m;
}

QSize GrilleAlertes::sizeHint() const
{
    // The height is that of the current width, or of the minimum width while the view is narrower,
    // so the hint changes with each resize that rewraps the cards.
    return QSize(kLargeurMin, heightForWidth(std::max(width(), kLargeurMin)));
}

QSize GrilleAlertes::minimumSizeHint() const
{
    return QSize(std::min(kLargeurMin, 200), 0);
}

QRect GrilleAlertes::visualRect(const QModelIndex &index) const
{
    // An index that is invalid or from another model gets an empty rectangle.
    if (!index.isValid() || index.model() != m_modele)
        return {};
    const Grille &g = grille(viewport()->width());
    return size_t(index.row()) < g.cartes.size() ? g.cartes[size_t(index.row())] : QRect();
}

void GrilleAlertes::scrollTo(const QModelIndex &index, ScrollHint)
{
    // The page around scrolls: the card is brought into its view.
    const QRect r = visualRect(index);
    if (!r.isValid())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *zone = qobject_cast<QScrollArea *>(w)) {
            const QPoint haut = viewport()->mapTo(zone->widget(), r.topLeft());
            // ensureVisible takes a point and margins around it: the card's centre with half its
            // size on each side. A card from 400 to 500 gives the point 450 and a margin of 50.
            // The search stops at the nearest scroll area above the view.
            zone->ensureVisible(haut.x() + r.width() / 2, haut.y() + r.height() / 2, r.width() / 2, r.height() / 2);
            return;
        }
}

QModelIndex GrilleAlertes::indexAt(const QPoint &point) const
{
    const Grille &g = grille(viewport()->width());
    // The rows' tops are in order: the first card whose bottom is below the point.
    const auto it =
        std::partition_point(g.cartes.begin(), g.cartes.end(), [&](const QRect &r) { return r.bottom() < point.y(); });
    // The binary search lands on the first card of a row, and this walk then goes through that
    // row. A point in a gap between columns or rows is in no card and gives an invalid index.
    for (auto i = it; i != g.cartes.end() && i->top() <= point.y(); ++i)
        if (i->contains(point))
            return m_modele->index(int(i - g.cartes.begin()));
    return {};
}

QModelIndex GrilleAlertes::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = m_modele->rowCount();
    if (n == 0)
        return {};
    // Must be the same column count as the layout's, or up and down would leave the column seen on
    // screen.
    const int c = colonnes(viewport()->width());
    // Without a current card the start is -1, so a step left or right, up or down lands on the
    // first card.
    int i = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (action) {
    case MoveLeft:
    case MovePrevious: i = std::max(0, i - 1); break;
    case MoveRight:
    case MoveNext: i = std::min(n - 1, i + 1); break;
    // Up and down stay put when there is no card directly above or below. With 7 cards in 3
    // columns, down from row 4 would be 7, past the last one, so the cursor remains on 4.
    case MoveUp: i = i < 0 ? 0 : (i - c >= 0 ? i - c : i); break;
    case MoveDown: i = i < 0 ? 0 : (i + c < n ? i + c : i); break;
    case MoveHome: i = 0; break;
    case MoveEnd: i = n - 1; break;
    // A page is three rows of cards, cut off at the first and last card, where the column may
    // change.
    case MovePageUp: i = std::max(0, i - 3 * c); break;
    case MovePageDown: i = std::min(n - 1, i + 3 * c); break;
    }
    return m_modele->index(std::max(0, i));
}

void GrilleAlertes::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // Only the card under the rectangle's centre is selected; when the centre falls in a gap the
    // selection is left as it is.
    const QModelIndex i = indexAt(rect.center());
    if (i.isValid())
        selectionModel()->select(i, command);
}

QRegion GrilleAlertes::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion r;
    for (const QModelIndex &i : selection.indexes())
        r += visualRect(i);
    return r;
}

void GrilleAlertes::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // New rows can make the grid taller, and only the surrounding layout can give it that height,
    // so it is told to ask again.
    updateGeometry();
    viewport()->update();
}

void GrilleAlertes::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const Grille &g = grille(viewport()->width());
    const QRect zone = e->rect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (size_t i = 0; i < g.cartes.size(); ++i) {
        const QRect &r = g.cartes[i];
        // Tops never decrease along the list, so the cards after this one are below the exposed
        // zone too.
        if (r.top() > zone.bottom())
            break;
        if (!r.intersects(zone))
            continue;
        const QModelIndex index = m_modele->index(int(i));
        option.rect = r;
        // The state is rebuilt for each card, otherwise the focus flag of the current card would
        // carry over to the next ones.
        option.state = QStyle::State_Enabled;
        if (index == currentIndex())
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&p, option, index);
    }
}

void GrilleAlertes::resizeEvent(QResizeEvent *e)
{
    QAbstractItemView::resizeEvent(e);
    // A new width can rewrap messages and change the number of columns. The layout is asked again
    // only when the height needed differs from the present one, which lets the exchange settle.
    if (grille(viewport()->width()).hauteur + 2 * frameWidth() != height())
        updateGeometry();
}

void GrilleAlertes::changeEvent(QEvent *e)
{
    QAbstractItemView::changeEvent(e);
    // A new font or style changes every text's size.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        // The fonts are renewed and the old measures dropped before the geometry is asked for
        // again, since that request leads to new measuring.
        m_nom = ui::police(1.0, QFont::Bold);
        m_texte = ui::police();
        oublier();
        updateGeometry();
    }
}

void GrilleAlertes::keyPressEvent(QKeyEvent *e)
{
    const bool choisir = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    // With Ctrl or Alt held, or without a current card, the key goes on to the base class.
    if (choisir && currentIndex().isValid() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit carteChoisie(currentIndex());
        return;
    }
    QAbstractItemView::keyPressEvent(e);
}

void GrilleAlertes::mousePressEvent(QMouseEvent *e)
{
    QAbstractItemView::mousePressEvent(e);
    // Remembers the card under a left press; another button or a press in a gap leaves it invalid.
    m_appuye = e->button() == Qt::LeftButton ? indexAt(e->position().toPoint()) : QModelIndex();
}

void GrilleAlertes::mouseReleaseEvent(QMouseEvent *e)
{
    QAbstractItemView::mouseReleaseEvent(e);
    const QModelIndex i = indexAt(e->position().toPoint());
    // A click counts only when released on the card where it was pressed, so dragging off a card
    // cancels it. The validity check matters because two invalid indexes compare equal: a press
    // and release in gaps would otherwise choose one.
    if (e->button() == Qt::LeftButton && i.isValid() && i == m_appuye)
        emit carteChoisie(i);
    m_appuye = QModelIndex();
}

} // namespace alertes_ui

AlertesPage::AlertesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Alertes et irrégularités"), Options{.devises = true}, parent)
{}

// While the currencies are not loaded the alerts are computed with a null table. The result is
// kept in m_alertes for the filter to redraw from.
void AlertesPage::afficher(const DonneesOrg &d)
{
    // The hub that opened this page computed them a moment ago for the
    // same bundle: its result is read again, not computed anew.
    m_alertes = alertes::alertesDe(d, devisesChargees() ? &devises() : nullptr);
    dessiner();
}

void AlertesPage::filtrer(bool gravesSeules)
{
    // Clicking the chip already chosen must not rebuild the page.
    if (gravesSeules == m_gravesSeules)
        return;
    m_gravesSeules = gravesSeules;
    dessiner();
}

// Rebuilds the whole body from m_alertes and the filter: it is emptied first, then the chips, the
// organisation card and the member grid are added in display order, and it is shown at the end.
void AlertesPage::dessiner()
{
    viderCorps();
    m_vue = alertes::vuePage(m_alertes, donnees().membres(), m_gravesSeules);

    auto *puces = new ui::Flux(nullptr, 8);
    // A button group is exclusive by default, so checking one chip unchecks the other.
    auto *groupe = new QButtonGroup(contenu());
    const auto puce = [&](const QString &nom, const QString &texte, bool graves) {
        auto *p = new ui::Puce(texte, ui::Puce::Choix, contenu());
        p->setObjectName(nom);
        p->setChecked(m_gravesSeules == graves);
        groupe->addButton(p);
        // graves is captured by value: it is a parameter of the helper, gone by the time the chip
        // is clicked.
        connect(p, &QPushButton::clicked, this, [this, graves]() { filtrer(graves); });
        puces->addWidget(p);
    };
    puce(QStringLiteral("toutes"), QStringLiteral("Toutes (%1)").arg(m_vue.toutes), false);
    puce(QStringLiteral("graves"), QStringLiteral("Graves (%1)").arg(m_vue.graves), true);
    corps()->addLayout(puces);

    if (m_vue.vide()) {
        auto *vide = ui::texte(
            ui::Role::Entete, QStringLiteral("Aucune irrégularité. Tout est en ordre."), contenu(), theme::em());
        vide->setObjectName(QStringLiteral("vide"));
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(24);
        corps()->addWidget(vide);
    }

    if (!m_vue.organisation.isEmpty()) {
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("carteOrganisation"));
        ui::definirPropriete(carte, "alerte", true); // the alert background
        auto *l = new QVBoxLayout(carte);
        l->setContentsMargins(16, 12, 16, 12);
        l->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Organisation"), carte));
        for (const Alerte &a : m_vue.organisation)
            l->addWidget(ligneAlerte(a, carte));
        corps()->addWidget(carte);
    }

    // Several columns of member cards in a wide window, one in a narrow one;
    // an organisation with many members gets its first screen at once, the
    // rest as the page scrolls.
    m_grille = nullptr;
    // The pointer was cleared just above, so it stays null when no member is to be shown.
    if (!m_vue.membres.isEmpty()) {
        auto *modele = new alertes_ui::ModeleAlertes(m_vue.membres);
        m_grille = new alertes_ui::GrilleAlertes(modele, contenu());
        connect(m_grille, &alertes_ui::GrilleAlertes::carteChoisie, this,
            [this](const QModelIndex &i) { ouvrirMembre(i.data(alertes_ui::ModeleAlertes::kId).toString()); });
        corps()->addWidget(m_grille);
        // Each call exposes the next card whatever rank it receives, so the calls follow the order
        // of the list.
        construireParLots(int(m_vue.membres.size()), kLotAlertes, [modele](int) { modele->montrerSuivant(); });
    }
    corps()->addStretch(1);
    montrerCorps();
}

void AlertesPage::construireTout()
{
    construireReste();
}

// The id is taken by value because a coroutine outlives the caller's temporary string once it
// suspends. Without a navigator nothing is opened.
QCoro::Task<> AlertesPage::ouvrirMembre(QString membreId)
{
    QPointer<AlertesPage> garde(this);
    if (!navigateur())
        co_return;
    // The member page reads the member's id from the organisation row.
    Json cible = org();
    cible["membre_id"] = u8(membreId);
    auto t =
        navigateur()->pousser(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche du membre")));
    co_await std::move(t);
    // The page may be destroyed while the member page is open, so the guard is tested before
    // touching it. If it is still there, the data is reloaded, as the alerts may no longer match
    // what was changed there.
    if (garde)
        recharger();
}
