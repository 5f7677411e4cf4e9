#pragma once
// What the hub's tontine card shows, as plain values: the delay of a
// planned date, each running cycle's lines, the steps to start a cycle, and
// the lines of a cycle's calendar.

#include "tontines/tontine.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace tontine {

// The calendar days from today to the date, as words ("demain", "dans 3
// jours", "en retard de 5 jours"…).
QString delai(const QDate &date, const QDate &aujourdhui);
// The members who paid their whole due on the tour.
int membresAJour(const EtatTontine &etat, const TourTontine &tour);
// The tour's collection over what is expected, within [0, 1].
double progression(const EtatTontine &etat, const TourTontine &tour);

struct CarteCycle
{
    QString nom;
    bool suspendue = false;
    bool termine = false; // every tour paid out
    QString titreTermine; // "<nom> : tous les tours sont versés"
    QString ligneTour;
    bool tourRouge = false; // overdue without a designated beneficiary
    QString ligneBeneficiaire;
    double progression = 0;
    QString ligneArgent;
    QString ligneRisques; // empty when none
    QString ligneAbsents; // empty when every active member takes part
    QString bouton;
};
CarteCycle carteCycle(
    const EtatTontine &etat, const QHash<QString, QString> &noms, int actifs, const QDate &aujourdhui);

struct EtapesCycle
{
    QString titre;
    QString sousTitreMembres;
    bool membresFaits = false;
    bool ajouter = false; // the "Ajouter" action of step 1
    bool creer = false; // the main button (else the note)
    QString bouton;
    bool boutonActif = false;
    QString note; // for a user who may not create cycles
    QString precedents; // "Voir les n cycle(s) précédent(s)", empty without any
};
EtapesCycle premierCycle(int actifs, int cycles, bool peutCreer, bool droitMembres);

struct LigneCalendrier
{
    int numero = 0;
    enum Etat { Verse, Courant, AVenir } etat = AVenir;
    QString titre, sousTitre;
};
QString titreCalendrier(const EtatTontine &etat);
QString sousTitreCalendrier(const EtatTontine &etat);
QList<LigneCalendrier> calendrier(const EtatTontine &etat, const QHash<QString, QString> &noms);

// The running cycles (statut other than terminee), in order.
Json cyclesEnCours(const Json &cycles);

} // namespace tontine
