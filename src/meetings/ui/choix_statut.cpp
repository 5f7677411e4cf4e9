/*
 * Shows the attendance statuses as chips that share a single keyboard focus. Chips and statuses go
 * by the same index: the buttons are added in the order of reunion::statuts(), and both the
 * marking and the keys rely on it. A click or a key only hands a code to the choisi callback.
 * m_code changes in montrer alone, so the owner must call it after a choice for the arrows to step
 * from the new status.
 */
#include "meetings/ui/choix_statut.h"

#include "meetings/reunion_modele.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

using reunion_ui::elargir;
using reunion_ui::peindreFocus;
using reunion_ui::repolir;

ChoixStatut::ChoixStatut(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("choixStatut"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Statut"));
    setToolTip(QStringLiteral("Statut : flèches, 1 à 5 ou P, R, E, M, A"));
    // Wraps in a narrow window (two lines of choices) rather than
    // making the page scroll sideways.
    auto *l = new ui::Flux(this, 6);
    l->setContentsMargins(4, 4, 4, 4);
    auto *groupe = new QButtonGroup(this);
    // The letters follow the order of the statuses: rang 1 gives "(touche R ou 2)", and
    // keyPressEvent maps both keys to index 1.
    static const char *const initiales = "PREMA";
    int rang = 0;
    for (const StatutPresence &s : reunion::statuts()) {
        auto *b = new ui::Puce(s.libelleCarte, ui::Puce::Choix, this);
        b->setObjectName(QStringLiteral("statut_") + s.code);
        if (rang < 5)
            b->setToolTip(
                s.libelleCarte + QStringLiteral(" (touche %1 ou %2)").arg(QLatin1Char(initiales[rang])).arg(rang + 1));
        ++rang;
        // The chips take no focus, which leaves the keys to this widget and makes Tab stop once.
        b->setFocusPolicy(Qt::NoFocus);
        elargir(b);
        groupe->addButton(b);
        const QString code = s.code;
        connect(b, &QPushButton::clicked, this, [this, code]() { appliquer(code); });
        l->addWidget(b);
        m_boutons << b;
    }
}

void ChoixStatut::montrer(const QString &code)
{
    for (int i = 0; i < m_boutons.size(); ++i) {
        const bool oui = reunion::statuts()[i].code == code;
        m_boutons[i]->setChecked(oui);
        repolir(m_boutons[i], "alerte", oui && code == QLatin1String("absent"));
    }
    m_code = code;
}

void ChoixStatut::keyPressEvent(QKeyEvent *e)
{
    const QList<StatutPresence> &s = reunion::statuts();
    // If m_code matches no status, i ends at s.size(). With five statuses, Right gives min(4, 6) =
    // 4 and Left max(0, 4) = 4, both the last one, while Space takes the first.
    int i = 0;
    while (i < s.size() && s[i].code != m_code)
        ++i;
    const QString t = e->text().toLower();
    int choix = -1;
    if (e->key() == Qt::Key_Right)
        choix = std::min(int(s.size()) - 1, i + 1);
    else if (e->key() == Qt::Key_Left)
        choix = std::max(0, i - 1);
    else if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5)
        choix = e->key() - Qt::Key_1;
    else if (t == QLatin1String("p"))
        choix = 0;
    else if (t == QLatin1String("r"))
        choix = 1;
    else if (t == QLatin1String("e"))
        choix = 2;
    else if (t == QLatin1String("m"))
        choix = 3;
    else if (t == QLatin1String("a"))
        choix = 4;
    else if (e->key() == Qt::Key_Space)
        choix = i < s.size() ? i : 0;
    if (choix < 0) {
        // The base class ignores the event, so a key not used here can still reach the parent.
        QWidget::keyPressEvent(e);
        return;
    }
    appliquer(s[choix].code);
}

void ChoixStatut::appliquer(const QString &code)
{
    if (choisi)
        choisi(code);
}

void ChoixStatut::paintEvent(QPaintEvent *)
{
    peindreFocus(this);
}
