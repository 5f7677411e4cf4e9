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
#include <qcoro/qcorotask.h>

class DonneesOrg;
class QObject;
class QWidget;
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

// The cards a subsystem puts on the organisation's home ("AccueilTontine"…),
// made by name so that the hub includes no other subsystem's widgets.
struct ContexteCarte
{
    Json org;
    const DonneesOrg *donnees = nullptr; // the hub's loaded bundle
    // Opens a page from the hub; completes once it is closed.
    std::function<QCoro::Task<>(ui::Page *)> ouvrir;
    // The hub's adding of members (its right check included).
    std::function<void()> ajouterMembres;
    // Opens a page from the hub behind the gate of that section.
    std::function<QCoro::Task<>(ui::Page *, QString rubrique)> ouvrirRubrique;
    // Loads the hub again.
    std::function<void()> recharger;
    // The hub: what a card computes once for the hub's life is its child.
    QObject *hote = nullptr;
};
using FabriqueCarte = std::function<QWidget *(const ContexteCarte &, QWidget *parent)>;
// The card of that name; null when it has no line.
QWidget *carte(const QString &nom, const ContexteCarte &contexte, QWidget *parent);

} // namespace registre

// The page shown for a section whose page is not built yet.
ui::Page *pageAVenir(const QString &titre);
