#pragma once
// One table from a page's name ("MembresPage", "ReunionsPage"…) to the way it
// is made for an organisation. The hub opens every tile, row and card
// through it, so a new page is reachable once it has its line in
// registre_pages.cpp. A name without a line opens a plain page that names
// the section and says it is not available yet.

#include "base/json.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ui {
class Page;
}

namespace registre {

using Fabrique = std::function<ui::Page *(const Json &org)>;

// The page of that name for org; the "not available yet" page titled titre
// when the name has no line.
ui::Page *creer(const QString &nom, const Json &org, const QString &titre);
bool existe(const QString &nom);
// The names that have a line, sorted.
QStringList noms();

} // namespace registre

// The page shown for a section whose page is not built yet.
ui::Page *pageAVenir(const QString &titre);
