#include "platform/ui/hauteur_contenu.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ui {

namespace {

// The height d needs for all of its fields: what stands around the area
// (the buttons, the margins), then the fields themselves, whole at the
// area's width (rows of chips wrap).
int hauteurVoulue(QDialog *d, QScrollArea *zone)
{
    d->ensurePolished();
    const int autour = d->sizeHint().height() - zone->sizeHint().height();
    QWidget *champs = zone->widget();
    const int largeur = (zone->isVisible() ? zone->width() : d->width()) - 2 * zone->frameWidth();
    int hauteur = champs->heightForWidth(largeur);
    if (hauteur < 0)
        hauteur = champs->sizeHint().height();
    return autour + hauteur + 2 * zone->frameWidth();
}

class SuiviHauteur : public QObject
{
public:
    SuiviHauteur(QDialog *d, QScrollArea *zone, int plafond)
        : QObject(d), m_dialogue(d), m_zone(zone), m_plafond(plafond)
    {
        zone->widget()->installEventFilter(this);
        zone->installEventFilter(this);
    }

    // Grows d for its fields when they changed; a size given by hand is
    // kept, the fields scrolling when it is too small for them.
    void ajuster()
    {
        const bool grandir = m_grandir;
        m_prevu = m_grandir = false;
        if (!m_dialogue || !m_zone || !m_zone->widget())
            return;
        const int voulue = hauteurVoulue(m_dialogue, m_zone);
        int hauteur = m_dialogue->height();
        if (grandir && std::min(m_plafond, voulue) > hauteur) {
            hauteur = std::min(m_plafond, voulue);
            m_dialogue->resize(m_dialogue->width(), hauteur);
        }
        // Fields the dialog holds whole need no bar: the area would keep one
        // it showed while it was smaller, its fields narrowed by the bar
        // wrapping onto more rows than the dialog leaves room for. (A
        // screen too small for that height resizes it again: weighed again.)
        m_zone->setVerticalScrollBarPolicy(voulue <= hauteur ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Once the fields' layout has taken the change (new fields, or the
        // width the chips wrap in).
        const bool change = e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show;
        if (!change && e->type() != QEvent::Resize)
            return false;
        m_grandir = m_grandir || change;
        if (!m_prevu) {
            m_prevu = true;
            QMetaObject::invokeMethod(this, &SuiviHauteur::ajuster, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QDialog> m_dialogue;
    QPointer<QScrollArea> m_zone;
    int m_plafond;
    bool m_prevu = false, m_grandir = false;
};

} // namespace

void ajusterHauteurAuContenu(QDialog *d, QScrollArea *zone, int plafond)
{
    if (!zone || !zone->widget())
        return;
    d->resize(
        d->width(), std::clamp(hauteurVoulue(d, zone), d->minimumHeight(), std::max(plafond, d->minimumHeight())));
    new SuiviHauteur(d, zone, plafond);
}

} // namespace ui
