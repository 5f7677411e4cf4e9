#pragma once
// What the performance page and its report show, as values: the health
// summary, the members' counts, each currency's lines, the chips offered
// and the report document. The page only lays them out.

#include "closing/performance.h"
#include "documents/recu.h"

#include <QColor>
#include <QStringList>

#include <functional>

namespace performance {

// Active members (actif not false) and the women among them (sexe "F").
struct ComptesMembres
{
    qint64 actifs = 0;
    qint64 femmes = 0;
    qint64 sexeInconnu = 0; // active members whose sex was not recorded
};
ComptesMembres comptesMembres(const Json &membres);
// "1 (33 %)": the count and the share of the active members, halves away
// from zero; "Sexe non renseigné" when there are active members and none of
// them has a recorded sex (a count of 0 would say there are no women).
QString texteFemmes(const ComptesMembres &c);

// "Bilan de santé : 3 contrôle(s) sur 6 au vert" and its colour.
QString resumeSante(const QList<Controle> &controles);
QColor couleurSante(const QList<Controle> &controles);
QColor couleurNiveau(qint64 niveau);
// "Bon", "À surveiller", "¤À corriger".
QString etatRapport(qint64 niveau);

// One line of a currency's card; a divider when separateur.
struct LignePerf
{
    QString libelle = {};
    QString valeur = {};
    bool rouge = false;
    bool separateur = false;
};
QList<LignePerf> lignesIndicateurs(const IndicDevise &i, qint64 actifs, int decimales);

// The labels of the chips, in order: the group's trust index when the user
// may see it, the reminders when the user may act on members or loans and
// the page exists, the simulator always.
QStringList pucesPerformance(const Json &org, bool rappelsDisponibles);

// The report: health, members, one block per currency, notes.
DocNuvra documentPerformance(const Json &org, const Indicateurs &indicateurs, const QList<Controle> &controles,
    const std::function<int(const QString &)> &decimalesDe, const ComptesMembres &membres, const QDate &aujourdhui);

} // namespace performance
