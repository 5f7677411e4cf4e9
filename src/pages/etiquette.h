#pragma once
// The wrapped text labels of the organisation pages: a size relative to the
// body text, a weight and a colour of the palette; plain text, never markup.

#include "platform/ui/style.h"

#include <QColor>
#include <QFont>
#include <QLabel>

namespace pages_org {

// (Label: QLabel, or ui::TexteSouple for a line that wraps only when the
// room runs out.)
template<class Label = QLabel>
inline Label *etiquette(
    const QString &texte, double taille, QFont::Weight poids, const QColor &couleur, QWidget *parent)
{
    auto *l = new Label(parent);
    // Plain text: what it shows may come from outside (a name, a note).
    l->setTextFormat(Qt::PlainText);
    l->setText(texte);
    l->setWordWrap(true);
    l->setFont(ui::police(taille, poids));
    ui::teinter(l, couleur);
    return l;
}

} // namespace pages_org
