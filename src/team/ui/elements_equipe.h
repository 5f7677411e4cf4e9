#pragma once
// Small pieces shared by the team pages: the thin progress bar shown while
// an action runs, and a round avatar with an icon.

#include "platform/ui/controles.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace equipe_ui {

inline QProgressBar *barreOccupee(QWidget *parent)
{
    return ui::barreOccupee(parent, QStringLiteral("occupe"));
}

// A disc of colour fond, taille pixels across, with the icon named icone
// in colour trait.
inline QLabel *avatar(const QColor &fond, const QString &icone, const QColor &trait, QWidget *parent, int taille = 40)
{
    QPixmap p = ui::toile(taille, taille);
    {
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(fond);
        g.drawEllipse(QRectF(0, 0, taille, taille));
        const int i = taille * 11 / 20;
        g.drawPixmap(QRect((taille - i) / 2, (taille - i) / 2, i, i), ui::imageIcone(icone, trait, i));
    }
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("avatar"));
    l->setPixmap(p);
    l->setFixedSize(taille, taille);
    return l;
}

} // namespace equipe_ui
