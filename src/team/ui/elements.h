#pragma once
// Small pieces shared by the team pages: a wrapped label in a colour, and
// the thin progress bar shown while an action runs.

#include "platform/ui/controles.h"

#include <QColor>
#include <QLabel>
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

inline QProgressBar *barreOccupee(QWidget *parent) { return ui::barreOccupee(parent, QStringLiteral("occupe")); }

} // namespace equipe_ui
