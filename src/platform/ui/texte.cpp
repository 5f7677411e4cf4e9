/*
 * Gives labels their look from a role and builds two small composites on top of that. A role goes
 * through allure to a size, weight and ink, which habiller applies to a label; ligneValeur and
 * carteSection create their text labels through the texte template, so they pass through the same
 * path. The ink is turned into a theme colour at the moment of dressing, so a label keeps the
 * colour it was given until it is dressed again.
 */
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QRegularExpression>

namespace ui {

Allure allure(Role role)
{
    switch (role) {
    case Role::Titre: return {1.15, QFont::DemiBold, Encre::Texte};
    case Role::Intertitre: return {1.05, QFont::DemiBold, Encre::Texte};
    case Role::Corps: return {1.0, QFont::Normal, Encre::Texte};
    case Role::Note: return {1.0, QFont::Normal, Encre::Gris};
    case Role::PetiteNote: return {0.86, QFont::Normal, Encre::Gris};
    case Role::Entete: return {1.2, QFont::Bold, Encre::Texte};
    case Role::Valeur: return {1.0, QFont::DemiBold, Encre::Texte};
    case Role::Fort: return {1.0, QFont::Bold, Encre::Texte};
    case Role::Accent: return {1.0, QFont::Medium, Encre::Texte};
    case Role::Legende: return {0.86, QFont::DemiBold, Encre::Gris};
    case Role::Chiffre: return {1.5, QFont::Bold, Encre::Em};
    }
    // Reached only by a value outside the enumerators; it is then drawn like Corps.
    return {1.0, QFont::Normal, Encre::Texte};
}

QString insecables(const QString &t)
{
    // Both alternatives match the space alone, since the marks sit in look-arounds and so survive
    // the replacement. In "« Oui »" the first space matches by what precedes it and the second by
    // what follows. Being static, the pattern is built once.
    static const QRegularExpression espaces(QStringLiteral("(?<=«) | (?=[»:;!?])"));
    QString r = t;
    r.replace(espaces, QString(QChar(0x00A0)));
    return r;
}

void habiller(QLabel *l, Role role, const QString &t, const QColor &couleur)
{
    const Allure a = allure(role);
    // Plain text: what it shows may come from outside (a name, a note). The
    // text stays as written: a label made selectable afterwards (a link, a
    // code) must copy exactly what it shows; a card breaks its long words
    // when it is shown (ui::Carte).
    l->setTextFormat(Qt::PlainText);
    l->setText(t);
    l->setWordWrap(true);
    l->setFont(police(a.taille, a.graisse));
    QColor encre = theme::texte();
    if (a.encre == Encre::Gris)
        encre = theme::gris();
    else if (a.encre == Encre::Em)
        encre = theme::em();
    // A default-constructed QColor is invalid, which is how callers ask for the role's own ink.
    teinter(l, couleur.isValid() ? couleur : encre);
}

QWidget *ligneValeur(const QString &libelle, const QString &valeur, QWidget *parent, const QColor &couleur, bool fort)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ligne"));
    auto *r = new QHBoxLayout(w);
    r->setContentsMargins(0, 2, 0, 2);
    r->setSpacing(12);
    // The label takes couleur only in a fort row; otherwise the invalid colour leaves it in the
    // ink of Corps, and couleur marks the value alone.
    r->addWidget(texte(fort ? Role::Fort : Role::Corps, libelle, w, fort ? couleur : QColor()), 1);
    // Wrapping has to be turned off after this call, because habiller turns it on for every label
    // it dresses.
    auto *v = texte(fort ? Role::Fort : Role::Valeur, valeur, w, couleur);
    // A figure never breaks over two lines, and can be copied.
    v->setWordWrap(false);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setObjectName(QStringLiteral("valeur"));
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r->addWidget(v, 0, Qt::AlignRight);
    w->setAccessibleName(libelle + QStringLiteral(" : ") + valeur);
    return w;
}

QWidget *carteSection(const QString &titre, const QString &icone, QWidget *parent, const QString &nomTitre)
{
    auto *w = new QWidget(parent);
    auto *r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    auto *i = new QLabel(w);
    i->setPixmap(imageIcone(icone, theme::em(), 22));
    r->addWidget(i);
    auto *t = texte(Role::Fort, titre, w, theme::em());
    t->setObjectName(nomTitre);
    r->addWidget(t, 1);
    return w;
}

QWidget *carteSection(const QString &titre, Icone icone, QWidget *parent, const QString &nomTitre)
{
    return carteSection(titre, nomIcone(icone), parent, nomTitre);
}

} // namespace ui
