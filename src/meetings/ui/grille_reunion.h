#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;

// The member cards in as many columns as the width allows (three at most),
// each column at least as wide as a card needs; cards are read across the
// columns, row by row (member 1 left, member 2 beside it).
class GrilleReunion : public QWidget
{
public:
    explicit GrilleReunion(QWidget *parent);
    void definir(QList<QWidget *> cartes);
    void ajouter(const QList<QWidget *> &cartes);
    int colonnes() const { return m_colonnes; }
    // One column of cards as narrow as they go (their rows of choices
    // wrapped): a narrow window scrolls the cards, not the page sideways.
    QSize minimumSizeHint() const override { return {m_largeurMinimum, QWidget::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The columns the width holds, placed and laid out at once.
    void disposer();
    int colonnesPour(int largeur);
    void placer(int n);
    QHBoxLayout *m_rangee;
    QList<QWidget *> m_cartes;
    int m_colonnes = 0;
    int m_largeurCarte = 360;
    int m_largeurMinimum = 0;
    bool m_mesure = false;
};
