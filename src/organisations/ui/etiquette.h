#pragma once
// The wrapped text labels of the organisation pages: a size relative to the
// body text, a weight and a colour of the palette.

#include "platform/ui/style.h"

#include <QColor>
#include <QFont>
#include <QLabel>

namespace pages_org {

inline QLabel *etiquette(const QString &texte, double taille, QFont::Weight poids, const QColor &couleur, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(taille, poids));
    ui::teinter(l, couleur);
    return l;
}

} // namespace pages_org
