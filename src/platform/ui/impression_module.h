#pragma once
// Printing, in a module of its own (nuvra_impression) that the program loads
// the first time something is printed: the toolkit's print library, which
// nothing else uses, is then not loaded and bound by the system at every
// start. A program that prints without the module beside it (the tests)
// links its source instead, which then declares itself with lier().
//
// The printer is handed around as an opaque pointer: only the module knows
// the print library's types.

#include "platform/bibliotheque_differee.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QDialog;
class QPainter;
class QWidget;

namespace impression {

// Paints page i (0-based) on a painter whose unit is the point.
using Peintre = std::function<void(QPainter &, int)>;

struct Fonctions
{
    // A printer (high resolution) for a job named nom, its page at the size
    // page (points, portrait, no margins); freed with detruireImprimante.
    void *(*creerImprimante)(const QString &nom, QSizeF page);
    void (*detruireImprimante)(void *imprimante);
    // The system print dialog over parent for that printer, printing to a
    // file allowed; it belongs to parent.
    QDialog *(*dialogue)(void *imprimante, QWidget *parent);
    // Paints pages on the printer at the size page (points), whatever paper
    // the dialog offered: the empty text when the printer took them all,
    // else why not (a French sentence).
    QString (*imprimer)(void *imprimante, QSizeF page, int pages, const Peintre &peindre);
};

// The module beside the program, or its source linked into the program.
ModuleProgramme<Fonctions> &module();
// Declares the functions of a module linked into the program itself.
inline void lier(const Fonctions *f)
{
    module().lier(f);
}
// The module's functions, loading it beside the program the first time;
// throws Erreur with a French sentence when it is missing.
inline const Fonctions &fonctions()
{
    return module().fonctions();
}

} // namespace impression

// The module's one entry point, looked up by name once loaded.
extern "C" Q_DECL_EXPORT const impression::Fonctions *nuvra_impression();
