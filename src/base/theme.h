#pragma once
// The palettes of the application and the palette in force. Every page takes
// its colours from theme::pal (through the getters below) when it builds.

#include <QColor>
#include <QMap>
#include <QString>

enum class Luminosite { Claire, Sombre };

struct Palette
{
    QString nom;
    Luminosite luminosite = Luminosite::Claire;
    QColor em; // action: buttons, links, headers, icons
    QColor dore; // main (filled) buttons, floating buttons, pending banners
    QColor bord; // losses, late payments, refusals, errors
    QColor couleurBarre; // top bar of pages
    QColor couleurFond; // page background
    QColor beige; // surface: cards, dialogs, bottom navigation, PIN keys
    QColor texte; // main text
    QColor gris; // muted text
    QColor blanc; // light text on dark or coloured backgrounds
    QColor blancDoux; // secondary text on coloured backgrounds
    QColor couleurBordure; // borders of cards and fields
    QColor couleurDoux; // bottom-navigation indicator, fixed footer
    QColor couleurIvoire; // highlighted cards
    QColor couleurFondAlerte; // alert notes
    QColor couleurFondAttention; // attention notes and cards
    QColor couleurAttention; // attention text and icons

    bool estSombre() const { return luminosite == Luminosite::Sombre; }
    // The high-contrast variant: stronger text, muted text, borders and
    // attention colour; backgrounds and accents unchanged.
    Palette renforcee() const;
    bool operator==(const Palette &) const = default;
};

namespace theme {

// The built-in palettes, keyed "clair", "bleu", "vert", "sombre".
const QMap<QString, Palette> &palettes();

// The palette in force; "clair" until the application sets it. Replaced as a
// whole by the application shell.
extern Palette pal;

// "auto" follows the system (sombreSysteme), an unknown key gives "clair",
// and contrast asks for the reinforced variant.
Palette choisirPalette(const QString &cle, bool sombreSysteme, bool contraste);

// Whether the system asks for a dark colour scheme.
bool systemeSombre();

// Entrance of the item at position index of a list, in milliseconds.
int dureeApparition(int index);

// Colours of the palette in force at the moment of the call.
QColor em();
QColor dore();
QColor bord();
QColor couleurFond();
QColor beige();
QColor texte();
QColor gris();
QColor blanc();
QColor blancDoux();
QColor couleurBordure();
QColor couleurDoux();
QColor couleurIvoire();
QColor couleurFondAlerte();
QColor couleurFondAttention();
QColor couleurAttention();

// Colour c written as text or a figure on the palette's grounds and cards.
// The action and losses colours are made for a light surface (and for the
// filled buttons of a dark one): on a dark palette they fall too close to
// its surfaces, so text takes them lighter, and then as encreLisible
// makes it read on each of them. A light palette's colours that already
// read there are unchanged.
QColor encreSurFond(const QColor &c);

// Colour c written as text on the coloured ground fond (a banner, a bar, a
// badge): c itself when it reads there at 4.5:1 at least, else c taken
// towards white on a dark ground or towards black on a light one, no
// further than it needs, so a gold or a white keeps its tint where it can.
// Every palette's accents serve as grounds too (the action colour under a
// banner, the losses colour under an alert bar, the gold under the pending
// operations' banner), and a pair fine on one palette fails on another.
QColor encreSurFond(const QColor &c, const QColor &fond);

// Colour c written as text on the surfaces of palette p (its page ground,
// its cards and dialogs, its highlighted cards, its soft tint, its alert and
// attention notes): c itself where it reads
// at 4.5:1 on each, else taken no further than it needs (see encreSurFond
// above) on the surface where it reads least. For the accents written as
// text by the style sheet: the action colour of a dark palette is made for
// its filled buttons, and falls under 4.5:1 on its cards.
QColor encreLisible(const QColor &c, const Palette &p);

// The contrast ratio of two colours, from 1 (the same light) to 21 (black
// on white), as measured for readable text.
double contraste(const QColor &a, const QColor &b);

} // namespace theme
