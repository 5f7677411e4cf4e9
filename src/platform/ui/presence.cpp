#include "platform/ui/presence.h"

#include "platform/memoire_vive.h"

#include <QEvent>
#include <QWidget>

namespace {

class SuiviPresence : public QObject
{
public:
    explicit SuiviPresence(QWidget *fenetre) : QObject(fenetre), m_fenetre(fenetre)
    {
        fenetre->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objet, QEvent *e) override
    {
        if (objet != m_fenetre)
            return false;
        memoire_vive::Repos &repos = memoire_vive::Repos::instance();
        switch (e->type()) {
        // Hidden (by the system, or to the tray): away as well.
        case QEvent::Hide: repos.absence(); break;
        case QEvent::Show:
            if (!m_fenetre->isMinimized())
                repos.retour();
            break;
        // Minimized: the person is away, the memory a left page freed goes
        // back now rather than after minutes without input. Restored (or
        // maximized, by the person): back.
        case QEvent::WindowStateChange:
            if (m_fenetre->isMinimized())
                repos.absence();
            else if (m_fenetre->isVisible())
                repos.retour();
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget *m_fenetre;
};

} // namespace

void ui::suivrePresence(QWidget *fenetre)
{
    if (fenetre)
        new SuiviPresence(fenetre);
}
