#pragma once
// The texts of a page by their role: a heading, a section heading, body text,
// a note, a small note. Every page writes its texts through this one kit, so a
// role looks the same on every page and follows the display preferences.

#include <QColor>
#include <QLabel>

namespace ui {

enum class Role {
    Titre, // a page's or a card's heading
    Intertitre, // a section heading inside a page
    Corps, // body text
    Note, // an explanation under a field or a card, muted
    PetiteNote, // a smaller muted note (hints, counts, moments)
};

// A wrapped label of the role; couleur replaces the role's own colour.
QLabel *texte(Role role, const QString &texte, QWidget *parent, const QColor &couleur = QColor());

} // namespace ui
