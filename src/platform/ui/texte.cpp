#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/style.h"

namespace ui {

QLabel *texte(Role role, const QString &t, QWidget *parent, const QColor &couleur)
{
    double taille = 1.0;
    QFont::Weight graisse = QFont::Normal;
    QColor encre = theme::texte();
    switch (role) {
    case Role::Titre:
        taille = 1.15;
        graisse = QFont::DemiBold;
        break;
    case Role::Intertitre:
        taille = 1.05;
        graisse = QFont::DemiBold;
        break;
    case Role::Corps: break;
    case Role::Note: encre = theme::gris(); break;
    case Role::PetiteNote:
        taille = 0.86;
        encre = theme::gris();
        break;
    }
    auto *l = new QLabel(parent);
    // Plain text: what it shows may come from outside (a name, a note).
    l->setTextFormat(Qt::PlainText);
    l->setText(t);
    l->setWordWrap(true);
    l->setFont(police(taille, graisse));
    teinter(l, couleur.isValid() ? couleur : encre);
    return l;
}

} // namespace ui
