#include "platform/ui/repartition_colonnes.h"
#include "platform/ui/tableau_textes.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace ui {

QList<int> repartirLargeurs(const QList<int> &contenus, const QList<int> &poids, int disponible)
{
    QList<int> largeurs = contenus;
    const auto poidsDe = [&poids](qsizetype i) { return std::max(0, poids.value(i, 1)); };
    qint64 somme = 0, total = 0;
    for (qsizetype i = 0; i < largeurs.size(); ++i) {
        somme += largeurs[i];
        total += poidsDe(i);
    }
    if (total == 0 || somme >= disponible)
        return largeurs;
    const qint64 reste = disponible - somme;
    qint64 donne = 0;
    for (qsizetype i = 0; i < largeurs.size(); ++i) {
        const qint64 part = reste * poidsDe(i) / total;
        largeurs[i] += int(part);
        donne += part;
    }
    // What the divisions left: less than one pixel per column that takes some.
    for (qsizetype i = 0; donne < reste && i < largeurs.size(); ++i)
        if (poidsDe(i) > 0) {
            ++largeurs[i];
            ++donne;
        }
    return largeurs;
}

RepartitionColonnes *RepartitionColonnes::installer(QTableView *t, QList<int> poids)
{
    auto *r = new RepartitionColonnes(t, std::move(poids));
    r->appliquer();
    return r;
}

RepartitionColonnes::RepartitionColonnes(QTableView *t, QList<int> poids)
    : QObject(t), m_table(t), m_vue(t->viewport()), m_poids(std::move(poids))
{
    QHeaderView *h = t->horizontalHeader();
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    t->installEventFilter(this);
    t->viewport()->installEventFilter(this);
    // New texts are measured once the model has said all of them: a table
    // filled cell by cell is measured once, not at every cell.
    if (QAbstractItemModel *m = t->model())
        suivreTextes(m, this, [this]() {
            m_contenus.clear();
            QMetaObject::invokeMethod(this, &RepartitionColonnes::disposer, Qt::QueuedConnection);
        });
}

int RepartitionColonnes::largeurContenu(const QTableView *t, int colonne)
{
    const QHeaderView *h = t->horizontalHeader();
    // (Public from the item view; the table's own measure is the one called.)
    const QAbstractItemView *vue = t;
    return std::max({vue->sizeHintForColumn(colonne), h->sectionSizeHint(colonne), h->minimumSectionSize()});
}

void RepartitionColonnes::appliquer()
{
    m_contenus.clear();
    disposer();
}

void RepartitionColonnes::disposer()
{
    QHeaderView *h = m_table->horizontalHeader();
    const int n = h->count();
    if (m_contenus.size() != n) {
        m_contenus.clear();
        for (int c = 0; c < n; ++c)
            m_contenus << largeurContenu(m_table, c);
    }
    QList<int> contenus = m_contenus, poids;
    for (int c = 0; c < n; ++c) {
        const bool cachee = m_table->isColumnHidden(c);
        poids << (cachee ? 0 : m_poids.value(c, 1));
        if (cachee)
            contenus[c] = 0;
    }
    const QList<int> largeurs = repartirLargeurs(contenus, poids, m_table->viewport()->width());
    for (int c = 0; c < n; ++c)
        if (!m_table->isColumnHidden(c) && h->sectionSize(c) != largeurs[c])
            h->resizeSection(c, largeurs[c]);
}

bool RepartitionColonnes::eventFilter(QObject *o, QEvent *e)
{
    // The kind of event first: the table is not asked anything about an
    // event it sends while it goes.
    if (e->type() == QEvent::Resize && o == m_vue)
        disposer();
    else if ((e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) && o == m_table) {
        // Measured again after the table itself has taken the change.
        m_contenus.clear();
        QMetaObject::invokeMethod(this, &RepartitionColonnes::disposer, Qt::QueuedConnection);
    }
    return false;
}

} // namespace ui
