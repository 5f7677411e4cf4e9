#pragma once
// Reading the cell texts of the first sheet of an XLSX (or XLSM) workbook
// given as bytes. Only the parts needed are read: the package relationships,
// the workbook (its sheet order), the workbook relationships, the shared
// strings and the first sheet. The archive is inflated in memory under caps
// (platform/zip_memoire.h); an XML part that carries a document type
// declaration is refused, so no entity is ever declared or expanded; cells
// are kept sparsely, so a cell far to the right or far down costs no more
// than any other. Every failure is an ErreurDecodage with a French text.

#include "platform/zip_memoire.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lecteur_xlsx {

struct Cellule
{
    int colonne = 0; // 0 for column A
    QString texte;
};

// The cells of one row that hold a value, by column, each column once.
using Ligne = std::vector<Cellule>;

struct Limites
{
    ArchiveZip::Limites archive;
    qint64 cellules = 2'000'000; // cells holding a value
    qint64 textesPartages = 2'000'000; // entries of the shared-string table
    // Characters of all cell texts together, a shared text counted once per
    // cell that uses it: the cells share its data, but whoever reads the rows
    // may copy each one (like the inflated size of the archive).
    qint64 texteTotal = 100'000'000;
};

// The rows of the first sheet in the workbook's order, top to bottom; rows
// without any value are left out. Cell texts: a text as written (shared,
// inline or rich, the runs joined, its _xHHHH_ escapes decoded), a whole number as its plain digits
// (2.43810000001E+11 gives 243810000001), an error value (#N/A…) nothing,
// any other value as stored. Cells using one shared text share its data.
// A workbook without sheets gives no rows.
std::vector<Ligne> premiereFeuille(const QByteArray &octets, const Limites &limites = Limites{});

} // namespace lecteur_xlsx
