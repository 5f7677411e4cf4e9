#pragma once
// Small pieces shared by the team pages: a wrapped label in a colour, the
// thin progress bar shown while an action runs, and a round avatar with an
// icon.

#include "platform/ui/controles.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace equipe_ui {

inline QLabel *etiquette(const QString &texte, QWidget *parent, const QColor &couleur = {}, bool gras = false)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    QString style;
    if (couleur.isValid())
        style += QStringLiteral("color: %1;").arg(couleur.name());
    if (gras)
        style += QStringLiteral("font-weight: 600;");
    l->setStyleSheet(style);
    return l;
}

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
