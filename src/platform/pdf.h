#pragma once
// PDF files written in memory with QPdfWriter. Coordinates are points
// (1/72 inch) from the top-left corner of the page; the page has no margins
// of its own (the document lays its margins out itself).

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace pdf {

struct Infos
{
    QString titre = {};
    QString auteur = {};
};

// Paints pages 0 .. pages-1 with peindre and gives the file's bytes.
QByteArray ecrire(QSizeF page, const Infos &infos, int pages, const std::function<void(QPainter &, int)> &peindre);

} // namespace pdf
