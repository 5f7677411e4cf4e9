#include "platform/ui/flux.h"

#include <QWidget>
#include <algorithm>

namespace ui {

Flux::Flux(QWidget *parent, int espacement) : QLayout(parent)
{
    setSpacing(espacement);
}

Flux::~Flux()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

Flux *Flux::colonnes(int largeurColonne, int espacement)
{
    auto *f = new Flux(nullptr, espacement);
    f->m_largeurColonne = largeurColonne;
    return f;
}

void Flux::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

void Flux::insererWidget(int index, QWidget *w)
{
    // Added as addWidget adds (an item that keeps the widget's sizes
    // between changes), then moved into place.
    addWidget(w);
    if (index >= 0 && index < m_items.size() - 1)
        m_items.move(m_items.size() - 1, index);
    invalidate();
}

void Flux::ajouterEtire(QWidget *w)
{
    addWidget(w);
    m_etires.append(m_items.last());
}

void Flux::ajouterLayout(QLayout *l)
{
    addChildLayout(l);
    addItem(l);
}

QLayoutItem *Flux::takeAt(int i)
{
    if (i < 0 || i >= m_items.size())
        return nullptr;
    m_etires.removeOne(m_items[i]);
    return m_items.takeAt(i);
}

Qt::Orientations Flux::expandingDirections() const
{
    return m_largeurColonne > 0 ? Qt::Horizontal : Qt::Orientations();
}

int Flux::largeurDe(const QLayoutItem *item) const
{
    // In columns an item's comfortable width does not count (a wrapped
    // text's is that of a long line): the column's does.
    if (m_largeurColonne > 0)
        return std::max(item->minimumSize().width(), m_largeurColonne);
    return std::max(item->sizeHint().width(), item->minimumSize().width());
}

QSize Flux::minimumSize() const
{
    // The widest item alone on its line, as narrow as it goes.
    QSize s;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize Flux::sizeHint() const
{
    // Every item on one line.
    int largeur = 0, hauteur = 0, visibles = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        largeur += largeurDe(item);
        hauteur = std::max(hauteur, item->sizeHint().expandedTo(item->minimumSize()).height());
        ++visibles;
    }
    const QMargins m = contentsMargins();
    return {largeur + std::max(0, visibles - 1) * spacing() + m.left() + m.right(), hauteur + m.top() + m.bottom()};
}

int Flux::heightForWidth(int largeur) const
{
    if (largeur != m_largeurMesuree) {
        m_hauteurMesuree = poser(QRect(0, 0, largeur, 0), false);
        m_largeurMesuree = largeur;
    }
    return m_hauteurMesuree;
}

void Flux::invalidate()
{
    m_largeurMesuree = -1;
    QLayout::invalidate();
}

void Flux::setGeometry(const QRect &r)
{
    QLayout::setGeometry(r);
    poser(r, true);
}

int Flux::poser(const QRect &r, bool appliquer) const
{
    const QRect zone = r.marginsRemoved(contentsMargins());
    const int disponible = std::max(0, zone.width());
    QList<QLayoutItem *> visibles;
    int colonne = m_largeurColonne;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty()) {
            visibles.append(item);
            colonne = std::max(colonne, item->minimumSize().width());
        }
    // The lines: in columns, as many items a line as columns fit (every
    // column as wide); otherwise as many as fit at their own width.
    QList<int> debuts;
    const int n = int(visibles.size());
    int parLigne = 0;
    if (m_largeurColonne > 0) {
        const int maximum = m_maxColonnes > 0 ? m_maxColonnes : std::max(1, n);
        parLigne =
            std::clamp((disponible + spacing()) / (colonne + spacing()), std::min(m_minColonnes, maximum), maximum);
        for (int i = 0; i < n; i += parLigne)
            debuts.append(i);
    } else {
        int largeurLigne = 0;
        for (int i = 0; i < n; ++i) {
            const int l = std::min(largeurDe(visibles[i]), disponible);
            if (i == 0 || largeurLigne + spacing() + l > disponible) {
                debuts.append(i);
                largeurLigne = l;
            } else
                largeurLigne += spacing() + l;
        }
    }
    // The columns share the width out; the first ones take the odd pixels.
    const int aPartager = parLigne > 0 ? disponible - (parLigne - 1) * spacing() : 0;
    const auto largeurColonne = [&](int i) {
        return aPartager / parLigne + (i % parLigne < aPartager % parLigne ? 1 : 0);
    };
    int y = zone.y();
    for (int k = 0; k < debuts.size(); ++k) {
        const int fin = k + 1 < debuts.size() ? debuts[k + 1] : n;
        // In a row, what the line leaves goes to its stretched items.
        int reste = disponible, etires = 0;
        if (parLigne == 0)
            for (int i = debuts[k]; i < fin; ++i) {
                reste -= std::max(visibles[i]->minimumSize().width(), std::min(largeurDe(visibles[i]), disponible))
                    + (i > debuts[k] ? spacing() : 0);
                etires += m_etires.contains(visibles[i]) ? 1 : 0;
            }
        QList<QSize> tailles;
        int hauteur = 0;
        for (int i = debuts[k]; i < fin; ++i) {
            QLayoutItem *item = visibles[i];
            int l = parLigne > 0 ? largeurColonne(i - debuts[k])
                                 : std::max(item->minimumSize().width(), std::min(largeurDe(item), disponible));
            if (parLigne == 0 && etires > 0 && reste > 0 && m_etires.contains(item))
                l += reste / etires;
            const int h = item->hasHeightForWidth() ? item->heightForWidth(l)
                                                    : item->sizeHint().expandedTo(item->minimumSize()).height();
            tailles.append({l, h});
            hauteur = std::max(hauteur, h);
        }
        if (appliquer) {
            // Cells of a grid row fill its height; a chip is centred on its line.
            int x = zone.x();
            for (int i = debuts[k]; i < fin; ++i) {
                const QSize t = tailles[i - debuts[k]];
                visibles[i]->setGeometry(parLigne > 0
                        ? QRect(x, y, t.width(), hauteur)
                        : QRect(QPoint(x, y + (m_enHaut ? 0 : (hauteur - t.height()) / 2)), t));
                x += t.width() + spacing();
            }
        }
        y += hauteur + (k + 1 < debuts.size() ? spacing() : 0);
    }
    return y - r.y() + contentsMargins().bottom();
}

} // namespace ui
