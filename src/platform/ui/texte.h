#pragma once
// The texts of a page by their role: a heading, a section heading, body text,
// a value, a note, a key figure. Every page writes its texts through this one
// kit, so a role looks the same on every page and follows the display
// preferences; a label : value row and a card section with its icon too.

#include "platform/ui/controles.h"

#include <QColor>
#include <QFont>
#include <QLabel>

class QVBoxLayout;

namespace ui {

enum class Role {
    Titre, // a page's or a card's heading
    Intertitre, // a section heading inside a page
    Corps, // body text
    Note, // an explanation under a field or a card, muted
    PetiteNote, // a smaller muted note (hints, counts, moments)
    Entete, // the large heading over a page's content or a card's name
    Valeur, // a value, a line's title in a list
    Fort, // a total, a figure that must be seen
    Accent, // a line's label set a little apart from body text
    Legende, // the small caption over a group of fields or values
    Chiffre, // the one key figure of a card
};

// The colour a role takes unless the page asks for another.
enum class Encre { Texte, Gris, Em };

// How a role is drawn: its size relative to the body text, its weight, its
// colour. The headings stay larger than body text, notes smaller and muted.
struct Allure
{
    double taille;
    QFont::Weight graisse;
    Encre encre;
};
Allure allure(Role role);

// t with the spaces French keeps with their neighbour made non-breaking:
// after "«" and before "»", ":", ";", "!" and "?", so that a wrapped line
// never starts with "»." or ":" alone. For what is shown only.
QString insecables(const QString &t);

// Gives l the role's text, font and colour; couleur replaces the role's own.
void habiller(QLabel *l, Role role, const QString &texte, const QColor &couleur = QColor());

// A wrapped label of the role; couleur replaces the role's own colour.
// (Label: QLabel, or TexteSouple for a line that wraps only when the room
// runs out.)
template<class Label = QLabel>
Label *texte(Role role, const QString &texte, QWidget *parent, const QColor &couleur = QColor())
{
    auto *l = new Label(parent);
    habiller(l, role, texte, couleur);
    return l;
}

// A "label : value" row (named "ligne"): the label takes the free width on
// the left, the value (named "valeur", in couleur) stands on the right; fort
// sets both as a total. A screen reader reads the row as "label : value".
QWidget *ligneValeur(const QString &libelle, const QString &valeur, QWidget *parent, const QColor &couleur = QColor(),
    bool fort = false);

// The head of a card section: the icon, then the title, both in the accent
// colour; the title label is named nomTitre. Returns the head, whose
// horizontal layout takes what stands after the title (a badge).
QWidget *carteSection(
    const QString &titre, Icone icone, QWidget *parent, const QString &nomTitre = QStringLiteral("titreSection"));
QWidget *carteSection(const QString &titre, const QString &icone, QWidget *parent,
    const QString &nomTitre = QStringLiteral("titreSection"));

} // namespace ui
