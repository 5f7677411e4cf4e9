#pragma once
// A row of controls that wraps: its items are laid left to right and go on
// the next line when the width runs out, so that a row of chips or of cards
// fits a narrow window instead of making the page scroll sideways. Its
// height follows its width (height for width); its comfortable size is one
// line.
//
// In columns (colonnes()), it is a grid of as many equal columns as fit,
// none narrower than asked nor than its widest item, each row's cells as
// tall as the row: three cards side by side in a wide window, one under the
// other in a narrow one.

#include <QLayout>
#include <QList>

namespace ui {

class Flux : public QLayout
{
public:
    explicit Flux(QWidget *parent = nullptr, int espacement = 6);
    ~Flux() override;
    // A grid whose columns are at least largeurColonne wide.
    static Flux *colonnes(int largeurColonne, int espacement = 12);
    // A grid of no fewer than minimum columns, nor more than maximum (0: as
    // many as it has items), empty ones keeping their place.
    void bornerColonnes(int minimum, int maximum)
    {
        m_minColonnes = minimum;
        m_maxColonnes = maximum;
        invalidate();
    }

    // w put at index (the end when out of range).
    void insererWidget(int index, QWidget *w);
    // w at the end, taking the room its line leaves (a card beside a fixed
    // block: the rest of the line in a wide window, the whole line alone).
    void ajouterEtire(QWidget *w);
    // Items at the top of their line instead of centred on it (cards of
    // unequal heights side by side).
    void alignerEnHaut() { m_enHaut = true; }
    // A layout as one item.
    void ajouterLayout(QLayout *l);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    void invalidate() override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &r) override;

private:
    // The width an item counts for on one line.
    int largeurDe(const QLayoutItem *item) const;
    // Lays the items out in r (or only measures): gives the height used.
    int poser(const QRect &r, bool appliquer) const;
    QList<QLayoutItem *> m_items;
    int m_largeurColonne = 0; // 0: items at their own width
    int m_minColonnes = 1, m_maxColonnes = 0;
    bool m_enHaut = false;
    QList<const QLayoutItem *> m_etires;
    // The last height measured for a width (layouts ask it again and again
    // while a page is laid out), until an item changes.
    mutable int m_largeurMesuree = -1, m_hauteurMesuree = 0;
};

} // namespace ui
