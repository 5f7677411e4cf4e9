#include "platform/ui/page_defilante.h"

#include <QProgressBar>

#include "platform/ui/controles.h"

#include <QLayoutItem>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

PageDefilante::PageDefilante(const QString &titre, QWidget *parent, int largeurMax) : Page(parent)
{
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(0);
    m_barre = new BarreApp(titre, this);
    m_colonne->addWidget(m_barre);

    m_defilement = new QScrollArea(this);
    m_defilement->setWidgetResizable(true);
    m_defilement->setFrameShape(QFrame::NoFrame);
    auto *porteur = new QWidget(m_defilement);
    auto *rangee = new QHBoxLayout(porteur);
    rangee->setContentsMargins(0, 0, 0, 0);
    m_contenu = new QWidget(porteur);
    if (largeurMax > 0)
        m_contenu->setMaximumWidth(largeurMax);
    m_corps = new QVBoxLayout(m_contenu);
    m_corps->setContentsMargins(16, 16, 16, 24);
    m_corps->setSpacing(12);
    // Centred, at most largeurMax wide: the side stretches take the rest.
    // At the top, as tall as its content for its width: a layout aligned to
    // the top would size its content from one-line heights, and content
    // that wraps in a narrow window (text, rows of chips) would overlap.
    rangee->addStretch(1);
    rangee->addWidget(m_contenu, 100, Qt::AlignTop);
    rangee->addStretch(1);
    m_defilement->setWidget(porteur);
    m_colonne->addWidget(m_defilement, 1);
    connect(m_defilement->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { lotSuivantAuBesoin(); });
}

void PageDefilante::lotSuivantAuBesoin()
{
    if (m_lots.construits >= m_lots.total)
        return;
    const QScrollBar *b = m_defilement->verticalScrollBar();
    if (b->value() >= b->maximum() - 2 * m_defilement->viewport()->height())
        construireJusqua(m_lots.construits + m_lots.lot);
}

void PageDefilante::construireParLots(int total, int lot, std::function<void(int)> construire)
{
    m_lots = Lots{total, std::max(1, lot), 0, std::move(construire)};
    construireJusqua(m_lots.lot);
}

void PageDefilante::construireReste()
{
    construireJusqua(m_lots.total);
}

void PageDefilante::construireJusqua(int fin)
{
    if (!m_lots.construire)
        return;
    // Held here: a builder that empties the body ends the list under way.
    const std::function<void(int)> construire = m_lots.construire;
    fin = std::min(fin, m_lots.total);
    while (m_lots.construits < fin && m_lots.construire)
        construire(m_lots.construits++);
}

void PageDefilante::ajouterBandeau(QWidget *bandeau)
{
    m_colonne->insertWidget(1 + m_bandeaux++, bandeau);
}

void PageDefilante::remplirHauteur()
{
    if (auto *rangee = qobject_cast<QHBoxLayout *>(m_contenu->parentWidget()->layout()))
        rangee->setAlignment(m_contenu, Qt::Alignment());
}

void PageDefilante::reserverPlaceBarre()
{
    m_reserverBarre = true;
    m_defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_defilement->verticalScrollBar()->installEventFilter(this);
    placerBarre();
}

void PageDefilante::placerBarre()
{
    const QScrollBar *barre = m_defilement->verticalScrollBar();
    const int place = barre->isVisibleTo(m_defilement) ? 0 : barre->sizeHint().width();
    if (QLayout *rangee = m_contenu->parentWidget()->layout(); rangee && rangee->contentsMargins().right() != place)
        rangee->setContentsMargins(0, 0, place, 0);
}

bool PageDefilante::eventFilter(QObject *objet, QEvent *evenement)
{
    if (m_reserverBarre && objet == m_defilement->verticalScrollBar()
        && (evenement->type() == QEvent::Show || evenement->type() == QEvent::Hide))
        placerBarre();
    return Page::eventFilter(objet, evenement);
}

void PageDefilante::viderCorps()
{
    // The list being built was in the body.
    m_lots = Lots{};
    while (QLayoutItem *item = m_corps->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        // A nested layout is its own item: deleting the item deletes it once.
        delete item;
    }
    qDeleteAll(m_contenu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void PageDefilante::montrerCorps()
{
    if (!m_contenu->isVisible())
        return;
    // Each widget shown in a shown parent lays its parent out again at once:
    // a body of two thousand rows would be measured two thousand times, the
    // page hanging for minutes. The body's layout waits until all are shown,
    // then lays them out once.
    m_corps->setEnabled(false);
    for (QWidget *w : m_contenu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()))
            w->show();
    m_corps->setEnabled(true);
    m_corps->activate();
}

void PageDefilante::ajouterAttente()
{
    auto *attente = new QProgressBar(m_contenu);
    attente->setObjectName(QStringLiteral("attente"));
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setMaximumWidth(240);
    m_corps->addSpacing(48);
    m_corps->addWidget(attente, 0, Qt::AlignHCenter);
}

} // namespace ui
