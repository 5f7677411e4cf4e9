#pragma once
// The look of the application: Fusion underneath, a QPalette and a style
// sheet generated from the palette in force, the text-size factor applied
// to the application font, and the repaint of every screen after a change.

#include "base/theme.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace ui {

// The style sheet of the whole application for palette p and text factor.
QString feuilleStyle(const Palette &p, double police);
// Fusion, the QPalette, the style sheet and the scaled font, for p.
void appliquerStyle(const Palette &p, double police);
// Fusion, the QPalette and the scaled font without the style sheet: enough
// for a window's first, plain frame in the colours of the display
// preferences, before any page is built.
void appliquerPalette(const Palette &p, double police);
void appliquerPaletteDesPreferences();
// Recomputes theme::pal from the display preferences and the system scheme,
// applies it and (when redessiner) repaints every screen already built.
void appliquerPreferences(bool redessiner = true);

// How far an accented capital (É, À) rises above the font's ascent: the
// toolkit sizes a label to the ascent, and its rect cuts what stands above.
int debordAccents(const QFont &f);
// Gives a label that much room above its text (once polished, and again
// when its font changes, every label of the program gets it).
void laisserPlaceAuxAccents(QLabel *l);

// The application font scaled by relatif (1.0 = body text), with weight.
QFont police(double relatif = 1.0, QFont::Weight graisse = QFont::Normal);
// A label in that font and a colour set on its own palette: pages with
// hundreds of such labels pay far less than for a style sheet per label.
QLabel *texteColore(const QString &texte, double relatif, QFont::Weight graisse, const QColor &couleur, QWidget *parent,
    bool retour = true);
// "#rrggbb" (or rgba) for a style sheet.
QString css(const QColor &c);
// The ink of filled gold buttons (text and icons), the same in every
// palette: dark on gold.
QColor encreSurOr();
// Gives w the text colour c (and optionally a font), through its own sheet.
// An accent of the palette in force (the action, losses or attention
// colour) is written in its ink that reads on the palette's surfaces
// (theme::encreLisible); any other colour, chosen for its own ground, as it
// is.
void teinter(QWidget *w, const QColor &c);
// c as teinter writes it.
QColor encreTexte(const QColor &c);

// Whether list entrances and page slides run (the animations preference).
bool animationsActives();

} // namespace ui

namespace theme {
// Marks every widget of every window for a rebuild: pages rebuild their
// colour-dependent parts (ui::Page::reconstruire), others repaint.
void redessinerTout();
} // namespace theme
