/*
 * Turns one box layout between a row and a stack by comparing the window's width with a threshold.
 * The choice is made again when the widget is shown or resized and, through an event filter, when
 * its window is resized.
 */
#include "platform/ui/colonnes.h"

#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>

namespace ui {

Colonnes::Colonnes(int largeur, QWidget *parent, int espacement)
    : QWidget(parent), m_largeur(largeur), m_disposition(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_disposition->setContentsMargins(0, 0, 0, 0);
    m_disposition->setSpacing(espacement);
}

void Colonnes::ajouter(QWidget *colonne)
{
    // The equal stretch shares the room evenly between the columns.
    m_disposition->addWidget(colonne, 1, Qt::AlignTop);
}

void Colonnes::disposer()
{
    // The window's width, as the page's own breakpoints are.
    const auto sens = window()->width() >= m_largeur ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_disposition->direction() != sens)
        m_disposition->setDirection(sens);
}

void Colonnes::resizeEvent(QResizeEvent *e)
{
    disposer();
    QWidget::resizeEvent(e);
}

void Colonnes::showEvent(QShowEvent *e)
{
    // The window is known for certain only once shown, and may differ at a later showing: the
    // filter then moves to the new one.
    if (m_fenetre != window()) {
        if (m_fenetre)
            m_fenetre->removeEventFilter(this);
        m_fenetre = window();
        m_fenetre->installEventFilter(this);
    }
    disposer();
    QWidget::showEvent(e);
}

bool Colonnes::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_fenetre && e->type() == QEvent::Resize)
        disposer();
    return QWidget::eventFilter(o, e);
}

} // namespace ui
