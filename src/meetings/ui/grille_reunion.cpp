#include "meetings/ui/grille_reunion.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

GrilleReunion::GrilleReunion(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("grilleMembres"));
    m_rangee = new QHBoxLayout(this);
    m_rangee->setContentsMargins(0, 0, 0, 0);
    m_rangee->setSpacing(12);
}

void GrilleReunion::definir(QList<QWidget *> cartes)
{
    m_cartes = std::move(cartes);
    m_colonnes = 0;
    m_mesure = false;
    placer(colonnesPour(width()));
}

void GrilleReunion::ajouter(const QList<QWidget *> &cartes)
{
    const qsizetype avant = m_cartes.size();
    m_cartes += cartes;
    if (!m_mesure || m_colonnes == 0) {
        m_colonnes = 0;
        placer(colonnesPour(width()));
        return;
    }
    // The cards already placed keep their measure: only the new ones are
    // measured, and while the columns stay as many they go to the end of
    // theirs. Taking the whole grid apart for each few cards measured and
    // laid out every card again, batch after batch.
    const int minimum = m_largeurMinimum;
    for (QWidget *c : cartes) {
        m_largeurCarte = std::max(m_largeurCarte, c->sizeHint().width());
        m_largeurMinimum = std::max(m_largeurMinimum, c->minimumSizeHint().width());
    }
    if (m_largeurMinimum != minimum)
        updateGeometry();
    const int n = std::clamp((width() + m_rangee->spacing()) / (m_largeurCarte + m_rangee->spacing()), 1, 3);
    if (n != m_colonnes) {
        m_colonnes = 0;
        placer(n);
        return;
    }
    for (qsizetype i = avant; i < m_cartes.size(); ++i) {
        auto *colonne = static_cast<QVBoxLayout *>(m_rangee->itemAt(int(i % n))->layout());
        colonne->insertWidget(colonne->count() - 1, m_cartes[i]); // before the stretch
    }
}

void GrilleReunion::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    disposer();
}

void GrilleReunion::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    disposer();
}

void GrilleReunion::disposer()
{
    const int n = colonnesPour(width());
    if (n == m_colonnes)
        return;
    placer(n);
    // The cards take their columns before the paint that follows this
    // resize or show: left to the layout's own request (or to a queued
    // call), a paint that came first drew every card in one column. Only
    // this grid's own items change here, never those of the layout that
    // resized it, which takes the grid's new height at its next pass.
    m_rangee->activate();
}

int GrilleReunion::colonnesPour(int largeur)
{
    // Measured once the cards are shown and styled (their chips' fonts
    // come from the sheet), then kept: a card that grows later (a fine
    // and its "pay later" box) grows in height, it does not take the
    // page from two columns to one under the user's eyes. A column is as
    // wide as a card whose choices hold on one line.
    if (!m_mesure) {
        m_largeurCarte = 360;
        m_largeurMinimum = 0;
        for (QWidget *c : std::as_const(m_cartes)) {
            m_largeurCarte = std::max(m_largeurCarte, c->sizeHint().width());
            m_largeurMinimum = std::max(m_largeurMinimum, c->minimumSizeHint().width());
        }
        m_mesure = isVisible() && !m_cartes.isEmpty();
    }
    return std::clamp((largeur + m_rangee->spacing()) / (m_largeurCarte + m_rangee->spacing()), 1, 3);
}

void GrilleReunion::placer(int n)
{
    if (n == m_colonnes)
        return;
    m_colonnes = n;
    while (QLayoutItem *colonne = m_rangee->takeAt(0))
        delete colonne; // its items, not the cards
    QList<QVBoxLayout *> colonnes;
    for (int c = 0; c < n; ++c) {
        auto *l = new QVBoxLayout();
        l->setSpacing(12);
        m_rangee->addLayout(l, 1);
        colonnes << l;
    }
    for (int i = 0; i < m_cartes.size(); ++i)
        colonnes[i % n]->addWidget(m_cartes[i]);
    for (QVBoxLayout *l : colonnes)
        l->addStretch(1);
}
