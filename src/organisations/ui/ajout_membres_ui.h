#pragma once
// The one entry through which people are added to an organisation: the
// capacity check, the choice of the source (form, contacts, file, pasted
// list, join link), the reading, then the member form or the import review.
// Every wait is followed by a check that the calling page is still shown.

#include "core/donnees_org.h"
#include "organisations/ajout_membres.h"
#include "organisations/revue_import.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ajout_membres {

// Runs the whole flow from the calling page contexte; completes when the
// chosen flow has ended.
QCoro::Task<> ajouterDesMembres(QWidget *contexte, Json org, DonneesOrg donnees);

// The maximum-reached dialog.
QCoro::Task<> _limiteAtteinte(QWidget *contexte, Json org, DonneesOrg donnees);
QCoro::Task<> _depuisContacts(QWidget *contexte, Json org, DonneesOrg donnees);
QCoro::Task<> _depuisFichier(QWidget *contexte, Json org, DonneesOrg donnees);
// initial: a text already in the field (a Ctrl+V on the member list).
QCoro::Task<> _depuisListe(QWidget *contexte, Json org, DonneesOrg donnees, QString initial = {});
// The file path from a file already chosen (a file dropped on the page).
QCoro::Task<> depuisChemin(QWidget *contexte, Json org, DonneesOrg donnees, QString chemin);
// What the reading and the review's preparation gave, away from the window.
struct Preparation
{
    std::optional<revue_import::Revue> revue; // none when nobody was found
    int ecartees = 0;
    QString erreur; // the sentence of a refusal (damaged file, not a list…)
};

// Runs lire then the review's preparation on a thread of the pool, while a
// dialog shows their progress with "Annuler"; the window goes on drawing and
// answering meanwhile. None when the user stopped it or contexte is gone.
QCoro::Task<std::shared_ptr<Preparation>> preparer(QWidget *contexte, QString titre,
    std::function<Lecture(const Suivi &)> lire, DonneesOrg donnees, bool aCocher = true);
QCoro::Task<> _revoir(
    QWidget *contexte, Json org, DonneesOrg donnees, std::shared_ptr<Preparation> preparation, QString source);

// The capacity check before any source: false (after the dialog) when the
// group is full.
QCoro::Task<bool> placeDisponible(QWidget *contexte, Json org, DonneesOrg donnees);

} // namespace ajout_membres
