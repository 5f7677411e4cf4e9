#pragma once
// A stored free text (a motive, a note, a name, a description) as a list or
// a label shows it. Rows written by another client or an older backend may
// hold texts of any length, and a label lays its whole text out: a megabyte
// of motive took more than a minute to show and overran the page. A listed
// text is therefore cut to a bounded length before any layout or document is
// made of it; the whole text is shown only where it is read (a detail).

#include <QString>
#include <QStringView>

#include <string_view>

namespace extrait {

// The most characters a listed text keeps (the "…" that ends a cut one aside):
// two or three lines of a list row.
inline constexpr qsizetype kLongueurListe = 160;

// texte as a list shows it: cut after longueur characters with "…" when
// longer (blanks before the cut dropped, a character of two code units never
// split), its line breaks and tabs made spaces (a row is one paragraph).
QString pourListe(QStringView texte, qsizetype longueur = kLongueurListe);
// The same from UTF-8 bytes (a stored value): only the part shown is
// converted.
QString pourListe(std::string_view utf8, qsizetype longueur = kLongueurListe);
// The longest run of characters without a break a wrapped text keeps: a
// word longer than this (a name typed without spaces, a pasted link) would
// make its label, and the card holding it, wider than the window.
inline constexpr qsizetype kMotMax = 24;

// texte as a wrapped label shows it: inside every run of more than mot
// characters without a blank, an invisible break (U+200B) after each mot
// characters (a character of two code units never split), so that the line
// breaks inside a long word where it must. Unchanged without such a run.
QString secable(const QString &texte, qsizetype mot = kMotMax);

// Whether pourListe cuts texte (a detail then has more to show).
inline bool estCoupe(QStringView texte, qsizetype longueur = kLongueurListe)
{
    return texte.size() > longueur;
}

} // namespace extrait
