#include "platform/ui/colonnes.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace ui {

Colonnes::Colonnes(int largeur, QWidget *parent, int espacement)
    : QWidget(parent), m_largeur(largeur), m_disposition(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_disposition->setContentsMargins(0, 0, 0, 0);
    m_disposition->setSpacing(espacement);
}

void Colonnes::ajouter(QWidget *colonne) { m_disposition->addWidget(colonne, 1, Qt::AlignTop); }

void Colonnes::resizeEvent(QResizeEvent *e)
{
    // The window's width, as the page's own breakpoints are.
    m_disposition->setDirection(window()->width() >= m_largeur ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget::resizeEvent(e);
}

} // namespace ui
